// The arithmetic of playback control: volume and balance as the library takes them, their steps,
// the playlist index of next and previous, the play-mode word and priorities.
#pragma once

#include <cstdint>

// 0..0xFFFF to the library's 0..64.
constexpr int32_t LibraryVolume(uint16_t volume) {
  return volume * 64 / 0xFFFF;
}
// 0..0xFFFF to the library's -64..64 (0x8000 is the middle, 0).
constexpr int32_t LibraryBalance(uint16_t balance) {
  return balance * 128 / 0xFFFF - 64;
}

// One step of the volume or balance keys: a twenty-fifth of the range, up (+1) or down (-1).
inline constexpr uint16_t kLevelStep = 2621;
constexpr uint16_t StepLevel(uint16_t value, int direction) {
  if (direction > 0) return value >= 0xFFFF - kLevelStep ? 0xFFFF : value + kLevelStep;
  return value <= kLevelStep - 1 ? 0 : value - kLevelStep;
}

// The step of a slider gliding to the click point: the range over the travel, a quarter of that
// for a round slider. Never 0.
constexpr int SliderStep(int travel, bool round) {
  int step = travel > 0 ? 0xFFFF / travel : 0xFFFF;
  if (round) step /= 4;
  return step > 0 ? step : 1;
}
// One move of a slider's setting toward its target.
constexpr uint16_t SliderMove(uint16_t value, uint16_t target, int step) {
  int distance = target - value;
  if (distance < 0 ? -distance < step : distance < step) return target;
  return static_cast<uint16_t>(distance < 0 ? value - step : value + step);
}

// The playlist index after next or previous (-1: no playlist, or past its end without repeat).
constexpr int NextPlaylistIndex(int index, int count, bool repeat) {
  if (index < 0) return index;
  ++index;
  if (index >= count) return repeat ? 0 : -1;
  return index;
}
constexpr int PrevPlaylistIndex(int index, int count, bool repeat) {
  if (index < 0) return index;
  --index;
  if (index < 0) return repeat && count > 0 ? count - 1 : -1;
  return index;
}
// "Ever" next and previous wrap around whatever the repeat setting.
constexpr int EverNextPlaylistIndex(int index, int count) {
  return index < 0 ? index : NextPlaylistIndex(index, count, true);
}
constexpr int EverPrevPlaylistIndex(int index, int count) {
  return index < 0 ? index : PrevPlaylistIndex(index, count, true);
}

// The player's options: the low word keeps the restart rules; bit 31 of the high word repeats the
// song, bit 30 counts the time down.
inline constexpr uint32_t kPlayOptionsLow = 3;
inline constexpr uint32_t kRepeatSongBit = 0x80000000;
inline constexpr uint32_t kTimeRemainingBit = 0x40000000;
constexpr uint32_t PlayOptionsHigh(bool repeatModule, bool repeatPlaylist, int playlistIndex,
                                   int playlistCount, int timeType) {
  uint32_t high = 0;
  bool lastEntry = playlistIndex == playlistCount - 1;
  if (repeatModule && (playlistIndex == -1 || (!repeatPlaylist && lastEntry)))
    high |= kRepeatSongBit;
  if (timeType == 1) high |= kTimeRemainingBit;
  return high;
}

// Priorities as niceness: the process from "PriorityClass" (idle, normal, high, realtime), the
// monitor thread from "VisualPriority" (idle, lowest, below normal, normal, above normal,
// highest, time critical) relative to the process.
int ProcessNiceness(int priorityClass);
int MonitorThreadNiceness(int priorityClass, int visualPriority);
