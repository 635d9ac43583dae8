// The Farandole Composer loader, with fixtures from FarWriter.
#include <gtest/gtest.h>

#include "loaders/loader_table.h"
#include "support/corpus.h"
#include "support/far_writer.h"
#include "support/loader_fixture.h"
#include "support/recording_device.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Cell = FarWriter::Cell;
using Pattern = FarWriter::Pattern;
using Sample = FarWriter::Sample;

// Builds Farandole files in memory with FarWriter, passes them through the loader and compares the
// resulting module, its translated track rows and the sample bytes recorded by the device. The
// writer places a cell by pattern, row, channel, while Row reads it back by pattern, channel, row,
// so the last two arguments swap between writing and checking. Tests that load several files in a
// loop call Reset before each Load. The corpus tests at the end take real files instead and read
// the expected values straight from their bytes.
class FarLoad : public LoaderFixture {};

TEST_F(FarLoad, HeaderGivesTheModuleItsShape) {
  FarWriter w = FarWriter().title("Slides").tempo(6).pan(0, 0).pan(1, 15).pan(2, 8);
  // Message lines are 132 characters wide: ten letters and 122 spaces fill the first, so "second"
  // starts the next one. The padding is dropped and each line ends in a newline.
  w.message(std::string("first line") + std::string(122, ' ') + "second");
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(FormatName(), "Farandole Composer");
  EXPECT_EQ(LoaderVersion(), "FAR loader v0.4");
  EXPECT_STREQ(module.trackerName, "FaradoleComposer v1.00");
  EXPECT_STREQ(module.title, "Slides");
  EXPECT_STREQ(module.message, "first line\nsecond\n");
  EXPECT_EQ(module.numChannels, 16);
  EXPECT_EQ(module.initSpeed, 6);
  EXPECT_EQ(module.initTempo, 80);
  EXPECT_EQ(module.songFlags, 0u);
  // A pan position of 0..15 is multiplied by 16, so 15 gives 240 and not 255.
  EXPECT_EQ(module.chanPan[0], 0);
  EXPECT_EQ(module.chanPan[1], 240);
  EXPECT_EQ(module.chanPan[2], 128);
}

TEST_F(FarLoad, VersionNamesTheTracker) {
  struct Case {
    uint8_t version;
    const char* name;
  } cases[] = {{0x10, "FaradoleComposer v1.00"}, {0x2A, "FaradoleComposer v2.0a"}};
  // The high nibble is the major version and the low one a single hex digit after the zero: 0x2A
  // reads as 2.0a.
  for (const Case& c : cases) {
    Reset();
    ASSERT_EQ(Load(FarWriter().version(c.version).bytes()), 0);
    EXPECT_STREQ(module.trackerName, c.name);
  }
}

// The order count stays at the stored 5, but the marker and what follows it become order 0, even
// the 3 that names a stored pattern.
TEST_F(FarLoad, OrdersStopAtTheEndMarker) {
  ASSERT_EQ(Load(FarWriter().orders({0, 1, 0xFF, 2, 3}, 5).pattern(3, {}).bytes()), 0);
  EXPECT_EQ(module.numOrders, 5);
  EXPECT_EQ(Bytes(module.orders, module.orders + 5), Bytes({0, 1, 0, 0, 0}));
}

TEST_F(FarLoad, PatternSizesGivePatternsAndRows) {
  // A pattern has two rows more than its break byte says, so 14 gives 16. Its size is 2 bytes plus
  // 16 channels of 4 bytes a row: 2 + 16 * 64 = 1026.
  FarWriter w = FarWriter().orders({1, 3}, 2);
  w.pattern(1, Pattern{14, 4});  // 16 rows: 1026 bytes
  w.pattern(3, Pattern{30, 5});  // 32 rows: 2050 bytes
  w.cell(1, 15, 2, {12, 0}).cell(3, 31, 15, {13, 1});
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(module.numPatterns, 4);
  // Tracks are counted for absent patterns too: 4 patterns of 16 channels. Patterns 0 and 2 have
  // null tracks and the default 64 rows.
  EXPECT_EQ(module.numTracks, 64);
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(Track(0, c), nullptr);
    EXPECT_EQ(Track(2, c), nullptr);
    EXPECT_NE(Track(1, c), nullptr);
    // The pattern's tempo byte is not played: the song keeps its tempo.
    EXPECT_EQ(Row(1, c, 0), Bytes{}) << c;
    EXPECT_EQ(Row(3, c, 0), Bytes{}) << c;
  }
  EXPECT_EQ((std::vector<int>{module.patternRows[0], module.patternRows[1], module.patternRows[2],
                              module.patternRows[3]}),
            (std::vector<int>{64, 16, 64, 32}));
  // Notes are raised by 35, so 12 becomes 47. The cell sits in the last row, which must survive
  // the shortened pattern.
  EXPECT_EQ(Row(1, 2, 15), Bytes({CMD_INSTR, 0, CMD_NOTE, 47}));
  EXPECT_EQ(Row(3, 15, 31), Bytes({CMD_INSTR, 1, CMD_NOTE, 48}));
  EXPECT_EQ(TrackFindRow(Track(1, 2), 16), nullptr);
}

TEST_F(FarLoad, OrdersNamingAnAbsentPatternPlayItEmpty) {
  // Order 6 lifts the pattern count to 7 although only pattern 0 is stored, so every order still
  // indexes a valid pattern.
  ASSERT_EQ(Load(FarWriter().orders({0, 6}, 2).pattern(0, {}).bytes()), 0);
  EXPECT_EQ(module.numPatterns, 7);
  EXPECT_EQ(module.patternRows[6], 64);
  EXPECT_EQ(Track(6, 0), nullptr);
}

TEST_F(FarLoad, CellsTranslateNoteVolumeThenTempo) {
  // A cell holds note, instrument, volume and effect. The volume becomes (byte - 1) * 64 / 15
  // rounded down: 5 gives 4 * 64 / 15 = 17, and 16 gives the full 64. The instrument is written
  // only together with a note, which is why the cells without one lose their 3.
  struct Case {
    Cell cell;
    Bytes expected;
  } cases[] = {
      {{12, 3, 0, 0}, {CMD_INSTR, 3, CMD_NOTE, 47}},
      // The volume byte stores the column's 0..15 plus one.
      {{0, 3, 5, 0}, {CMD_SET_VOL, 17}},
      {{0, 3, 1, 0}, {CMD_SET_VOL, 0}},
      {{0, 3, 2, 0}, {CMD_SET_VOL, 4}},
      {{0, 3, 9, 0}, {CMD_SET_VOL, 34}},
      {{0, 3, 16, 0}, {CMD_SET_VOL, 64}},
      {{0, 0, 17, 0}, {}},  // not a volume
      {{0, 0, 0xF7, 0}, {}},
      {{0, 0, 0, 0xF3}, {CMD_SPEED_TEMPO, 3}},
      {{0, 0, 0, 0x13}, {}},  // other effects are not translated
      {{1, 0, 15, 0xF1}, {CMD_INSTR, 0, CMD_NOTE, 36, CMD_SET_VOL, 59, CMD_SPEED_TEMPO, 1}},
      {{84, 2, 0, 0}, {CMD_INSTR, 2, CMD_NOTE, 119}},
      {{85, 2, 0, 0}, {}},  // beyond the highest note
  };
  for (const Case& c : cases) {
    Reset();
    ASSERT_EQ(Load(FarWriter().cell(0, 3, 7, c.cell).bytes()), 0);
    EXPECT_EQ(Row(0, 7, 3), c.expected) << int(c.cell.note) << ' ' << int(c.cell.effect);
  }
}

TEST_F(FarLoad, PatternsBeyondTheBufferAreCutAndTheNextOneStillFound) {
  struct Case {
    Pattern first;
    int rows;  // of pattern 0
  } cases[] = {
      {Pattern{255, 4}, 256},     // break row 255 would give 257 rows
      {Pattern{62, 4, 300}, 64},  // stored cells beyond 256 rows are skipped
      {Pattern{62, 4, 64, uint16_t{2 + 64 * 64 + 3}}, 64},  // stray bytes after the cells
  };
  for (const Case& c : cases) {
    Reset();
    // Pattern 1 is the probe: its 5 rows and its note are found only if the loader moves on by the
    // stored size of pattern 0, not by the rows it kept.
    FarWriter w = FarWriter().orders({0, 1}, 2).pattern(0, c.first).pattern(1, Pattern{3, 9});
    w.cell(1, 3, 0, {20, 0});
    Bytes bytes = w.bytes();
    if (c.first.size) {  // make the stray bytes real
      // Counts back from the end of the file: 8 bytes of sample map, pattern 1 with 5 rows, then
      // pattern 0 with 64 rows, each with 2 bytes ahead of its cells. The three bytes go in right
      // behind the cells of pattern 0, matching the size its header already claims.
      size_t patternsAt = bytes.size() - 8 - size_t(2 + 5 * 64) - size_t(2 + 64 * 64);
      bytes.insert(bytes.begin() + long(patternsAt + 2 + 64 * 64), 3, 0xEE);
    }
    ASSERT_EQ(Load(bytes), 0);
    EXPECT_EQ(module.patternRows[0], c.rows);
    EXPECT_EQ(module.patternRows[1], 5);
    EXPECT_EQ(Row(1, 0, 3), Bytes({CMD_INSTR, 0, CMD_NOTE, 55}));
  }
}

TEST_F(FarLoad, DamagedPatternsAreRefused) {
  // A size of 1 cannot even hold the two bytes that come before the cells.
  EXPECT_EQ(Load(FarWriter().pattern(0, Pattern{62, 4, 64, uint16_t{1}}).bytes()), QX_ERR_CORRUPT);
  Reset();
  Bytes whole = FarWriter().pattern(0, Pattern{}).bytes();
  // Here truncate takes the length to keep. The missing 100 bytes are the 8 of the sample map and
  // the last 92 of the pattern's cells.
  EXPECT_EQ(Load(FarWriter().pattern(0, Pattern{}).truncate(whole.size() - 100).bytes()),
            QX_ERR_CORRUPT);
}

TEST_F(FarLoad, TheSampleMapPlacesSamplesInTheirSlots) {
  Bytes wide(4000);
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<uint8_t>(i);
  FarWriter w;
  // Lengths and loop points are stored in bytes and halved to frames for 16-bit data: 4000 bytes
  // give 2000 frames, and the loop 200..3000 becomes 100..1500.
  w.sample(0, Sample{"wide", wide, true, true, 200, 3000});
  w.sample(5, Sample{"narrow", {1, 2, 3, 4}, false});
  ASSERT_EQ(Load(w.bytes()), 0);
  // The count is the highest used slot plus one, so slots 1 to 4 exist as empty samples.
  EXPECT_EQ(module.numSamples, 6);
  EXPECT_EQ(module.numInstruments, 6);
  const MODSAMPLE* s = module.samples;
  EXPECT_EQ(s[0].length, 2000u);
  EXPECT_EQ(s[0].loopStart, 100u);
  EXPECT_EQ(s[0].loopEnd, 1500u);
  EXPECT_EQ(s[0].flags, SMP_SIGNED | SMP_16BIT | SMP_LOOP);
  EXPECT_STREQ(s[0].name, "wide");
  EXPECT_STREQ(module.instruments[0].name, "wide");
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(s[i].length, 0u);
  EXPECT_EQ(s[5].length, 4u);
  EXPECT_EQ(s[5].flags, SMP_SIGNED);
  EXPECT_EQ(s[5].defaultVol, 64);
  EXPECT_EQ(s[5].c4Speed, 8363);
  // Uploads are recorded in file order from index 1, so slot 5 is found at index 2.
  ASSERT_EQ(device.samples.size(), 3u);
  EXPECT_EQ(device.samples[1].bytes, wide);
  EXPECT_EQ(device.samples[2].bytes, Bytes({1, 2, 3, 4}));
}

TEST_F(FarLoad, LoopsAndLengthsStayInsideTheSampleAndTheFile) {
  // A loop end past the data is pulled back to 100. A loop starting at the end, or one whose flag
  // is off, leaves both points 0. The last case claims 0x7FFFFFFF bytes and gets the 100 that the
  // file holds.
  struct Case {
    Sample sample;
    uint32_t length, loopStart, loopEnd;
    uint16_t flags;
  } cases[] = {
      {{"", Bytes(100), false, true, 10, 90}, 100, 10, 90, SMP_SIGNED | SMP_LOOP},
      {{"", Bytes(100), false, true, 10, 500}, 100, 10, 100, SMP_SIGNED | SMP_LOOP},
      {{"", Bytes(100), false, true, 100, 200}, 100, 0, 0, SMP_SIGNED},
      {{"", Bytes(100), false, false, 10, 90}, 100, 0, 0, SMP_SIGNED},
      {{"", Bytes(100), false, false, 0, 0, 0x7FFFFFFF}, 100, 0, 0, SMP_SIGNED},
  };
  for (const Case& c : cases) {
    Reset();
    ASSERT_EQ(Load(FarWriter().sample(0, c.sample).bytes()), 0);
    const MODSAMPLE& s = module.samples[0];
    EXPECT_EQ(s.length, c.length);
    EXPECT_EQ(s.loopStart, c.loopStart);
    EXPECT_EQ(s.loopEnd, c.loopEnd);
    EXPECT_EQ(s.flags, c.flags);
  }
}

TEST_F(FarLoad, AFileEndingInTheSampleHeadersKeepsTheSamplesBefore) {
  FarWriter w = FarWriter().sample(0, Sample{"a", Bytes(10, 7)}).sample(1, Sample{"b", Bytes(10)});
  Bytes whole = w.bytes();
  // Takes off the 10 data bytes of sample 1 and the last 20 bytes of its header. The map still
  // names the slot, so it is counted, but it stays without length or name.
  ASSERT_EQ(Load(w.truncate(whole.size() - 10 - 20).bytes()), 0);
  EXPECT_EQ(module.numSamples, 2);
  EXPECT_EQ(module.samples[0].length, 10u);
  EXPECT_EQ(module.samples[1].length, 0u);
  EXPECT_EQ(module.samples[1].name, nullptr);
}

class FarCorpus : public FarLoad {};

TEST_F(FarCorpus, GoodFilesLoadWithTheirHeaderCounts) {
  SKIP_WITHOUT_CORPUS();
  for (const std::string& path : CorpusFiles("good", "far")) {
    Bytes bytes = ReadWholeFile(path);
    ASSERT_EQ(Load(bytes), 0) << path;
    // The message length is a little-endian word at 96, and the order list follows the message.
    // From there the song length is at 257 and the 256 two-byte pattern sizes begin at 259.
    size_t orders = 98 + (bytes[96] | bytes[97] << 8);
    EXPECT_EQ(module.numOrders, bytes[orders + 257]) << path;
    EXPECT_EQ(module.initSpeed, bytes[75]) << path;
    int stored = 0;
    for (int p = 0; p < 256; ++p)
      if (bytes[orders + 259 + 2 * p] | bytes[orders + 260 + 2 * p]) stored = p + 1;
    // Not an equality, because an order may name a pattern beyond the last stored one and raise
    // the count.
    EXPECT_GE(module.numPatterns, stored) << path;
    for (int i = 0; i < module.numOrders; ++i) EXPECT_LT(module.orders[i], module.numPatterns);
  }
}

TEST_F(FarCorpus, DamagedFilesLoadOrFailWithACode) {
  SKIP_WITHOUT_CORPUS();
  for (const std::string& path : CorpusFiles("bad", "far")) {
    Bytes bytes = ReadWholeFile(path);
    int result = Load(bytes);
    // A damaged file may still load in part, so success counts as well as the one error code.
    EXPECT_TRUE(result == 0 || result == QX_ERR_CORRUPT) << path << " gave " << result;
  }
}

}  // namespace
