// What both fuzz targets share: an engine on the null audio backend, players in a few output
// settings, synchronous rendering, and a count of the heap a call takes on this thread.
//
// The null backend plays in real time, so nothing renders behind the target's back: Play renders
// the device's whole buffer ring at once (Start fills every buffer before it queues them) and so
// does a Flush. One call of either renders a fixed stretch of song in a fraction of a millisecond,
// and an input always renders the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qx.h"

// Song time one Play or Flush renders.
constexpr uint32_t kRenderMs = 800;

// The engine of this process, made on first use with QX_AUDIO=null.
cQXEngine* FuzzEngine();
// The engine's device (index 1), for Flush.
cBasePCMDev* FuzzDevice();

// The output settings an input is played with: chosen from the input, so that it replays alike.
struct FuzzVariant {
  uint64_t options;  // device option word
  bool repeat;       // the song repeats at its end
  bool info;         // GetInfo runs before Play (a host may play without it)
  uint32_t pick;     // chooses the order SetOrder goes to
};
FuzzVariant VariantFor(const uint8_t* data, size_t size);
// A player bound to device 1 in this variant; null when the engine's player table is full.
cPlrMod* FuzzPlayer(const FuzzVariant& variant);

// Counts the heap bytes this thread holds between Begin and End (every allocation, the library's
// own helpers and the standard library's alike).
class HeapMeter {
 public:
  void Begin();
  // The most this thread held above what it held at Begin.
  int64_t End();
};
// Aborts, naming the input size and the figures, when a load took more heap than its size allows.
void CheckAllocation(size_t size, int64_t peak, const char* what);

// A tiny valid 4-channel MOD: one pattern, one looping sample, a few notes.
std::vector<uint8_t> TinyMod();
