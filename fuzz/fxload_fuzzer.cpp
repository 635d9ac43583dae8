// Loads one input as a sound effect over a playing module, starts it, renders, frees it while it
// may still sound and renders again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 22)) return 0;
  static const std::vector<uint8_t> mod = TinyMod();
  const FuzzVariant variant = VariantFor(data, size);
  cPlrMod* player = FuzzPlayer(variant);
  if (player == nullptr) return 0;
  if (player->Load(nullptr, mod.data(), static_cast<uint32_t>(mod.size())) != 0) {
    player->Delete();
    return 0;
  }
  HeapMeter meter;
  meter.Begin();
  const uint32_t entry = player->FXLoad(nullptr, data, static_cast<uint32_t>(size));
  CheckAllocation(size, meter.End(), "effect load");
  player->Play();
  if (entry != 0) {
    player->FXPlay(entry, 0);
    FuzzDevice()->Flush();  // renders the ring again, the effect with the music
    player->FXFree(entry);
    FuzzDevice()->Flush();
  }
  player->Stop();
  player->Unload();
  player->Delete();
  return 0;
}
