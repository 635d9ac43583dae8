// The library-wide table of sound effects: samples uploaded to a device's mixer once and started
// on free voices over the music any number of times.
#pragma once

#include <cstdint>

constexpr uint32_t kEffectEntries = 256;  // entry 0 is never used: 0 means failure

struct SoundEffect {
  int16_t handle;   // mixer sample handle; 0 = free entry
  uint32_t rate;    // playback rate in Hz
  uint32_t length;  // sample frames
  uint32_t flags;   // mixer sample flags: 0 for 8-bit unsigned data, 3 for 16-bit signed
};

// The entry at index (an empty one for indices outside the table).
SoundEffect EffectEntry(uint32_t index);
