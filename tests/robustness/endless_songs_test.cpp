// Songs whose rules would never end, and breaks that land at or past a pattern's end: the scan
// stops at its ceiling of song time or at the song's real end, playback agrees, and a song cut at
// the ceiling ends there in playback too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/commands.h"
#include "playback/play_state.h"
#include "support/mdl_writer.h"
#include "support/mod_writer.h"
#include "support/player_harness.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Rows = std::vector<std::pair<int, int>>;

constexpr uint32_t kRowMs = 120;  // speed 6 at tempo 125

ModWriter Song(int channels, const std::vector<uint8_t>& orders = {0}) {
  ModWriter w;
  w.channels(channels).orders(orders).sample(1, ModSampleSpec().Length(64).Loop(0, 64));
  w.row(0, {Note(48, 1)});
  return w;
}

// Channel c loops rows 0..c fifteen more times: each channel's loop runs every loop of the
// channels before it again, so the rows to play multiply by 16 per channel.
Bytes NestedLoops(int channels) {
  ModWriter w = Song(channels);
  for (int c = 0; c < channels; ++c) w.cell(c, c, Fx(0xE, 0x6F));
  return w.bytes();
}

// Two loop ends on channel 0 share its counter, so each starts the other afresh, with a loop of
// channel 2 inside: the song never ends.
Bytes SharedCounterLoops() {
  ModWriter w = Song(4);
  w.cell(1, 0, Fx(0xE, 0x61)).cell(2, 2, Fx(0xE, 0x61)).cell(3, 0, Fx(0xE, 0x62));
  return w.bytes();
}

// Every order breaks on its first row to row 64 of the next, which has 64 rows: that order ends at
// once and the one after it starts at row 0.
Bytes BreaksPastEveryEnd() {
  ModWriter w = Song(4, {0, 0, 0, 0, 0, 0, 0, 0});
  w.cell(0, 1, Fx(0xD, 0x64));  // orders 0, 2, 4 and 6 play one row each
  return w.bytes();
}

// DigiTrakker: pattern 0 (32 rows) breaks on its row 2 to row 20 of pattern 1, which has 16: the
// break ends order 1 at once and order 2 (pattern 2, 8 rows) follows.
Bytes BreakPastAShortPattern() {
  using Cell = MdlWriter::Cell;
  MdlWriter w = MdlWriter().speedTempo(6, 125).orders({0, 1, 2});
  Bytes t = MdlWriter::Skip(2);
  Bytes row = MdlWriter::NewRow(Cell{0, 0, 0, 0x0D, 0x20, 0});
  t.insert(t.end(), row.begin(), row.end());
  w.track(t).track(MdlWriter::Skip(1));
  w.pattern({4, 31, {1}}).pattern({4, 15, {2}}).pattern({4, 7, {2}});
  return w.bytes();
}

struct SongCase {
  std::string what;
  Bytes file;
  bool capped;
  uint32_t ms;  // the song length when not capped
};

std::vector<SongCase> Cases() {
  return {
      {"nested loops on 16 channels", NestedLoops(16), true, 0},
      {"nested loops on 2 channels", NestedLoops(2), false, (16 * (16 + 1) + 62) * kRowMs},
      {"two loop ends sharing a counter", SharedCounterLoops(), true, 0},
      {"breaks past every pattern's end", BreaksPastEveryEnd(), false, 4 * kRowMs},
      {"a break past a short pattern's end", BreakPastAShortPattern(), false, (3 + 8) * kRowMs},
  };
}

TEST(EndlessSongs, TheScanStopsAtTheCeilingOrAtTheSongsEnd) {
  for (const SongCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    PlayerHarness h;
    ASSERT_EQ(h.Load(c.file), 0);
    EXPECT_EQ(h.player().Timeline().capped, c.capped);
    if (c.capped) {
      // The tick that crosses four hours ends the scan: less than one tick beyond.
      EXPECT_GE(h.TotalMs(), kScanCeilingMs);
      EXPECT_LT(h.TotalMs(), kScanCeilingMs + 20);
    } else {
      EXPECT_EQ(h.TotalMs(), c.ms);
    }
  }
}

// Whatever the rules, every row that plays lies inside its pattern.
TEST(EndlessSongs, PlaybackNeverPlaysARowOutsideItsPattern) {
  for (const SongCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    PlayerHarness h;
    ASSERT_EQ(h.Load(c.file), 0);
    h.Play();
    const MODDATA& m = h.player().Module();
    for (const auto& [order, row] : h.PlayRows(2 + 6 * 200)) {
      ASSERT_LT(order, m.numOrders);
      EXPECT_LT(row, m.patternRows[m.orders[order]]) << "order " << order;
    }
  }
}

TEST(EndlessSongs, BreaksPastThePatternEndSkipToTheNextOrderWithRows) {
  PlayerHarness h;
  ASSERT_EQ(h.Load(BreakPastAShortPattern()), 0);
  h.Play();
  Rows expected = {{0, 0}, {0, 1}, {0, 2}};
  for (int r = 0; r < 8; ++r) expected.push_back({2, r});
  EXPECT_EQ(h.PlayRows(2 + 6 * 11), expected);
  EXPECT_TRUE(h.seq().visited[1]);
}

// Playback of a song cut at the ceiling: once that much song time has played, the song has ended.
class CappedSong : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(h.Load(NestedLoops(16)), 0);
    ASSERT_TRUE(h.player().Timeline().capped);
  }
  // Moves the output clock to the song's length, as if four hours had played.
  void SkipToTheCeiling() {
    h.frames = uint64_t{h.TotalMs()} * h.rate / 1000;
    h.device.positionMs = h.TotalMs();
  }
  PlayerHarness h;
};

TEST_F(CappedSong, WithoutRepeatPlaybackStopsAtTheCeiling) {
  h.Play(false);
  EXPECT_FALSE(h.PlayRows(20).empty());
  SkipToTheCeiling();
  h.Ticks(6);  // the next row advance ends the song
  EXPECT_TRUE(h.PlayRows(6 * 20).empty());
  uint32_t percent = 0;
  h.player().GetProgress(&percent);
  EXPECT_EQ(percent, 100u);
}

TEST_F(CappedSong, WithRepeatTheSongStartsAgainAndTheTimeWithIt) {
  h.Play(true);
  h.Ticks(20);
  SkipToTheCeiling();
  uint32_t minutes = 0, seconds = 0, millis = 0;
  h.player().GetTime(&minutes, &seconds, &millis);
  EXPECT_EQ(minutes, 240u);
  h.Ticks(6 * 3);  // the next row advance starts the song again
  h.player().GetTime(&minutes, &seconds, &millis);
  EXPECT_EQ(minutes, 0u);
  EXPECT_LT(seconds, 2u);
  EXPECT_FALSE(h.PlayRows(6 * 4).empty());
}

}  // namespace
