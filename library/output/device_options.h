// The device option word and what follows from it: output format, refill mode, buffer ring.
#pragma once

#include <cstdint>

#include "qx.h"
#include "waveout/waveout.h"

// A pair whose bits are both clear leaves the setting as it was.
struct DeviceOptions {
  uint32_t rate;         // bits 0-17
  int stereo;            // 1, 0, or -1 = unchanged
  int sixteenBit;        // 1, 0, or -1
  int functionCallback;  // 1, 0, or -1
  bool interpolation;
  bool quality;
  uint16_t bufferMs;     // bits 28-39
  uint16_t bufferCount;  // bits 40-43
};

constexpr int PairBit(uint64_t options, uint64_t on, uint64_t off) {
  return (options & on) ? 1 : (options & off) ? 0 : -1;
}

constexpr DeviceOptions DecodeOptions(uint64_t options) {
  return {static_cast<uint32_t>(options & QX_OPT_RATE_MASK),
          PairBit(options, QX_OPT_STEREO, QX_OPT_MONO),
          PairBit(options, QX_OPT_16BIT, QX_OPT_8BIT),
          PairBit(options, QX_OPT_CALLBACK, QX_OPT_THREAD),
          (options & QX_OPT_INTERPOLATION) != 0,
          (options & QX_OPT_QUALITY) != 0,
          static_cast<uint16_t>((options >> QX_OPT_BUFFER_MS_SHIFT) & QX_OPT_BUFFER_MS_MASK),
          static_cast<uint16_t>((options >> QX_OPT_BUFFER_COUNT_SHIFT) & QX_OPT_BUFFER_COUNT_MASK)};
}

// Bytes per buffer: bufferMs of output, rounded up to a multiple of 8 (whole frames in every
// piece).
constexpr uint32_t BufferBytes(uint32_t bufferMs, uint32_t rate, bool stereo, bool sixteenBit) {
  uint64_t bytes = uint64_t{bufferMs} * rate / 1000;
  if (stereo) bytes *= 2;
  if (sixteenBit) bytes *= 2;
  bytes = (bytes + 7) & ~uint64_t{7};
  return bytes > UINT32_MAX ? 0 : static_cast<uint32_t>(bytes);
}

// A device with one channel plays mono; one without 16-bit formats plays 8-bit.
constexpr void ApplyDeviceCaps(const waveout::Caps& caps, bool& stereo, bool& sixteenBit) {
  if (stereo && caps.channels < 2) stereo = false;
  if (sixteenBit && (caps.formats & waveout::kAnySixteenBit) == 0) sixteenBit = false;
}

// The engine error code of a failed open.
constexpr int OpenErrorCode(waveout::Result result) {
  switch (result) {
    case waveout::kBadFormat:
      return QX_ERR_BAD_FORMAT;
    case waveout::kAllocated:
      return QX_ERR_DEVICE_IN_USE;
    default:
      return QX_ERR_DEVICE_OPEN;
  }
}
