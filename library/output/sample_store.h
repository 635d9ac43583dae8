// Sample copies in the mixer's store width: length frames, a 32-frame guard for the reads one frame
// past the end and for loop wraps, then 32 frames of slack that nothing reads.
#pragma once

#include <cstdint>

constexpr uint32_t kGuardFrames = 32;
constexpr uint32_t kExtraFrames = 64;  // guard plus slack, allocated behind every sample

// LoadSample's source flags.
enum SampleSourceFlags : uint16_t {
  SRC_16BIT = 0x01,   // 16-bit host-order frames (else 8-bit)
  SRC_SIGNED = 0x02,  // else unsigned
  SRC_DELTA = 0x04,   // delta-coded; decoded in place in the caller's data
  SRC_LOOP = 0x10,
  SRC_PINGPONG = 0x40,
};

// Converts length frames of data into a new block of (length + 64) frames, 16-bit when wide, else
// 8-bit, and writes the guard for the given loop. Null when memory fails.
void* StoreSample(void* data, uint32_t length, uint32_t loopStart, uint32_t loopEnd, uint16_t flags,
                  bool wide);
void ReleaseSample(void* block, uint32_t length, bool wide);
