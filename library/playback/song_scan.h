// The song-length scan: one pass of the song with only its timing commands, giving the song's
// length and the maps from song time to position.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "playback/play_state.h"

// A song whose pattern loops never run out is cut here. Four hours lie beyond any song written to
// be listened to, and the scan of so much song time still takes well under a second.
constexpr uint32_t kScanCeilingMs = 4 * 60 * 60 * 1000;

struct SongTimeline {
  std::array<uint32_t, kMaxOrders> orderStartMs{};  // song time of each order's first entry
  std::vector<uint8_t> orderAtTime;                 // order and row per 100 ms of song time
  std::vector<uint8_t> rowAtTime;
  uint32_t songLengthMs = 0;
  bool capped = false;  // the scan stopped at kScanCeilingMs
};

// Runs from the state of a fresh playback initialisation to the song's end, and leaves the
// sequencer there.
SongTimeline ScanSong(PlayState& s);

// A song the loader marked SONG_VBLANK_CANDIDATE is timed by the vertical blank (SONG_VBLANK) when
// it lasts at least this long with Fxx >= 0x20 as tempo and less with them as speed.
constexpr uint32_t kVblankTempoLengthMs = 8 * 60 * 1000;
// Decides the candidate's timing once, at load, for playback and the scan alike; the candidate
// mark is cleared. Leaves the sequencer at a song end.
void DecideVblankTiming(PlayState& s);
