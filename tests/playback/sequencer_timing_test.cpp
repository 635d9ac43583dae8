// Ticks, rows and the song's length: the sequencer against the song-length scan.
#include <gtest/gtest.h>

#include "model/commands.h"
#include "playback/play_state.h"
#include "playback/song_scan.h"
#include "support/it_writer.h"
#include "support/mod_writer.h"
#include "support/player_harness.h"

namespace {

using Rows = std::vector<std::pair<int, int>>;

// One pattern of 64 rows at speed 6 and tempo 125. A tick lasts 20 ms and a row 120 ms, so the
// plain song takes 7680 ms; the length tests add or take away rows from there.
ModWriter Song() {
  ModWriter w;
  w.sample(1, ModSampleSpec().Length(64).Loop(0, 64));
  w.row(0, {Note(48, 1)});
  return w;
}

// During the countdown the sequencer holds still: the tick stays at 6, the order is waiting to be
// entered and is not marked visited until row 0 really starts.
TEST(SequencerStart, TwoSilentTicksThenRowZeroOfOrderZero) {
  PlayerHarness h;
  ASSERT_EQ(h.Load(Song().bytes()), 0);
  h.Play();
  EXPECT_EQ(h.player().tempo, 125u);  // the mixer times the countdown with it
  for (int i = 0; i < 2; ++i) {
    h.Tick();
    EXPECT_EQ(h.seq().tick, 6) << i;
    EXPECT_EQ(h.seq().orderStep, OrderStep::Enter) << i;
    EXPECT_FALSE(h.seq().visited[0]) << i;
  }
  h.Tick();
  EXPECT_EQ(h.seq().tick, 0);
  EXPECT_EQ(h.seq().row, 0);
  EXPECT_EQ(h.seq().order, 0);
  EXPECT_TRUE(h.seq().visited[0]);
  h.Tick();
  EXPECT_EQ(h.seq().tick, 1);
  EXPECT_EQ(h.seq().row, 0);
}

// The scan runs the tempo command during the load, and its final tempo must not leak into the
// field the mixer reads. Only the third tick, the first of row 0, brings the 150.
TEST(SequencerStart, TheTempoFieldHoldsTheFirstTempoUntilPlay) {
  ModWriter w = Song();
  w.row(0, {Note(48, 1) + Fx(0xF, 150)});
  PlayerHarness h;
  ASSERT_EQ(h.Load(w.bytes()), 0);  // the scan ends at tempo 150
  EXPECT_EQ(h.player().tempo, 125u);
  h.Play();
  h.Ticks(3);
  EXPECT_EQ(h.player().tempo, 150u);
}

// A tick is rate x 2.5 / tempo frames, cut to whole frames: 44100 x 2.5 / 125 = 882, and at tempo
// 32 it is 3445 from 3445.3. Parameters below 32 set the speed and those from 32 on the tempo.
TEST(SequencerStart, RowPeriodsFollowSpeedAndTempo) {
  struct Case {
    const char* what;
    ModCell command;  // on row 0
    uint32_t rate;
    uint64_t framesPerRow;
  } cases[] = {
      {"speed 6, tempo 125", {}, 44100, 5292},
      {"speed 6, tempo 125 at 22050 Hz", {}, 22050, 2646},
      {"speed 3", Fx(0xF, 3), 44100, 3 * 882},
      {"tempo 150", Fx(0xF, 150), 44100, 6 * 735},
      {"tempo 32", Fx(0xF, 32), 44100, 6 * 3445},
      {"speed 0 is ignored", Fx(0xF, 0), 44100, 5292},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerHarness h(c.rate);
    ModWriter w = Song();
    w.row(0, {Note(48, 1) + c.command});
    ASSERT_EQ(h.Load(w.bytes()), 0);
    h.Play();
    std::vector<uint64_t> starts;
    for (int i = 0; i < 200 && starts.size() < 4; ++i) {
      // Taken before the tick runs, because the tick moves the frame count on and the row begins
      // where the tick begins.
      const uint64_t at = h.frames;
      const int before = h.seq().row;
      h.Tick();
      // Row 0 needs the empty check, since the row number is 0 even before it starts and so shows
      // no change.
      if (h.seq().tick == 0 && (starts.empty() || h.seq().row != before)) starts.push_back(at);
    }
    ASSERT_EQ(starts.size(), 4u);
    for (size_t i = 1; i < starts.size(); ++i) EXPECT_EQ(starts[i] - starts[i - 1], c.framesPerRow);
  }
}

// Fixtures whose one pass has a known length (one row at speed 6, tempo 125 lasts 120 ms).
struct LengthCase {
  const char* what;
  ModWriter song;
  uint32_t ms;
  bool extended = false;  // pattern loop or delay through CMD_EXTENDED
};

// Playback reaches pattern loop and delay through the extended command's handler.
bool ExtendedCommandsPlay() {
  return commandHandlers[CMD_EXTENDED] != nullptr;
}

// Each case changes the number of rows or the tick length in one way, so the expected time can be
// worked out by hand. The same songs serve twice: against the scan alone and against playback.
std::vector<LengthCase> LengthCases() {
  std::vector<LengthCase> cases;
  cases.push_back({"one pattern", Song(), 64 * 120});
  {
    ModWriter w = Song();
    w.row(0, {Note(48, 1) + Fx(0xF, 150)});  // 1666 units a tick from the first tick on
    // Scan times count in 1/100 ms: 250000 / 150 = 1666 units a tick, and 64 rows of 6 ticks are
    // 384 ticks, about 6397 ms.
    cases.push_back({"tempo change in the first row", w, 384 * 1666 / 100});
  }
  {
    ModWriter w = Song();
    w.row(0, {Note(48, 1), Fx(0xE, 0xE2)});
    cases.push_back({"pattern delay EE2", w, 66 * 120, true});
  }
  {
    ModWriter w = Song();
    w.row(4, {Fx(0xE, 0x60)}).row(7, {Fx(0xE, 0x62)});
    cases.push_back({"pattern loop rows 4 to 7 three times", w, 72 * 120, true});
  }
  {
    ModWriter w = Song();
    w.orders({0, 1}).row(3, {Fx(0xD, 0x16)});
    // Order 0 plays rows 0 to 3, then order 1 plays rows 16 to 63.
    cases.push_back({"break to row 16", w, (4 + 48) * 120});
  }
  {
    ModWriter w = Song();
    w.orders({0, 1, 2}).row(3, {Fx(0xD, 0x99)});
    cases.push_back({"break beyond the rows skips the target pattern", w, (4 + 64) * 120});
  }
  {
    ModWriter w = Song();
    w.orders({0, 1}).pattern(1).row(10, {Fx(0xB, 0)});
    cases.push_back({"jump back to a visited order ends the pass", w, (64 + 11) * 120});
  }
  {
    ModWriter w = Song();
    // The jump chooses the order and the break the row: three rows, then order 2 from row 10 to
    // 63. The next case swaps the channels and must come out the same.
    w.orders({0, 1, 2}).row(2, {Fx(0xB, 2), Fx(0xD, 0x10)});
    cases.push_back({"jump with break", w, (3 + 54) * 120});
  }
  {
    ModWriter w = Song();
    w.orders({0, 1, 2}).row(2, {Fx(0xD, 0x10), Fx(0xB, 2)});
    cases.push_back({"break with jump in the later channel", w, (3 + 54) * 120});
  }
  {
    ModWriter w = Song();
    w.orders({0, 1}).row(5, {Fx(0xE, 0xE2), Fx(0xD, 0)});
    cases.push_back({"a break drops the delay of its row", w, (6 + 64) * 120, true});
  }
  {
    ModWriter w = Song();
    w.row(2, {Fx(0xE, 0x60)}).row(3, {Fx(0xE, 0x61), Fx(0xE, 0xE1)});
    // Each pass of the loop is row 2 once and row 3 twice, and there are two passes: 6 rows, plus
    // the other 62.
    cases.push_back({"a loop on a delayed row jumps after the delay", w, 68 * 120, true});
  }
  {
    ModWriter w = Song();
    w.row(0, {Note(48, 1), Fx(0xE, 0x60), Fx(0xE, 0x60)})
        .row(1, {{}, Fx(0xE, 0x61), Fx(0xE, 0x61)});
    // Both channels ask for one repeat of rows 0 and 1 and run out together, which adds 2 rows.
    cases.push_back({"loops of two channels keep counts of their own", w, 66 * 120, true});
  }
  {
    ModWriter w = Song();
    // Order 0 is already visited, but the break part aims at row 63, which has not been played, so
    // the pass does not end: rows 0, 1 and 63, then order 1.
    w.orders({0, 1}).row(1, {Fx(0xB, 0), {}, Fx(0xD, 0x63)});
    cases.push_back({"a jump to a row not played yet goes on", w, (3 + 64) * 120});
  }
  {
    ModWriter w = Song();
    w.row(0, {Note(48, 1) + Fx(0xF, 2)}).row(1, {Fx(0xF, 0x20)});
    // Row 0 has 2 ticks of 2000 units; the other 63 rows have 2 ticks of 250000 / 32 = 7812.
    cases.push_back({"speed then tempo 32", w, (2 * 2000 + 63 * 2 * 7812) / 100});
  }
  return cases;
}

TEST(SongLength, OnePassOfTheSong) {
  for (const LengthCase& c : LengthCases()) {
    SCOPED_TRACE(c.what);
    PlayerHarness h;
    ASSERT_EQ(h.Load(c.song.bytes()), 0);
    EXPECT_NEAR(h.TotalMs(), c.ms, 1);
    EXPECT_FALSE(h.player().Timeline().capped);
  }
}

// The scan and playback run one state machine: playback reaches the song's end when the scan says.
void ExpectPlaybackEndsWhenTheScanSays(const std::vector<uint8_t>& file) {
  PlayerHarness h;
  ASSERT_EQ(h.Load(file), 0);
  h.Play();
  const uint64_t lead = 2 * h.TickFrames();  // the two silent start ticks
  const int64_t end = h.PlayToEnd(20000);
  ASSERT_GE(end, 0);
  const double playedMs = double(end - lead) * 1000 / h.rate;
  EXPECT_NEAR(playedMs, h.TotalMs(), 20.0);
}

TEST(SongLength, PlaybackEndsWhenTheScanSays) {
  for (const LengthCase& c : LengthCases()) {
    SCOPED_TRACE(c.what);
    if (c.extended && !ExtendedCommandsPlay()) continue;
    ExpectPlaybackEndsWhenTheScanSays(c.song.bytes());
  }
}

// Impulse Tracker's special command (S) reaches pattern loop and delay under its own numbers, and
// an S00 repeats the channel's last one: the scan times them as playback plays them.
TEST(SongLength, SpecialCommandsTimeAsPlaybackPlaysThem) {
  auto special = [](uint8_t param) { return ItCellSpec{.command = 19, .parameter = param}; };
  struct Case {
    const char* what;
    std::vector<std::pair<int, ItCellSpec>> cells;  // (row, cell) on channel 0; the note is on 1
    uint32_t rows;                                  // of 120 ms each
  };
  const Case cases[] = {
      {"pattern delay SE2", {{0, special(0xE2)}}, 66},
      {"pattern loop SB0 to SB2 on rows 4 and 7", {{4, special(0xB0)}, {7, special(0xB2)}}, 72},
      {"S00 repeats the delay", {{0, special(0xE2)}, {1, special(0x00)}}, 68},
      {"past-note action S71", {{0, special(0x71)}}, 64},
      {"surround S91", {{0, special(0x91)}}, 64},
      {"high offset SA1", {{0, special(0xA1)}}, 64},
  };
  ItSampleSpec tone{
      .data = std::vector<uint8_t>(64, 20), .flags = 0x01 | 0x10, .loopEnd = 64};  // looped
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItWriter w;
    w.channels(2).sample(tone).pattern(64).cell(0, 1, {.note = 60, .instrument = 1});
    for (const auto& [row, cell] : c.cells) w.cell(row, 0, cell);
    PlayerHarness h;
    ASSERT_EQ(h.Load(w.bytes()), 0);
    EXPECT_NEAR(h.TotalMs(), c.rows * 120, 1);
    ExpectPlaybackEndsWhenTheScanSays(w.bytes());
  }
}

// Pattern 0 appears twice, so a start time belongs to the place in the order list and not to the
// pattern. The break on row 31 makes order 1 last 32 rows.
TEST(SongLength, OrderStartTimesAndPositionMaps) {
  ModWriter w = Song();
  w.orders({0, 1, 0, 2}).pattern(1).row(31, {Fx(0xD, 0)});
  PlayerHarness h;
  ASSERT_EQ(h.Load(w.bytes()), 0);
  const SongTimeline& t = h.player().Timeline();
  EXPECT_EQ(t.orderStartMs[0], 0u);
  EXPECT_EQ(t.orderStartMs[1], 64 * 120u);
  EXPECT_EQ(t.orderStartMs[2], 96 * 120u);
  EXPECT_EQ(t.orderStartMs[3], 160 * 120u);
  EXPECT_EQ(h.TotalMs(), 224 * 120u);
  ASSERT_GE(t.orderAtTime.size(), h.TotalMs() / 100 + 20);
  struct Case {
    uint32_t ms;
    uint32_t order, row;
  } cases[] = {{0, 0, 0},  // the maps hold one position per 100 ms
               {300, 0, 2},
               {64 * 120 + 200, 1, 1},
               {96 * 120 + 1200, 2, 9},
               {224 * 120 - 1, 3, 63}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    h.device.positionMs = c.ms;
    uint32_t order = 99, row = 99;
    h.player().GetPosition(&order, &row);
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(row, c.row);
  }
}

// Two loops of one channel share its counter, so each starts the other afresh: the song never ends.
ModWriter EndlessLoop() {
  ModWriter w = Song();
  w.row(1, {{}, Fx(0xE, 0x62)}).row(3, {{}, Fx(0xE, 0x62)});
  return w;
}

// The scan stops at the first tick that reaches the ceiling, so it can overshoot by less than one
// 20 ms tick.
TEST(SongLength, LoopsThatNeverRunOutStopAtTheCeiling) {
  PlayerHarness h;
  ASSERT_EQ(h.Load(EndlessLoop().bytes()), 0);
  EXPECT_TRUE(h.player().Timeline().capped);
  EXPECT_GE(h.TotalMs(), kScanCeilingMs);
  EXPECT_LT(h.TotalMs(), kScanCeilingMs + 20);

  if (!ExtendedCommandsPlay()) GTEST_SKIP() << "pattern loops do not play yet";
  h.Play();  // playback loops too, but every tick returns
  Rows rows = h.PlayRows(2 + 6 * 20);
  Rows expected;
  // With no start mark the loops go back to row 0. Row 1 sets the counter to 2 and counts it down
  // to 0; row 3 then finds 0, sets 2 again and jumps back, so row 1 repeats only once more before
  // row 3 is reached again.
  for (int r : {0, 1, 0, 1, 0, 1, 2, 3, 0, 1, 0, 1, 2, 3, 0, 1, 0, 1, 2, 3})
    expected.push_back({0, r});
  EXPECT_EQ(rows, expected);
}

// With no orders the length is 0 and progress reads 100 at once instead of dividing by zero. Ticks
// must leave the sequencer at order 0.
TEST(SongLength, AnEmptySongHasNoLength) {
  ModWriter w = Song();
  w.songLength(0);
  PlayerHarness h;
  ASSERT_EQ(h.Load(w.bytes()), 0);
  EXPECT_EQ(h.TotalMs(), 0u);
  uint32_t percent = 7;
  h.player().GetProgress(&percent);
  EXPECT_EQ(percent, 100u);
  h.Play();
  h.Ticks(10);  // nothing to play
  EXPECT_EQ(h.seq().order, 0);
}

// Amiga songs timed by the vertical blank: every Fxx sets the speed.

// Speed 31 on row 0, F20 on row 1: by tempo, rows of 31 ticks at 32 BPM (2.42 s); by the vertical
// blank, rows of 32 ticks of 20 ms (0.64 s).
ModWriter SlowSong(const std::string& tag, int orders) {
  ModWriter w;
  w.tag(tag).orders(std::vector<uint8_t>(orders, 0));
  w.sample(1, ModSampleSpec().Length(64).Loop(0, 64));
  w.row(0, {Note(48, 1) + Fx(0xF, 0x1F)}).row(1, {Fx(0xF, 0x20)});
  return w;
}

// By the vertical blank each pass starts again at speed 31, so all four have a first row of 31 x
// 20 = 620 ms.
constexpr double kVblankMs = 4 * (620 + 63 * 640);                    // 163760
// By tempo only the very first row runs at 125. Tempo 32 then stays set, so the later orders have
// 64 slow rows each, of 31 x 78.125 = 2421.875 ms.
constexpr double kTempoMs = 620 + 63 * 2421.875 + 3 * 64 * 2421.875;  // 618198
constexpr double kOneOrderTempoMs = 620 + 63 * 2421.875;

// The switch needs a fitting tag, more than 8 minutes by tempo and no row that sets speed and
// tempo together. One order takes about 153 seconds and keeps its tempo timing. The candidate flag
// is gone after loading, whichever way the choice went.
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
    EXPECT_FALSE(h.player().Module().songFlags & SONG_VBLANK_CANDIDATE);
  }
}

// Row 0 takes 31 ticks, so the 34th tick is the first of row 1, where F20 must give speed 32 and
// leave the tempo at 125.
TEST(VerticalBlankTiming, PlaybackTakesF20AsSpeedAndEndsWhenTheScanSays) {
  PlayerHarness h;
  ASSERT_EQ(h.Load(SlowSong("M.K.", 4).bytes()), 0);
  h.Play();
  h.Ticks(2 + 31 + 1);  // the start, row 0, tick 0 of row 1
  EXPECT_EQ(h.seq().row, 1);
  EXPECT_EQ(h.seq().speed, 32);
  EXPECT_EQ(h.player().tempo, 125u);
  const int64_t end = h.PlayToEnd(20000);
  ASSERT_GE(end, 0);
  // The two start ticks are not subtracted here; their 40 ms fit in the tolerance of 60.
  EXPECT_NEAR(double(end) * 1000 / h.rate, kVblankMs, 60);
}

}  // namespace
