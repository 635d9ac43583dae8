// The per-channel track position must find exactly the records TrackFindRow finds, whatever order
// the rows are asked in: row after row, repeated rows (pattern delay), jumps back (loops, breaks
// into a row) and rows past the track's end.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/memory.h"
#include "model/track.h"

namespace {

// A track of `rows` rows: runs of empty rows and of repeated rows, notes and effects between.
std::vector<uint8_t> MakeTrack(int rows, uint32_t seed) {
  std::mt19937 random(seed);
  EXPECT_EQ(TrackWriterInit(), 0);
  TrackBegin();
  for (int r = 0; r < rows; ++r) {
    const uint32_t kind = random() % 10;
    if (kind < 2) {
      TrackNote(static_cast<uint8_t>(random() % 120));
      TrackInstrument(static_cast<uint8_t>(random() % 4));
    } else if (kind < 4) {
      TrackCommand(CMD_VOL_SLIDE, 0x01);  // the same row again and again: merged records
    } else if (kind == 4) {
      TrackEffect(static_cast<uint8_t>(random() % 16), static_cast<uint8_t>(random()));
    }
    TrackEndRow();
  }
  uint8_t* finished = TrackFinish();
  TrackWriterFree();
  const uint8_t* end = finished;
  while (*end != 0) end += *end & 31;  // record by record up to the terminator
  std::vector<uint8_t> track(static_cast<const uint8_t*>(finished), end + 1);
  MemFree(finished);
  return track;
}

TEST(TrackCursor, FindsWhatTheWalkFromTheStartFinds) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    const int rows = seed % 4 == 0 ? 2000 : 64 + static_cast<int>(seed) * 9;
    std::vector<uint8_t> track = MakeTrack(rows, seed);
    SCOPED_TRACE(seed);
    std::mt19937 random(seed * 77);
    TrackPosition at;
    uint32_t row = 0;
    for (int step = 0; step < 4000; ++step) {
      ASSERT_EQ(TrackFindRowFrom(at, track.data(), row), TrackFindRow(track.data(), row)) << row;
      switch (random() % 8) {
        case 0:
          break;  // the same row (a tick within it, a pattern delay)
        case 1:
          row = static_cast<uint32_t>(random() % (rows + 20));  // loops, breaks, past the end
          break;
        default:
          ++row;
      }
    }
  }
}

TEST(TrackCursor, AZeroLengthHeaderEndsTheTrackAsTheTerminatorDoes) {
  const uint8_t track[] = {1 | 32, 3, 1, 48, 0x40, 1, 0};  // two empty rows, a note, a bad header
  TrackPosition at;
  for (uint32_t row : {0u, 1u, 2u, 3u, 4u, 2u, 9u, 0u})
    EXPECT_EQ(TrackFindRowFrom(at, track, row), TrackFindRow(track, row)) << row;
}

TEST(TrackCursor, AnotherTrackStartsAfresh) {
  std::vector<uint8_t> a = MakeTrack(300, 5), b = MakeTrack(300, 6);
  TrackPosition at;
  EXPECT_EQ(TrackFindRowFrom(at, a.data(), 250), TrackFindRow(a.data(), 250));
  EXPECT_EQ(TrackFindRowFrom(at, b.data(), 260), TrackFindRow(b.data(), 260));
  EXPECT_EQ(TrackFindRowFrom(at, nullptr, 3), nullptr);
}

}  // namespace
