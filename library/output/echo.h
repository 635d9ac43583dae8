// The multi-tap echo ("reverb"): delayed copies of the mixed 16-bit stereo output, each with its
// own delay and signed volume, added to the output and the sum halved. No feedback.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qx.h"

class Echo {
 public:
  static constexpr uint32_t kMaxTaps = 16;

  Echo() = default;
  ~Echo();
  Echo(const Echo&) = delete;
  Echo& operator=(const Echo&) = delete;

  // Builds the taps from record at the output rate (null: no echo). Replaces earlier taps.
  void Setup(const REVERBVALUES* record, uint32_t rate);
  // At output start: allocates the lines (the right one for stereo only) and rewinds every tap.
  // Without memory it says so once and turns the echo off.
  void Prepare(bool stereo);
  // Interleaved 16-bit stereo frames, in place.
  void Process(int16_t* frames, uint32_t count);
  void FreeLines();
  void FreeTaps();
  bool Active() const { return echoCount > 0 && lineLeft != nullptr && lineRight != nullptr; }

  uint32_t echoCount = 0;             // taps in use; 0 = echo off
  int32_t echoAmplify = 0;            // low byte of the record's amplification; kept, not applied
  uint32_t maxDelay = 0;              // largest tap delay in frames
  uint32_t* echoDelay = nullptr;      // per tap: delay in frames
  uint32_t* echoCountdown = nullptr;  // frames until the tap starts reading
  int32_t* echoVolume = nullptr;      // 64ths, negative inverts
  uint32_t* echoReadPos = nullptr;    // read index into the lines
  int16_t* lineLeft = nullptr;        // delay lines of the dry output
  int16_t* lineRight = nullptr;
  uint32_t lineLength = 0;  // ring length: maxDelay + 1
  uint32_t echoWritePos = 0;

  // Where the lines come from; a test hook for the out-of-memory path.
  void* (*allocateLine)(size_t bytes) = nullptr;

 private:
  struct Taps {
    uint32_t delay[kMaxTaps];
    uint32_t countdown[kMaxTaps];
    int32_t volume[kMaxTaps];
    uint32_t readPos[kMaxTaps];
  };
  Taps* taps_ = nullptr;
};
