// One song played once, from memory, by a ModPlayer bound to an OfflineDevice: the output of the
// real player and mixer, rendered as fast as they go and the same on every run.
#pragma once

#include <cstdint>
#include <vector>

#include "playback/mod_player.h"
#include "qx.h"
#include "support/offline_device.h"

class OfflinePlayer {
 public:
  // The device is configured with the option word and echo record (null: no echo).
  explicit OfflinePlayer(uint64_t options, const REVERBVALUES* echo = nullptr);
  ~OfflinePlayer();
  OfflinePlayer(const OfflinePlayer&) = delete;
  OfflinePlayer& operator=(const OfflinePlayer&) = delete;

  // Load and GetInfo; the bytes must outlive the player. Returns the load's error code.
  int Load(const void* data, uint32_t size);
  // Starts one pass of the song (no repeat) from its first tick.
  void Play();
  // Output frames of the two silent start ticks and the song, at most maxMs of the song.
  uint64_t SongFrames(uint32_t maxMs) const;
  // Renders frames of output into out (resized to fit).
  void Render(uint64_t frames, std::vector<uint8_t>& out);

  uint32_t songMs = 0;
  OfflineDevice device;
  ModPlayer* player;
  uint32_t rate;
  uint32_t startTempo = 125;
};
