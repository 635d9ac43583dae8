// The player object: loading, the device calls of play and stop, position and time operations.
#include <gtest/gtest.h>

#include "engine/image.h"
#include "support/corpus.h"
#include "support/mod_writer.h"
#include "support/player_harness.h"

namespace {

// Two of the sample slots hold data, which is why later tests expect two uploads and two
// FreeSample calls. Only the first sample is looped.
ModWriter Song(const std::vector<uint8_t>& orders = {0}) {
  ModWriter w;
  w.orders(orders).sample(1, ModSampleSpec().Length(64).Loop(0, 64));
  w.sample(2, ModSampleSpec().Length(32));
  w.row(0, {Note(48, 1)});
  return w;
}

// A failed load returns its code and also keeps it for GetMyLastError until the next load replaces
// it. The 9 in info.samples shows that GetInfo really writes a 0 when nothing is loaded.
TEST(PlayerLoad, FailuresReturnAndKeepTheirCodeAndLeaveNothingLoaded) {
  PlayerHarness h;
  std::vector<uint8_t> unknown(2000, 0x55);
  EXPECT_EQ(h.Load(unknown), QX_ERR_UNKNOWN_MODULE);
  EXPECT_EQ(GetMyLastError(), QX_ERR_UNKNOWN_MODULE);
  MODINFO info{};
  info.samples = 9;
  h.player().GetInfo(&info);
  EXPECT_EQ(info.samples, 0);
  EXPECT_EQ(h.player().Module().numSamples, 0);

  ASSERT_EQ(h.Load(Song().bytes()), 0);  // a good load after a failed one
  EXPECT_EQ(GetMyLastError(), 0);
  // All 31 sample slots of the format are counted, although only two hold data.
  EXPECT_EQ(h.info.samples, 31);
  EXPECT_EQ(h.info.channels, 4);
  EXPECT_STREQ(h.info.formatName, "Standard module");
  EXPECT_STREQ(h.info.loaderName, "MOD loader v0.4");
  EXPECT_STREQ(h.info.trackerName, "ProTracker");
}

// Each block uses a harness of its own, so no failure can colour the next.
TEST(PlayerLoad, DeviceAndFileFailures) {
  {
    PlayerHarness h;
    h.device.openResult = QX_ERR_DEVICE_IN_USE;
    EXPECT_EQ(h.Load(Song().bytes()), QX_ERR_DEVICE_IN_USE);
    EXPECT_EQ(GetMyLastError(), QX_ERR_DEVICE_IN_USE);
  }
  {
    PlayerHarness h;
    EXPECT_EQ(h.player().Load("/nonexistent/song.mod", nullptr, 0), QX_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(GetMyLastError(), QX_ERR_FILE_NOT_FOUND);
    // With neither a path nor data the load reports a missing file.
    EXPECT_EQ(h.player().Load(nullptr, nullptr, 0), QX_ERR_FILE_NOT_FOUND);
  }
  {
    PlayerHarness h;
    // The first sample is uploaded and the second refused, so exactly one upload has to be taken
    // back.
    h.device.maxSamples = 1;
    EXPECT_EQ(h.Load(Song().bytes()), QX_ERR_TOO_MANY_SAMPLES);
    EXPECT_EQ(h.player().Module().samples, nullptr);  // the partial module is released
    EXPECT_EQ(h.device.Calls(RecordingDevice::Op::FreeSample).size(), 1u);
  }
  {
    ModWriter w = Song();
    w.fifteenSamples();
    std::vector<uint8_t> cut = w.bytes();
    // A header with fifteen samples takes 20 + 15 x 30 + 2 + 128 = 600 bytes. The cut at 520 falls
    // inside its order list.
    cut.resize(520);
    PlayerHarness h;
    EXPECT_EQ(h.Load(cut), QX_ERR_CORRUPT);
    EXPECT_EQ(GetMyLastError(), QX_ERR_CORRUPT);
  }
}

// The file image is needed only while loading, so its size must be 0 after a load that succeeds
// and equally after one that fails.
TEST(PlayerLoad, FromAFileTheImageIsReleasedAfterwards) {
  const std::string path = Song().save(TempPath("player_load.mod"));
  PlayerHarness h;
  ASSERT_EQ(h.player().Load(path.c_str(), nullptr, 0), 0);
  EXPECT_EQ(ImageSize(), 0u);
  std::vector<uint8_t> bad(100, 1);
  const std::string badPath = TempPath("player_bad.mod");
  ModWriter().truncate(5000).save(badPath);
  EXPECT_EQ(h.player().Load(badPath.c_str(), nullptr, 0), QX_ERR_UNKNOWN_MODULE);
  EXPECT_EQ(ImageSize(), 0u);
}

// Stop detaches the tick client and closes the device but keeps the song: the samples are freed by
// Unload, which also resets the length to 0.
TEST(PlayerDevice, PlayStopUnloadCallTheDeviceInOrder) {
  PlayerHarness h;
  ASSERT_EQ(h.Load(Song().bytes()), 0);
  EXPECT_EQ(h.device.opens, 1);
  EXPECT_EQ(h.device.samples.size(), 3u);  // two samples uploaded
  h.Play();
  EXPECT_EQ(h.device.client, &h.player());
  EXPECT_EQ(h.device.starts, 1);
  h.player().Pause(1);
  EXPECT_EQ(h.device.pausedState, 1);
  h.player().Pause(0);
  EXPECT_EQ(h.device.pausedState, 0);
  h.player().SetVolume(40);
  h.player().SetBalance(-20);
  h.player().SetSeparation(12);
  EXPECT_EQ(h.device.masterVolume, 40);
  EXPECT_EQ(h.device.balance, -20);
  EXPECT_EQ(h.device.separation, 12);
  h.player().Stop();
  EXPECT_EQ(h.device.stops, 1);
  EXPECT_EQ(h.device.client, nullptr);
  EXPECT_EQ(h.device.closes, 1);
  h.player().Unload();
  EXPECT_EQ(h.device.Calls(RecordingDevice::Op::FreeSample).size(), 2u);
  EXPECT_EQ(h.TotalMs(), 0u);
}

// Unload without a Stop has to stop the device itself, because a client left attached would be
// ticked over released samples.
TEST(PlayerDevice, UnloadWhilePlayingDetachesFromTheMixerFirst) {
  PlayerHarness h;
  ASSERT_EQ(h.Load(Song().bytes()), 0);
  h.Play();
  h.player().Unload();
  EXPECT_EQ(h.device.client, nullptr);
  EXPECT_EQ(h.device.stops, 1);
}

TEST(PlayerDevice, DeleteReleasesWhatTheHostLeftLoaded) {
  // The device is declared outside the player, so its record can still be read after Delete.
  RecordingDevice device;
  auto* player = new ModPlayer(nullptr, -1, &device);
  const std::vector<uint8_t> file = Song().bytes();
  ASSERT_EQ(player->Load(nullptr, file.data(), static_cast<uint32_t>(file.size())), 0);
  player->Play();
  player->Play();  // a second Play starts over without a second tick client
  EXPECT_EQ(device.starts, 1);
  player->Delete();
  EXPECT_EQ(device.client, nullptr);
  EXPECT_EQ(device.Calls(RecordingDevice::Op::FreeSample).size(), 2u);
}

TEST(PlayerDevice, ActiveVoicesAreTheDevicesSoundingVoices) {
  PlayerHarness h;
  ASSERT_EQ(h.Load(Song().bytes()), 0);
  EXPECT_EQ(h.player().GetActiveVoices(), 0);
  // Voices at both ends and in between: the count must not stop at the first silent voice.
  h.device.active[0] = h.device.active[5] = h.device.active[63] = true;
  EXPECT_EQ(h.player().GetActiveVoices(), 3);
}

// In the first word 1 is the restart rule, 2 its check and 4 the ghost voices; in the second the
// top bit is repeat and the next one the countdown. Each call replaces all five settings, so a bit
// left out turns its option off.
TEST(PlayerOptions, SetOptionsBits) {
  struct Case {
    uint32_t a, b;
    bool repeat, countDown, useRestart, restartCheck, ghosts;
  } cases[] = {
      {3, 0x80000000u, true, false, true, true, false},
      {3, 0xC0000000u, true, true, true, true, false},
      {4, 0x40000000u, false, true, false, false, true},
      {1, 0, false, false, true, false, false},
      {2, 0, false, false, false, true, false},
  };
  PlayerHarness h;
  // A reference, so the checks in the loop see what each SetOptions call wrote.
  const PlayOptions& o = h.player().Options();
  EXPECT_TRUE(o.repeatSong && o.useRestart && o.restartCheck && !o.ghostVoices && !o.countDown);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    h.player().SetOptions(c.a, c.b);
    EXPECT_EQ(o.repeatSong, c.repeat);
    EXPECT_EQ(o.countDown, c.countDown);
    EXPECT_EQ(o.useRestart, c.useRestart);
    EXPECT_EQ(o.restartCheck, c.restartCheck);
    EXPECT_EQ(o.ghostVoices, c.ghosts);
  }
}

// Four orders of 64, 16, 64 and 64 rows make 208 rows, or 24960 ms at 120 ms a row. SetUp leaves
// playback repeating at the last tick of row 9 in order 0. Time and progress come from the device
// position, which the tests set by hand and which does not follow the ticks.
class Position : public ::testing::Test {
 protected:
  void SetUp() override {
    ModWriter w = Song({0, 1, 2, 3});
    w.pattern(1).row(15, {Fx(0xD, 0)});  // order 1 lasts 16 rows
    ASSERT_EQ(h.Load(w.bytes()), 0);
    h.Play(true);
    h.Ticks(2 + 6 * 10);
  }
  uint32_t TimeMs() {
    uint32_t m = 0, s = 0, ms = 0;
    h.player().GetTime(&m, &s, &ms);
    return m * 60000 + s * 1000 + ms;
  }
  PlayerHarness h;
};

// An order of -1 wraps to the last one, and 4 or 100 give order 0. The new order and row show at
// once, with the tick parked before the row; the next tick then plays tick 0 without skipping
// ahead. Each call flushes the output exactly once, even when the order stays the same.
TEST_F(Position, SetOrderWrapsAndStartsAtTickZeroOfRowZero) {
  struct Case {
    int32_t requested;
    int order;
  } cases[] = {{2, 2}, {-1, 3}, {4, 0}, {0, 0}, {100, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    const int flushes = h.device.flushes;
    h.player().SetOrder(c.requested);
    EXPECT_EQ(h.device.flushes, flushes + 1);
    EXPECT_EQ(h.seq().order, c.order);
    EXPECT_EQ(h.seq().row, 0);
    EXPECT_EQ(h.seq().tick, kTickBeforeRow);
    h.Tick();
    EXPECT_EQ(h.seq().order, c.order);
    EXPECT_EQ(h.seq().row, 0);
    EXPECT_EQ(h.seq().tick, 0);
  }
}

// The time is the order's start plus the device clock since the flush. At 9600 + 1234 ms, position
// 1234 ms into order 2 is row 10, as 1234 / 120 = 10.3.
TEST_F(Position, TimeAfterSetOrderStartsAtTheOrdersFirstEntry) {
  const uint32_t start = h.player().Timeline().orderStartMs[2];
  ASSERT_EQ(start, 80 * 120u);
  h.player().SetOrder(2);
  h.device.positionMs = 0;  // the flush restarted the device clock
  EXPECT_EQ(TimeMs(), start);
  h.device.positionMs = 1234;
  EXPECT_EQ(TimeMs(), start + 1234);
  uint32_t order = 0, row = 0;
  h.player().GetPosition(&order, &row);
  EXPECT_EQ(order, 2u);
  EXPECT_EQ(row, 10u);
}

// The option affects only what GetTime reports: 24960 - 5000 = 19960 ms, given as 0 minutes and 19
// whole seconds.
TEST_F(Position, TimeCountsDownWhenAsked) {
  h.device.positionMs = 5000;
  EXPECT_EQ(TimeMs(), 5000u);
  h.player().SetOptions(3, 0xC0000000u);
  EXPECT_EQ(TimeMs(), h.TotalMs() - 5000);
  uint32_t m = 9, s = 9;
  h.player().GetTime(&m, &s, nullptr);  // milliseconds may be left out
  EXPECT_EQ(m * 60 + s, (h.TotalMs() - 5000) / 1000);
}

// The percentage is rounded down, so one millisecond before the end still reads 99.
TEST_F(Position, ProgressReportsNinetyNineUntilTheEnd) {
  const uint32_t length = h.TotalMs();
  struct Case {
    uint64_t ms;
    uint32_t percent;
  } cases[] = {{0, 0}, {length / 2, 50}, {length - 1, 99}, {length, 100}};
  for (const Case& c : cases) {
    h.device.positionMs = c.ms;
    uint32_t p = 1234;
    h.player().GetProgress(&p);
    EXPECT_EQ(p, c.percent) << c.ms;
  }
}

// The sequencer wraps before the output has played that far, so the song length waits in
// LoopAdjust. GetTime takes it over once the device position has passed it, which clears
// LoopAdjust, and later calls keep subtracting it: length + 1000 still gives 1000.
TEST_F(Position, TheTimeGoesOnAcrossAWrapOfTheSong) {
  h.Ticks(6 * (64 + 16 + 64 + 64 - 10) + 1);  // past the end: the song wrapped to order 0
  ASSERT_EQ(h.player().LoopAdjust(), int64_t{h.TotalMs()});
  h.device.positionMs = h.TotalMs() + 40 + 300;  // the output has played the wrap too
  EXPECT_EQ(TimeMs(), 340u);
  EXPECT_EQ(h.player().LoopAdjust(), 0);
  h.device.positionMs = h.TotalMs() + 1000;
  EXPECT_EQ(TimeMs(), 1000u);
}

// Stepping past either end wraps round. The countdown of 0 means that no silent start ticks come
// first, so a single tick afterwards is already tick 0 of row 0.
TEST_F(Position, NextAndPreviousOrderWrapAndRestartTheOutput) {
  struct Step {
    bool next;
    int order;
  } steps[] = {{true, 1}, {true, 2}, {true, 3}, {true, 0}, {false, 3}, {false, 2}};
  for (const Step& s : steps) {
    const int flushes = h.device.flushes;
    if (s.next)
      h.player().NextOrder();
    else
      h.player().PrevOrder();
    EXPECT_EQ(h.seq().order, s.order);
    EXPECT_EQ(h.seq().tick, kTickBeforeRow);
    EXPECT_EQ(h.seq().startCountdown, 0);
    EXPECT_EQ(h.device.pausedState, 0);
    EXPECT_EQ(h.device.flushes, flushes + 1);
  }
  h.Tick();
  EXPECT_EQ(h.seq().order, 2);
  EXPECT_EQ(h.seq().row, 0);
  EXPECT_EQ(h.seq().tick, 0);
}

// A damaged file may load or fail, but the result has to be 0 or a code up to 16. For those that
// load, the scan must stay near its ceiling and 500 ticks must run through.
TEST(PlayerCorpus, DamagedModFilesLoadOrFailWithACodeAndScanToAnEnd) {
  SKIP_WITHOUT_CORPUS();
  for (const std::string& path : CorpusFiles("bad", "mod")) {
    SCOPED_TRACE(path);
    PlayerHarness h;
    const int r = h.Load(ReadWholeFile(path));
    EXPECT_GE(r, 0);
    EXPECT_LE(r, 16);
    if (r != 0) continue;
    EXPECT_LE(h.TotalMs(), kScanCeilingMs + 10000);
    h.Play();
    h.Ticks(500);
  }
}

}  // namespace
