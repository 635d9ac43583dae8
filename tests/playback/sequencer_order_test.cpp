// Rows and orders in playback: pattern delay, pattern loop, break, jump, song end and repeat.
#include <gtest/gtest.h>

#include "model/commands.h"
#include "playback/play_state.h"
#include "support/mod_writer.h"
#include "support/player_harness.h"
#include "support/xm_writer.h"

namespace {

using Rows = std::vector<std::pair<int, int>>;

// The base song: 64-row patterns, a looped sample and one note, at speed 6. Tests therefore count
// ticks as 2 silent start ticks plus 6 for each row.
ModWriter Song(const std::vector<uint8_t>& orders = {0}) {
  ModWriter w;
  w.orders(orders).sample(1, ModSampleSpec().Length(64).Loop(0, 64));
  w.row(0, {Note(48, 1)});
  return w;
}

// Gives the (order, row) pairs from one row to another, both ends included, so expected playback
// reads as a sum of stretches.
Rows Pattern(int order, int from, int to) {
  Rows rows;
  for (int r = from; r <= to; ++r) rows.emplace_back(order, r);
  return rows;
}

Rows operator+(Rows a, const Rows& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Playback reaches pattern loop and delay through the extended command's handler.
#define SKIP_WITHOUT_EXTENDED_COMMANDS()                                                         \
  do {                                                                                           \
    if (commandHandlers[CMD_EXTENDED] == nullptr) GTEST_SKIP() << "no extended command handler"; \
  } while (0)

// Play loads a song, starts it and returns the rows entered within the given ticks. A row repeated
// by a delay is listed again on each pass, and the harness stays available for checks of the
// sequencer state afterwards.
class Orders : public ::testing::Test {
 protected:
  Rows Play(const ModWriter& w, int ticks, bool repeat = false) {
    EXPECT_EQ(h.Load(w.bytes()), 0);
    h.Play(repeat);
    return h.PlayRows(ticks);
  }
  PlayerHarness h;
};

TEST_F(Orders, PatternDelayPlaysTheRowThreeTimes) {
  SKIP_WITHOUT_EXTENDED_COMMANDS();
  ModWriter w = Song();
  w.row(1, {Fx(0xE, 0xE2)});
  Rows rows = Play(w, 2 + 6 * 6);
  EXPECT_EQ(rows, Pattern(0, 0, 1) + Pattern(0, 1, 1) + Pattern(0, 1, 3));
}

// The count is still 0 on tick 0 of the first pass, although that row holds the delay command. It
// reads 2 and 1 on the repetitions; the fourth reading already belongs to row 2.
TEST_F(Orders, RepeatedPassesOfADelayedRowAreInsideTheDelay) {
  SKIP_WITHOUT_EXTENDED_COMMANDS();
  ModWriter w = Song();
  w.row(1, {Fx(0xE, 0xE2)});
  ASSERT_EQ(h.Load(w.bytes()), 0);
  h.Play();
  h.Ticks(2 + 6);  // row 0
  std::vector<int> counts;
  for (int pass = 0; pass < 4; ++pass) {
    h.Tick();  // tick 0 of the pass
    counts.push_back(h.seq().delayCount);
    h.Ticks(5);
  }
  EXPECT_EQ(counts, (std::vector<int>{0, 2, 1, 0}));  // first pass outside, then two repetitions
}

// E60 marks row 4 and E62 asks for two more passes, so rows 4 to 7 play three times: 8 + 4 + 6 =
// 18 rows in all.
TEST_F(Orders, PatternLoopPlaysRowsFourToSevenThreeTimes) {
  SKIP_WITHOUT_EXTENDED_COMMANDS();
  ModWriter w = Song();
  w.row(4, {Fx(0xE, 0x60)}).row(7, {Fx(0xE, 0x62)});
  Rows rows = Play(w, 2 + 6 * 18);
  EXPECT_EQ(rows, Pattern(0, 0, 7) + Pattern(0, 4, 7) + Pattern(0, 4, 9));
}

// The break parameter is read as two decimal digits, so 0x16 means row 16, not 22.
TEST_F(Orders, BreakToRowSixteenContinuesThereInTheNextOrder) {
  ModWriter w = Song({0, 1, 2, 3, 4, 5});
  w.pattern(3).row(0, {Fx(0xD, 0x16)});
  Rows rows = Play(w, 2 + 6 * (64 * 3 + 3));
  EXPECT_EQ(rows, Pattern(0, 0, 63) + Pattern(1, 0, 63) + Pattern(2, 0, 63) + Pattern(3, 0, 0) +
                      Pattern(4, 16, 17));
}

// Parameter 0x99 reads as 99 and is capped to 64, one past the last row. Order 1 is entered and
// marked visited but plays no row, and order 2 follows from row 0.
TEST_F(Orders, BreakRowsAreCappedAtSixtyFourWhichEndsTheTargetPattern) {
  ModWriter w = Song({0, 1, 2});
  w.row(0, {Note(48, 1) + Fx(0xD, 0x99)});
  Rows rows = Play(w, 2 + 6 * 3);
  EXPECT_EQ(rows, Pattern(0, 0, 0) + Pattern(2, 0, 1));
  EXPECT_TRUE(h.seq().visited[1]);
}

// The speed change already shortens row 5 itself, hence five rows of 6 ticks and then three rows
// of 3. Order 1 is jumped over and must not be marked visited.
TEST_F(Orders, AJumpTakesEffectAfterTheRowOnEveryChannel) {
  ModWriter w = Song({0, 1, 2});
  w.row(5, {Fx(0xB, 2), Fx(0xF, 3)});  // channel 1 is still read from order 0's pattern
  Rows rows = Play(w, 2 + 6 * 5 + 3 * 3);
  EXPECT_EQ(rows, Pattern(0, 0, 5) + Pattern(2, 0, 1));
  EXPECT_EQ(h.seq().speed, 3);
  EXPECT_FALSE(h.seq().visited[1]);
}

// Order 1 has been played when the jump names it, so the song counts as ended and playback goes to
// order 0 instead of the jump target. songEnd must be clear again afterwards, or the next pass
// could not run on.
TEST_F(Orders, AJumpToAVisitedOrderEndsTheSongAndRepeatsFromOrderZero) {
  ModWriter w = Song({0, 1, 2});
  w.pattern(2).row(1, {Fx(0xB, 1)});
  Rows rows = Play(w, 2 + 6 * (128 + 2 + 3), true);
  EXPECT_EQ(rows, Pattern(0, 0, 63) + Pattern(1, 0, 63) + Pattern(2, 0, 1) + Pattern(0, 0, 2));
  EXPECT_EQ(h.player().LoopAdjust(), int64_t{h.TotalMs()});  // the time goes on at order 0's start
  EXPECT_FALSE(h.seq().songEnd);
}

// Bit 1 of optionsA allows the restart order and bit 2 adds the check, which turns this one down.
// The tick count ends on the first row after the wrap, so the last entry shows where playback
// resumed. LoopAdjust is the song length less the start time of that order.
TEST_F(Orders, RepeatContinuesAtTheRestartOrderWhenAllowed) {
  struct Case {
    uint32_t optionsA;
    int order;
  } cases[] = {{1, 2}, {3, 0}, {0, 0}};  // restart rule alone, with its check, neither
  for (const Case& c : cases) {
    SCOPED_TRACE(c.optionsA);
    PlayerHarness p;
    ASSERT_EQ(p.Load(Song({0, 1, 2, 3}).bytes()), 0);
    p.player().MutableModule().restartOrder = 2;
    p.player().SetOptions(c.optionsA, 0x80000000u);
    p.player().Play();
    Rows rows = p.PlayRows(2 + 6 * (4 * 64 + 1));
    EXPECT_EQ(rows.back(), std::make_pair(c.order, 0));
    const uint32_t start = p.player().Timeline().orderStartMs[c.order];
    EXPECT_EQ(p.player().LoopAdjust(), int64_t{p.TotalMs()} - start);
  }
}

// Orders 1 and 2 were visited in the first pass, yet stepping into them after the wrap must play
// on. Only the jump in order 2 ends a pass.
TEST_F(Orders, AfterAWrapOrdinaryOrderChangesDoNotEndTheSongAgain) {
  ModWriter w = Song({0, 1, 2});
  w.pattern(2).row(0, {Fx(0xB, 1)});
  Rows rows = Play(w, 2 + 6 * (64 + 64 + 1 + 64 + 64 + 1), true);
  EXPECT_EQ(rows, Pattern(0, 0, 63) + Pattern(1, 0, 63) + Pattern(2, 0, 0) + Pattern(0, 0, 63) +
                      Pattern(1, 0, 63) + Pattern(2, 0, 0));
}

// The tick count leaves room for two more rows, and none may come. The order stays one past the
// last, and LoopAdjust holds the kSongEnded mark instead of a time. Progress follows the device
// clock, so it reaches 100 only once the output has played the full length.
TEST_F(Orders, WithoutRepeatPlaybackStopsAfterTheLastOrder) {
  Rows rows = Play(Song({0, 1}), 2 + 6 * 130);
  EXPECT_EQ(rows, Pattern(0, 0, 63) + Pattern(1, 0, 63));
  EXPECT_EQ(h.seq().order, 2);
  EXPECT_EQ(h.player().LoopAdjust(), ModPlayer::kSongEnded);
  h.device.positionMs = h.TotalMs() - 1;
  uint32_t percent = 0;
  h.player().GetProgress(&percent);
  EXPECT_EQ(percent, 99u);
  h.device.positionMs = h.TotalMs();
  h.player().GetProgress(&percent);
  EXPECT_EQ(percent, 100u);
}

TEST_F(Orders, WithoutRepeatAJumpBackPlaysOnUntilTheSongTimeIsOver) {
  ModWriter w = Song({0, 1});
  w.pattern(1).row(0, {Fx(0xB, 0)});
  ASSERT_EQ(h.Load(w.bytes()), 0);
  ASSERT_EQ(h.TotalMs(), 65 * 120u);
  h.Play();
  // The music goes on from the jump target until the output has played the song's length (here at
  // once: this clock has no output latency), then no more ticks run at all.
  Rows rows = h.PlayRows(2 + 6 * 80);
  EXPECT_EQ(rows, Pattern(0, 0, 63) + Pattern(1, 0, 0) + Pattern(0, 0, 1));
  EXPECT_EQ(h.seq().startCountdown, kCountdownEnded);
  // A copy, since seq() goes on showing the live state: 50 more ticks must change neither row nor
  // tick.
  const SequencerState stopped = h.seq();
  h.Ticks(50);
  EXPECT_EQ(h.seq().row, stopped.row);
  EXPECT_EQ(h.seq().tick, stopped.tick);
  uint32_t percent = 0;
  h.player().GetProgress(&percent);
  EXPECT_EQ(percent, 100u);
}

// FastTracker 2: E60 also sets the row the next pattern starts at.
XmWriter LoopSong(const std::string& tracker, XmCellSpec onRow5) {
  XmWriter w;
  w.trackerName(tracker).orders({0, 1, 2});
  w.pattern(8)
      .cell(0, 0, {.note = 49, .instrument = 1})
      .cell(2, 0, {.effect = 0xE, .parameter = 0x60});
  w.cell(5, 0, onRow5);
  w.pattern(8).pattern(8);
  w.instrument({.samples = {{.data = std::vector<uint8_t>(64, 3)}}});
  return w;
}

// The tracker name decides whether E60 carries over. Without a later break, order 1 starts at row
// 2 and order 2 at row 0 again: 8 + 6 + 8 = 22 rows. A break or jump on row 5 replaces the
// remembered row, so break 3 gives 6 + 5 + 8 = 19.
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
    EXPECT_EQ(h.TotalMs(), c.rows.size() * 120u);  // the scan agrees
    h.Play();
    // Ticks for 30 rows exceed the longest case of 24, so a song that ran on too long would show
    // up as extra rows.
    EXPECT_EQ(h.PlayRows(2 + 6 * 30), c.rows);
  }
}

}  // namespace
