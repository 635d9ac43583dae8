// Timing rules of particular trackers: Amiga MODs timed by the vertical blank, and FastTracker 2's
// pattern-loop start row. Playback and the song-length scan follow the same rule.
#include <gtest/gtest.h>

#include "model/commands.h"
#include "playback/play_state.h"
#include "support/mod_writer.h"
#include "support/player_harness.h"
#include "support/xm_writer.h"

namespace {

using Rows = std::vector<std::pair<int, int>>;

// Both ends are inclusive, so Pattern(1, 2, 7) lists six rows of order 1.
Rows Pattern(int order, int from, int to) {
  Rows rows;
  for (int r = from; r <= to; ++r) rows.emplace_back(order, r);
  return rows;
}

Rows operator+(Rows a, const Rows& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Speed 31 on row 0, F20 on row 1: by tempo, rows of 31 ticks at 32 BPM (2.42 s); by the vertical
// blank, rows of 32 ticks of 20 ms (0.64 s).
ModWriter SlowSong(const std::string& tag, int orders) {
  ModWriter w;
  // Every order plays pattern 0, so F1F on row 0 sets speed 31 again at the start of each pass.
  // This is why row 0 counts as 31 ticks in all the vertical-blank passes.
  w.tag(tag).orders(std::vector<uint8_t>(orders, 0));
  w.sample(1, ModSampleSpec().Length(64).Loop(0, 64));
  w.row(0, {Note(48, 1) + Fx(0xF, 0x1F)}).row(1, {Fx(0xF, 0x20)});
  return w;
}

// Row 0 lasts 31 ticks of 20 ms, 620 ms. F20 then acts as speed 32, so each of the other 63 rows
// lasts 640 ms, and the four passes are alike.
constexpr double kVblankMs = 4 * (620 + 63 * 640);                    // 163760
// At 32 BPM a tick lasts 2500 / 32 = 78.125 ms, so a row of 31 ticks takes 2421.875 ms. Row 0 of
// the first pass still runs at 125 BPM; the slow tempo then persists through the three later
// passes.
constexpr double kTempoMs = 620 + 63 * 2421.875 + 3 * 64 * 2421.875;  // 618198
constexpr double kOneOrderTempoMs = 620 + 63 * 2421.875;

TEST(VerticalBlankTiming, ALongSongTaggedMKThatIsShorterByVerticalBlankIsTimedSo) {
  struct Case {
    const char* what;
    ModWriter song;
    double ms;
  } cases[] = {
      {"M.K., 10 minutes by tempo", SlowSong("M.K.", 4), kVblankMs},
      {"M!K!", SlowSong("M!K!", 4), kVblankMs},
      {"another tag", SlowSong("FLT4", 4), kTempoMs},
      {"shorter than 8 minutes by tempo", SlowSong("M.K.", 1), kOneOrderTempoMs},
      {"speed and tempo in one row", SlowSong("M.K.", 4).cell(1, 1, Fx(0xF, 0x1F)), kTempoMs},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerHarness h;
    ASSERT_EQ(h.Load(c.song.bytes()), 0);
    EXPECT_NEAR(h.TotalMs(), c.ms, 200);
    // The candidate mark must be gone after loading whichever timing was chosen.
    EXPECT_FALSE(h.player().Module().songFlags & SONG_VBLANK_CANDIDATE);
  }
}

TEST(VerticalBlankTiming, PlaybackTakesF20AsSpeedAndEndsWhenTheScanSays) {
  PlayerHarness h;
  ASSERT_EQ(h.Load(SlowSong("M.K.", 4).bytes()), 0);
  h.Play();
  h.Ticks(2 + 31 + 1);  // the start, row 0, tick 0 of row 1
  EXPECT_EQ(h.seq().row, 1);
  EXPECT_EQ(h.seq().speed, 32);
  EXPECT_EQ(h.player().tempo, 125u);
  // The end comes back as an output position, so it is divided by the rate to compare with
  // milliseconds. A negative result fails before that conversion.
  const int64_t end = h.PlayToEnd(20000);
  ASSERT_GE(end, 0);
  EXPECT_NEAR(double(end) * 1000 / h.rate, kVblankMs, 60);
}

XmWriter LoopSong(const std::string& tracker, XmCellSpec onRow5) {
  XmWriter w;
  w.trackerName(tracker).orders({0, 1, 2});
  // Nothing on these rows loops back: E60 on row 2 just marks a loop start, and the effect given
  // for row 5 can override what that mark does to the next pattern.
  w.pattern(8)
      .cell(0, 0, {.note = 49, .instrument = 1})
      .cell(2, 0, {.effect = 0xE, .parameter = 0x60});
  w.cell(5, 0, onRow5);
  w.pattern(8).pattern(8);
  w.instrument({.samples = {{.data = std::vector<uint8_t>(64, 3)}}});
  return w;
}

TEST(FastTracker2PatternLoop, E60SetsTheRowTheNextPatternStartsAt) {
  const XmCellSpec none{};
  const XmCellSpec break0{.effect = 0xD, .parameter = 0x00};
  const XmCellSpec break3{.effect = 0xD, .parameter = 0x03};
  const XmCellSpec jump{.effect = 0xB, .parameter = 1};
  struct Case {
    const char* what;
    XmWriter song;
    Rows rows;
  } cases[] = {
      {"FastTracker 2, pattern end", LoopSong("FastTracker v2.00", none),
       Pattern(0, 0, 7) + Pattern(1, 2, 7) + Pattern(2, 0, 7)},  // taken once, then cleared
      {"blank tracker name", LoopSong("", none),
       Pattern(0, 0, 7) + Pattern(1, 2, 7) + Pattern(2, 0, 7)},
      {"FastTracker v 2.00", LoopSong("FastTracker v 2.00", none),
       Pattern(0, 0, 7) + Pattern(1, 2, 7) + Pattern(2, 0, 7)},
      {"a later break names its own row", LoopSong("FastTracker v2.00", break0),
       Pattern(0, 0, 5) + Pattern(1, 0, 7) + Pattern(2, 0, 7)},
      {"a later break to row 3", LoopSong("FastTracker v2.00", break3),
       Pattern(0, 0, 5) + Pattern(1, 3, 7) + Pattern(2, 0, 7)},
      {"a later jump starts at row 0", LoopSong("FastTracker v2.00", jump),
       Pattern(0, 0, 5) + Pattern(1, 0, 7) + Pattern(2, 0, 7)},
      {"another tracker", LoopSong("MilkyTracker", none),
       Pattern(0, 0, 7) + Pattern(1, 0, 7) + Pattern(2, 0, 7)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerHarness h;
    ASSERT_EQ(h.Load(c.song.bytes()), 0);
    // A row is 6 ticks of 20 ms, 120 ms, so the 22 rows of the first case make 2640 ms. Several
    // cases have 22 rows, so the total alone can't tell them apart and the row list below is
    // needed.
    EXPECT_EQ(h.TotalMs(), c.rows.size() * 120u);  // the scan agrees
    h.Play();
    // Two starting ticks and then time for 30 rows, more than the 24 of the longest case, so extra
    // rows after the expected end would show.
    EXPECT_EQ(h.PlayRows(2 + 6 * 30), c.rows);
  }
}

}  // namespace
