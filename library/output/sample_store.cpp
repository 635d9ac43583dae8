/*
 * Makes the mixer's own copy of a sample: undoes delta coding, converts to signed frames of the
 * chosen width, then fills the frames behind the end. Decoding has to come before conversion, as
 * the differences are at the source width, and the guard comes last because it copies converted
 * frames. The caller gives the block back through ReleaseSample.
 */
#include "output/sample_store.h"

#include <algorithm>
#include <cstring>

#include "engine/memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define QX_POISON_SLACK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_POISON_SLACK 1
#endif
#endif
#ifdef QX_POISON_SLACK
#include <sanitizer/asan_interface.h>
#endif

namespace {

// The unsigned types used for T make each running sum wrap at its width: bytes 250 and 10 decode
// to 250 and 4.
template <class T>
void DeltaDecode(T* values, uint32_t length) {
  for (uint32_t i = 1; i < length; ++i) values[i] = static_cast<T>(values[i] + values[i - 1]);
}

template <class Dst>
void Convert(const void* data, uint32_t length, uint16_t flags, Dst* dst) {
  constexpr bool kWide = sizeof(Dst) == 2;
  if (flags & SRC_16BIT) {
    const auto* src = static_cast<const uint16_t*>(data);
    for (uint32_t i = 0; i < length; ++i)
      dst[i] =
          kWide ? static_cast<Dst>(src[i]) : static_cast<Dst>(static_cast<int16_t>(src[i]) >> 8);
  } else {
    const auto* src = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < length; ++i)
      dst[i] = kWide ? static_cast<Dst>(src[i] << 8) : static_cast<Dst>(src[i]);
  }
  // The bias is removed after the width change, so one midpoint per store width is enough: an
  // unsigned byte 0x80 widens to 0x8000 and becomes 0.
  if (!(flags & SRC_SIGNED)) {
    using U = std::conditional_t<kWide, uint16_t, uint8_t>;
    constexpr U kMid = kWide ? 0x8000 : 0x80;
    for (uint32_t i = 0; i < length; ++i)
      dst[i] = static_cast<Dst>(static_cast<U>(static_cast<U>(dst[i]) - kMid));
  }
}

// The guard continues the sample the way the mixer will: the mirrored loop, the loop start again,
// or silence. Loop points outside the sample are brought inside so that nothing is written beyond.
template <class Dst>
void WriteGuard(Dst* dst, uint32_t length, uint32_t loopStart, uint32_t loopEnd, uint16_t flags) {
  std::fill(dst + length, dst + length + kExtraFrames, Dst{0});
  // With end at most length, the 32 guard frames fit in the 64 added. A loop that ends early has
  // the frames behind it overwritten.
  uint32_t end = std::min(loopEnd, length);
  uint32_t start = std::min(loopStart, end);
  if (!(flags & SRC_LOOP) || end == start) return;
  for (uint32_t j = 0; j < kGuardFrames; ++j) {
    if (flags & SRC_PINGPONG) {
      // With end at 4 the guard gets frames 3, 2, 1, 0 and then frame 0 until it is full.
      int64_t from = int64_t{end} - 1 - j;
      dst[end + j] = dst[from < 0 ? 0 : from];
    } else {
      dst[end + j] = dst[start + j];  // a short loop reads guard frames already written
    }
  }
}

}  // namespace

void* StoreSample(void* data, uint32_t length, uint32_t loopStart, uint32_t loopEnd, uint16_t flags,
                  bool wide) {
  size_t frames = size_t{length} + kExtraFrames;
  void* block = MemAllocArray(frames, wide ? 2 : 1);
  // Failing before the decode leaves the caller's data as it was.
  if (block == nullptr) return nullptr;
  if (length != 0 && data != nullptr && (flags & SRC_DELTA)) {
    if (flags & SRC_16BIT)
      DeltaDecode(static_cast<uint16_t*>(data), length);
    else
      DeltaDecode(static_cast<uint8_t*>(data), length);
  }
  if (wide) {
    auto* dst = static_cast<int16_t*>(block);
    if (data != nullptr)
      Convert(data, length, flags, dst);
    else
      std::fill(dst, dst + length, 0);
    WriteGuard(dst, length, loopStart, loopEnd, flags);
  } else {
    auto* dst = static_cast<int8_t*>(block);
    if (data != nullptr)
      Convert(data, length, flags, dst);
    else
      std::fill(dst, dst + length, 0);
    WriteGuard(dst, length, loopStart, loopEnd, flags);
  }
#ifdef QX_POISON_SLACK
  // Under AddressSanitizer a read past the guard is reported.
  size_t width = wide ? 2 : 1;
  ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + (size_t{length} + kGuardFrames) * width,
                            (kExtraFrames - kGuardFrames) * width);
#endif
  return block;
}

void ReleaseSample(void* block, uint32_t length, bool wide) {
  if (block == nullptr) return;
#ifdef QX_POISON_SLACK
  // Length and width must match the StoreSample call, since they size the region unpoisoned before
  // the memory goes back.
  ASAN_UNPOISON_MEMORY_REGION(block, (size_t{length} + kExtraFrames) * (wide ? 2 : 1));
#else
  (void)length;
  (void)wide;
#endif
  MemFree(block);
}
