// Loads one input as a module through the public interface, takes its information, plays it from
// the start, from an order the input picks and from the order after it, and unloads it. Every
// load must end in 0 or an engine error code and take no more heap than its size allows, and the
// scan must stop at its ceiling.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_host.h"

namespace {

constexpr size_t kMaxInput = size_t{1} << 22;
// The song-length scan stops at 4 hours of song time, within one tick (2.5 s at tempo 1).
constexpr uint32_t kLongestSongMs = 4 * 3600 * 1000 + 2500;

void Play(cPlrMod* player, int32_t target) {
  uint32_t value = 0, minutes = 0, seconds = 0, millis = 0, order = 0, row = 0;
  player->Play();  // renders kRenderMs from the song's start
  player->GetProgress(&value);
  player->GetPosition(&order, &row);
  player->GetTime(&minutes, &seconds, &millis);
  player->GetActiveVoices();
  player->SetOrder(target);
  player->GetPosition(&order, &row);
  player->NextOrder();  // each order change flushes: the ring renders again from there
  player->GetTime(&minutes, &seconds, nullptr);
  player->Stop();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const FuzzVariant variant = VariantFor(data, size);
  cPlrMod* player = FuzzPlayer(variant);
  if (player == nullptr) return 0;
  player->SetOptions(3, variant.repeat ? 0x80000000u : 0);

  HeapMeter meter;
  meter.Begin();
  const int result = player->Load(nullptr, data, static_cast<uint32_t>(size));
  MODINFO info{};
  uint32_t total = 0;
  if (result == 0 && variant.info) {
    player->GetInfo(&info);
    player->GetTotalTime(&total);
  }
  const int64_t peak = meter.End();
  static const bool verbose = std::getenv("QX_FUZZ_VERBOSE") != nullptr;
  if (verbose)
    std::fprintf(stderr, "==qx== load %d, %s, %u ms, %zu bytes, heap peak %lld\n", result,
                 result == 0 ? info.formatName : "-", total, size, static_cast<long long>(peak));
  CheckAllocation(size, peak, "load");
  if (result < 0 || result > QX_ERR_SAMPLE_LOAD) {
    std::fprintf(stderr, "==qx== load returned %d, no engine error code\n", result);
    std::abort();
  }
  if (total > kLongestSongMs) {
    std::fprintf(stderr, "==qx== the scan went on to %u ms\n", total);
    std::abort();
  }

  if (result == 0) {
    // Any order of the list, or -1 (the last one).
    const uint32_t orders = info.orders + 1u;
    Play(player, static_cast<int32_t>(variant.pick % orders) - 1);
    player->Unload();
  }
  player->Delete();
  return 0;
}
