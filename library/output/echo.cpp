/*
 * Turns a record's tap list into frame delays, then plays those delays from a ring of past dry
 * output. Setup must come first, since it fills the tap arrays; Prepare then sizes the ring from
 * the largest delay, and Process carries its write and read positions from one call to the next.
 * Either failed allocation leaves the tap count at zero, which keeps the echo off.
 */
#include "output/echo.h"

#include <algorithm>
#include <cstring>

#include "engine/debug.h"
#include "engine/memory.h"

namespace {
// The record holds ten taps; reading stops there even when all ten are in use.
constexpr uint32_t kRecordTaps = sizeof(REVERBVALUES::echo) / sizeof(REVERBVALUES::echo[0]);
}  // namespace

Echo::~Echo() {
  FreeLines();
  FreeTaps();
}

void Echo::Setup(const REVERBVALUES* record, uint32_t rate) {
  maxDelay = 0;
  echoCount = 0;
  FreeTaps();
  if (record == nullptr) return;
  taps_ = static_cast<Taps*>(MemAlloc(sizeof(Taps)));
  if (taps_ == nullptr) return;  // as without a record: echo off
  std::memset(taps_, 0, sizeof(Taps));
  // The four arrays are views into the one taps_ block, so they live and die with it.
  echoDelay = taps_->delay;
  echoCountdown = taps_->countdown;
  echoVolume = taps_->volume;
  echoReadPos = taps_->readPos;
  uint32_t taps = 0;
  for (; taps < std::min(kMaxTaps, kRecordTaps); ++taps) {
    int32_t d = record->echo[taps].delay;
    if (d <= 0) break;  // 0 ends the list; a negative delay is no delay either
    echoVolume[taps] = record->echo[taps].feedback;
    // Record delays count tenths of a millisecond: 2500 at 44100 Hz gives 11025 frames.
    echoDelay[taps] = static_cast<uint32_t>(d * static_cast<int32_t>(rate) / 10000);
    maxDelay = std::max(maxDelay, echoDelay[taps]);
    DebugTrace("Echo %02u : %4d -> delay %u ticks", taps, d, echoDelay[taps]);
  }
  echoAmplify = static_cast<int8_t>(record->amplify & 0xFF);
  echoCount = taps;
  DebugTrace("Set reverb max delay:%u ram:%u Kb", maxDelay, (maxDelay * 2) >> 10);
}

void Echo::Prepare(bool stereo) {
  FreeLines();
  if (echoCount == 0) return;
  echoWritePos = 0;
  for (uint32_t i = 0; i < echoCount; ++i) {
    echoReadPos[i] = 0;
    echoCountdown[i] = echoDelay[i];
  }
  // One slot more than the longest delay, because Process writes before it reads. With a delay of
  // 3 and 4 slots, frame 3 fills slot 3 and still finds frame 0 in slot 0.
  lineLength = maxDelay + 1;
  void* (*allocate)(size_t) = allocateLine != nullptr ? allocateLine : MemAlloc;
  size_t bytes = size_t{lineLength} * sizeof(int16_t);
  lineLeft = static_cast<int16_t*>(allocate(bytes));
  if (stereo) lineRight = static_cast<int16_t*>(allocate(bytes));
  if (lineLeft == nullptr || (stereo && lineRight == nullptr)) {
    ShowMessage("QX.DLL termination", "Not enough memory to allocate buffer for reverb.");
    FreeLines();
    echoCount = 0;
  }
}

// Needs both lines allocated, as the right one is written unconditionally; callers check Active
// first.
void Echo::Process(int16_t* frames, uint32_t count) {
  // Locals, so that the tap stores cannot make the compiler reload the fields every frame.
  const uint32_t taps = echoCount, length = lineLength;
  int16_t* const left = lineLeft;
  int16_t* const right = lineRight;
  uint32_t* const countdown = echoCountdown;
  uint32_t* const readPos = echoReadPos;
  const int32_t* const volume = echoVolume;
  uint32_t write = echoWritePos;
  for (uint32_t k = 0; k < count; ++k) {
    int16_t* p = frames + 2 * k;
    // The dry frame is stored before the output overwrites it, so echoes never feed back.
    left[write] = p[0];
    right[write] = p[1];
    int32_t sumL = 0, sumR = 0;
    for (uint32_t i = 0; i < taps; ++i) {
      if (countdown[i] > 0) {
        --countdown[i];
        continue;
      }
      const uint32_t r = readPos[i];
      sumL += (left[r] * volume[i]) >> 6;
      sumR += (right[r] * volume[i]) >> 6;
      readPos[i] = r + 1 == length ? 0 : r + 1;
    }
    // Clamped: a wrapped sum turns a loud echo into noise.
    p[0] = static_cast<int16_t>(std::clamp((p[0] + sumL) >> 1, -32768, 32767));
    p[1] = static_cast<int16_t>(std::clamp((p[1] + sumR) >> 1, -32768, 32767));
    write = write + 1 == length ? 0 : write + 1;
  }
  echoWritePos = write;
}

void Echo::FreeLines() {
  MemFree(lineLeft);
  MemFree(lineRight);
  lineLeft = lineRight = nullptr;
}

void Echo::FreeTaps() {
  MemFree(taps_);
  taps_ = nullptr;
  echoDelay = echoCountdown = echoReadPos = nullptr;
  echoVolume = nullptr;
  // A zero count keeps Prepare from indexing the null arrays.
  echoCount = 0;
}
