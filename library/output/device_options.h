// The device option word and what follows from it: output format, refill mode, buffer ring.
#pragma once

#include <cstdint>

#include "qx.h"
#include "waveout/waveout.h"

enum DeviceOptionBits : uint64_t {
  OPT_RATE_MASK = 0x3FFFF,
  OPT_MONO = 0x40000,
  OPT_STEREO = 0x80000,  // wins over mono
  OPT_8BIT = 0x100000,
  OPT_16BIT = 0x200000,  // wins over 8-bit
  OPT_INTERPOLATION = 0x400000,
  OPT_THREAD = 0x800000,
  OPT_CALLBACK = 0x1000000,  // wins over the thread
  OPT_QUALITY = 0x2000000,   // samples stored as 16-bit
};

// Built-in default of the player program: 44100 Hz, stereo, 16-bit, interpolation, callback
// function, quality, 200 ms, 6 buffers.
constexpr uint64_t kDefaultDeviceOptions = 0x0000060C8368AC44ull;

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
  return {static_cast<uint32_t>(options & OPT_RATE_MASK),
          PairBit(options, OPT_STEREO, OPT_MONO),
          PairBit(options, OPT_16BIT, OPT_8BIT),
          PairBit(options, OPT_CALLBACK, OPT_THREAD),
          (options & OPT_INTERPOLATION) != 0,
          (options & OPT_QUALITY) != 0,
          static_cast<uint16_t>((options >> 28) & 0xFFF),
          static_cast<uint16_t>((options >> 40) & 0xF)};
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
