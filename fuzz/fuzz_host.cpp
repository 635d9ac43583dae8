/*
 * Gives the fuzz targets one engine per process and derives the playing settings from a hash of
 * the input. Creating the engine also installs the allocator hooks, which stay idle until a
 * HeapMeter starts counting. The hooks and the meter share thread-local counters, so End returns
 * the peak of the calling thread alone, and CheckAllocation compares that peak with the bound for
 * the input size.
 */
#include "fuzz_host.h"

#include <sanitizer/allocator_interface.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "allocation_bound.h"

namespace {

// Output settings to spread inputs over: store width, interpolation, mono and stereo, both refill
// modes, at low rates (the song advances by ticks, so a low rate renders more song per second).
struct Setting {
  uint32_t rate;
  uint64_t flags;
};
constexpr uint64_t kStereo = QX_OPT_STEREO, kMono = QX_OPT_MONO, k16Bit = QX_OPT_16BIT;
constexpr uint64_t k8Bit = QX_OPT_8BIT, kInterpolation = QX_OPT_INTERPOLATION;
constexpr uint64_t kThread = QX_OPT_THREAD, kCallback = QX_OPT_CALLBACK, kQuality = QX_OPT_QUALITY;
constexpr Setting kSettings[] = {
    {4000, kStereo | k16Bit | kInterpolation | kCallback | kQuality},
    {6000, kMono | k8Bit | kThread},
    {8000, kStereo | k16Bit | kInterpolation | kCallback},
    {5000, kMono | k16Bit | kCallback | kQuality},
};
constexpr uint64_t kBuffers = 4;
// 800 ms over 4 buffers gives 200 ms each.
constexpr uint64_t kBufferMs = kRenderMs / kBuffers;

thread_local bool metering = false;
thread_local int64_t meterLive = 0;
thread_local int64_t meterPeak = 0;

void OnMalloc(const volatile void*, size_t size) {
  if (!metering) return;
  meterLive += static_cast<int64_t>(size);
  if (meterLive > meterPeak) meterPeak = meterLive;
}

// Frees of blocks older than Begin count too, so the live figure can go negative: freeing 100 old
// bytes and taking 60 leaves -40 and a peak of 0.
void OnFree(const volatile void* block) {
  if (!metering || block == nullptr) return;
  const void* p = const_cast<const void*>(block);
  if (__sanitizer_get_ownership(p))
    meterLive -= static_cast<int64_t>(__sanitizer_get_allocated_size(p));
}

}  // namespace

cQXEngine* FuzzEngine() {
  static cQXEngine* engine = [] {
    // Must come before the engine is created, which is when the backend choice has to be in place.
    setenv("QX_AUDIO", "null", 1);
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    return qxCreateEngine();
  }();
  return engine;
}

cBasePCMDev* FuzzDevice() {
  return FuzzEngine()->devices[1];
}

FuzzVariant VariantFor(const uint8_t* data, size_t size) {
  uint32_t hash = 2166136261u;  // FNV-1a over the input
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  // Four settings make the low two hash bits the index. Bits 8 and 9 repeat one input in four,
  // bits 10 to 12 skip GetInfo for one in eight, and the bits from 13 up pick the order.
  const Setting& s = kSettings[hash % std::size(kSettings)];
  const uint64_t options = s.rate | s.flags | kBufferMs << 28 | kBuffers << 40;
  return {options, ((hash >> 8) & 3) == 0, ((hash >> 10) & 7) != 0, hash >> 13};
}

cPlrMod* FuzzPlayer(const FuzzVariant& variant) {
  return static_cast<cPlrMod*>(
      FuzzEngine()->CreatePlayer(0, 1, static_cast<int64_t>(variant.options), nullptr));
}

void HeapMeter::Begin() {
  meterLive = meterPeak = 0;
  metering = true;
}

int64_t HeapMeter::End() {
  metering = false;
  return meterPeak;
}

void CheckAllocation(size_t size, int64_t peak, const char* what) {
  if (peak <= AllocationBound(size)) return;
  std::fprintf(stderr, "==qx== %s of a %zu-byte input took %lld heap bytes (bound %lld)\n", what,
               size, static_cast<long long>(peak), static_cast<long long>(AllocationBound(size)));
  std::abort();
}

std::vector<uint8_t> TinyMod() {
  // A 1084-byte header, one pattern of 64 rows x 4 channels x 4 bytes, and 64 sample bytes.
  std::vector<uint8_t> mod(1084 + 1024 + 64, 0);
  std::memcpy(mod.data(), "fuzz seed", 9);
  uint8_t* s = mod.data() + 20;  // sample 1: 32 words, looping, full volume
  s[23] = 32;
  s[25] = 64;
  s[29] = 32;
  mod[950] = 1;  // one order
  std::memcpy(mod.data() + 1080, "M.K.", 4);
  uint8_t* cell = mod.data() + 1084;
  const uint16_t periods[4] = {428, 381, 339, 320};
  // A row takes 16 bytes, so the notes land on rows 0, 4, 8 and 12. Period 428 is 0x1AC, stored as
  // 0x01 and 0xAC.
  for (int r = 0; r < 4; ++r, cell += 16 * 4) {
    cell[0] = static_cast<uint8_t>(periods[r] >> 8);
    cell[1] = static_cast<uint8_t>(periods[r]);
    cell[2] = 0x10;
  }
  for (int i = 0; i < 64; ++i) mod[1084 + 1024 + i] = static_cast<uint8_t>(i < 32 ? 60 : -60);
  return mod;
}
