// A ModPlayer bound to a RecordingDevice and driven tick by tick the way the mixer drives it: each
// Tick() runs one tick and then moves the output clock on by the tick period the player's tempo
// gives. It plays a whole module file, loaders and sequencer included; CommandHarness runs single
// commands on hand-made records instead.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "playback/mod_player.h"
#include "support/recording_device.h"

class PlayerHarness {
 public:
  explicit PlayerHarness(uint32_t rate = 44100);
  ~PlayerHarness();
  PlayerHarness(const PlayerHarness&) = delete;
  PlayerHarness& operator=(const PlayerHarness&) = delete;

  // Loads the file from memory and, when that worked, runs GetInfo.
  int Load(const std::vector<uint8_t>& file);
  // SetOptions with the restart rules on, repeating or not, then Play.
  void Play(bool repeat = false);
  // One tick period of output. The device reports the time played before the period as its
  // position.
  void Tick();
  void Ticks(int n);
  // Frames of one tick period at the current tempo.
  uint32_t TickFrames() const;

  // Plays up to maxTicks ticks and returns (order, row) of every row start (tick 0) played.
  std::vector<std::pair<int, int>> PlayRows(int maxTicks);
  // Ticks until the song ends without repeat (or maxTicks); returns the output frame at which the
  // tick that ended it began, or -1.
  int64_t PlayToEnd(int maxTicks);

  ModPlayer& player() { return *player_; }
  const SequencerState& seq() const { return player_->State().seq; }
  uint32_t TotalMs();
  MODINFO info{};

  RecordingDevice device;
  uint32_t rate;
  uint64_t frames = 0;  // output frames rendered so far

 private:
  ModPlayer* player_;
  std::vector<uint8_t> image_;
};
