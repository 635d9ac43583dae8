// The Funk tracker loader, with fixtures from FnkWriter.
#include <gtest/gtest.h>

#include <cstring>

#include "loaders/loader_table.h"
#include "support/corpus.h"
#include "support/fnk_writer.h"
#include "support/loader_fixture.h"
#include "support/recording_device.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds Funk tracker files in memory with FnkWriter, loads them and checks the module's shape,
// the commands each cell turns into and the sample bytes recorded by the device. Cells are written
// raw by pattern, row and channel and read back through Row by pattern, channel and row. A cell is
// three bytes: six bits of note, six of instrument, four of command and eight of parameter. Volume
// slides are the one command here that reaches into later rows, so their rows are checked as a
// sequence. The corpus tests compare real files with counts read from their headers.
class FnkLoad : public LoaderFixture {};

TEST_F(FnkLoad, HeaderGivesTheModuleItsShape) {
  // The channel count is two decimal digits. The highest order, 3, makes 4 patterns and so 4 * 8 =
  // 32 tracks, while all 64 sample slots exist whether used or not.
  ASSERT_EQ(Load(FnkWriter().channelDigits("08").orders({0, 3, 1, 0xFF}).bytes()), 0);
  EXPECT_EQ(FormatName(), "Funk tracker");
  EXPECT_EQ(LoaderVersion(), "FNK loader v0.4");
  EXPECT_STREQ(module.trackerName, "Funk tracker 1.xx");
  EXPECT_EQ(module.numChannels, 8);
  EXPECT_EQ(module.numOrders, 3);
  EXPECT_EQ(module.numPatterns, 4);
  EXPECT_EQ(module.numTracks, 32);
  EXPECT_EQ(module.numSamples, 64);
  EXPECT_EQ(module.numInstruments, 64);
  EXPECT_EQ(module.initSpeed, 4);
  EXPECT_EQ(module.initTempo, 100);
  EXPECT_EQ(module.songFlags, uint32_t{SONG_NO_CHANNEL_PAN});
  EXPECT_EQ(module.chanPan[0], 128);
  EXPECT_EQ(module.chanPan[7], 128);
  EXPECT_EQ(module.orders[1], 3);
  EXPECT_EQ(module.patternRows[3], 64);
}

// "F2" files adjust the tempo by bits 1..6 of information byte 3 (bit 7 the sign), on a scale where
// the default 125 plays as 100 BPM; other versions keep the default.
TEST_F(FnkLoad, TheLaterVersionTakesItsTempoFromTheHeader) {
  // The tempo is (125 plus or minus the adjustment) * 100 / 125, rounded down. 0x40 holds 32 in
  // bits 1..6: 157 * 0.8 = 125.6 gives 125. 0xFE holds 63 with the sign set: 62 * 0.8 = 49.6 gives
  // 49.
  struct Case {
    const char* format;
    uint8_t info3;
    uint8_t tempo;
  } cases[] = {{"F2", 0x00, 100}, {"F2", 0x40, 125}, {"F2", 0x7E, 150}, {"F2", 0x82, 99},
               {"F2", 0xFE, 49},  {"Fk", 0x40, 100}, {"Fv", 0x7E, 100}};
  for (const Case& c : cases) {
    ASSERT_EQ(Load(FnkWriter().format(c.format, c.info3).bytes()), 0);
    EXPECT_EQ(module.initTempo, c.tempo) << c.format << ' ' << int(c.info3);
    EXPECT_EQ(module.initSpeed, 4);
  }
}

TEST_F(FnkLoad, TheBreakListEndsPatternsEarly) {
  // The list stores the last row played, so 7 means 8 rows. The cell in row 7 shows that this row
  // itself is kept.
  FnkWriter w = FnkWriter().orders({0, 1, 2, 0xFF}).lastRow(0, 7).lastRow(2, 200);
  w.rawCell(0, 7, 0, 0x30, 0x0F, 0);
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(module.patternRows[0], 8);
  EXPECT_EQ(module.patternRows[1], 64);
  EXPECT_EQ(module.patternRows[2], 64);  // beyond the pattern: all rows play
  EXPECT_EQ(Row(0, 0, 7), Bytes({CMD_INSTR, 0, CMD_NOTE, 36}));
}

TEST_F(FnkLoad, AnOrderListWithoutEndHas254Positions) {
  // Without an end marker the list stops at its capacity of 254. The highest pattern named is 2,
  // which makes three.
  ASSERT_EQ(Load(FnkWriter().orders({}).fullOrders(2).bytes()), 0);
  EXPECT_EQ(module.numOrders, 254);
  EXPECT_EQ(module.numPatterns, 3);
}

TEST_F(FnkLoad, OrdersPast128KeepTheirPatterns) {
  std::vector<uint8_t> list(200, 0);
  // Only position 150 names pattern 1, so a list cut or wrapped at 128 would lose it.
  list[150] = 1;
  list.push_back(0xFF);
  ASSERT_EQ(Load(FnkWriter().orders(list).bytes()), 0);
  EXPECT_EQ(module.numOrders, 200);
  EXPECT_EQ(module.orders[150], 1);
}

TEST_F(FnkLoad, ImpossibleChannelCountsAndMissingPatternsAreRefused) {
  // None or too many channels, a letter and a leading space are all refused; both characters must
  // be digits. "04" is a valid count and fails only for its missing patterns.
  struct Case {
    const char* digits;
    int storedPatterns;
  } cases[] = {{"00", 1}, {"65", 1}, {"99", 1}, {"0x", 1}, {" 4", 1}, {"04", 1}};
  for (const Case& c : cases) {
    // The last case names four patterns and stores one.
    FnkWriter w = FnkWriter().channelDigits(c.digits).patterns(c.storedPatterns);
    if (std::strcmp(c.digits, "04") == 0) w.orders({0, 3, 0xFF});
    EXPECT_EQ(Load(w.bytes()), QX_ERR_CORRUPT) << c.digits;
  }
}

TEST_F(FnkLoad, CellsTranslateCommandFirstThenNote) {
  // In 0x30 0x2E 0xF3 the note is 0x30 >> 2 = 12, played as 12 + 24 = 36, the instrument is 2, the
  // command 0xE and the parameter 0xF3. Cells starting with 0xFC hold note 63, which is none, so
  // their instrument is dropped and only the command remains. Slides are halved and rounded down
  // (0x21 gives 16), set volume is divided by 4, and a pan nibble is multiplied by 17 so that 15
  // reaches 255.
  struct Case {
    uint8_t b0, b1, b2;
    Bytes expected;
  } cases[] = {
      {0x30, 0x2E, 0xF3, {CMD_SPEED_TEMPO, 3, CMD_INSTR, 2, CMD_NOTE, 36}},
      {0xFC, 0xFE, 0xF0, {}},  // speed 0
      {0xFC, 0xFE, 0xE0, {CMD_SET_PAN, 0}},
      {0xFC, 0xFE, 0xE8, {CMD_SET_PAN, 136}},
      {0xFC, 0xFE, 0xEF, {CMD_SET_PAN, 255}},
      {0xFC, 0xF6, 0x08, {CMD_VOL_UP, 4}},
      {0xFC, 0xF7, 0x21, {CMD_VOL_DOWN, 16}},
      {0xFC, 0xF7, 0x01, {}},  // less than one step a tick
      {0xFF, 0xFF, 0xFF, {}},  // command 0xF, note 63: nothing
      {0x00, 0x00, 0x00, {CMD_PORTA_UP, 0, CMD_INSTR, 0, CMD_NOTE, 24}},
      {0xFC, 0xF1, 0x07, {CMD_PORTA_DOWN, 7}},
      {0xFC, 0xF2, 0x10, {CMD_TONE_PORTA, 0x10}},
      {0xFC, 0xF3, 0x44, {CMD_VIBRATO, 0x44}},
      {0xFC, 0xFA, 0x23, {CMD_TREMOLO, 0x23}},
      {0xFC, 0xFB, 0x37, {CMD_ARPEGGIO, 0x37}},
      {0xFC, 0xFD, 0x80, {CMD_SET_VOL, 32}},
      {0xFC, 0xFE, 0x13, {CMD_EXTENDED, 0xC3}},  // cut after 3 ticks
      {0xFC, 0xFE, 0x45, {CMD_EXTENDED, 0x15}},
      {0xFC, 0xFE, 0x53, {CMD_EXTENDED, 0x23}},
      {0xFC, 0xFE, 0x62, {CMD_EXTENDED, 0xA2}},
      {0xFC, 0xFE, 0x71, {CMD_EXTENDED, 0xB1}},
      {0xFC, 0xFE, 0xD3, {CMD_EXTENDED, 0x93}},
      {0xFC, 0xFE, 0xFF, {CMD_SPEED_TEMPO, 15}},
      {0xFC, 0xFE, 0x85, {}},
      {0xFC, 0xF4, 0x12, {}},
      {0xFC, 0xF5, 0x12, {}},
      {0xFC, 0xF9, 0x12, {}},
      {0xFC, 0xFC, 0x12, {}},
      {0xEF, 0x5F, 0x00, {CMD_INSTR, 0x35, CMD_NOTE, 59 + 24}},  // note 59 is the highest
      {0xF3, 0x5F, 0x00, {}},                                    // note 60 is none
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Load(FnkWriter().channelDigits("02").rawCell(0, 5, 1, c.b0, c.b1, c.b2).bytes()), 0);
    EXPECT_EQ(Row(0, 1, 5), c.expected)
        << std::hex << int(c.b0) << ' ' << int(c.b1) << ' ' << int(c.b2);
    // The neighbouring channel and the row before must stay empty. The row after is not checked
    // here, since a volume slide runs on into it.
    EXPECT_EQ(Row(0, 0, 5), Bytes{});
    EXPECT_EQ(Row(0, 1, 4), Bytes{});
  }
}

// A volume slide goes on in the rows after it until the channel's next note or a slide of 0.
TEST_F(FnkLoad, VolumeSlidesGoOnUntilANoteOrASlideOfZero) {
  FnkWriter w = FnkWriter().channelDigits("02");
  w.rawCell(0, 0, 0, 0x60, 0x07, 0x08);  // note 24, slide down 4
  w.rawCell(0, 1, 1, 0x60, 0x0F, 0x00);  // a note in another channel
  w.rawCell(0, 2, 0, 0xFC, 0x0D, 0x80);  // set volume
  w.rawCell(0, 3, 0, 0x60, 0x0F, 0x00);  // a note ends it
  w.rawCell(0, 5, 0, 0xFC, 0x06, 0x06);  // slide up 3
  w.rawCell(0, 7, 0, 0xFC, 0x07, 0x00);  // a slide of 0 ends it
  ASSERT_EQ(Load(w.bytes()), 0);
  const Bytes note = {CMD_INSTR, 0, CMD_NOTE, 48};
  // The note in the slide's own row does not end it; only a later note in the same channel does.
  EXPECT_EQ(Row(0, 0, 0), Bytes({CMD_VOL_DOWN, 4, CMD_INSTR, 0, CMD_NOTE, 48}));
  EXPECT_EQ(Row(0, 0, 1), Bytes({CMD_VOL_DOWN, 4}));
  // The continued slide is written ahead of the row's own command, and setting the volume does not
  // stop it.
  EXPECT_EQ(Row(0, 0, 2), Bytes({CMD_VOL_DOWN, 4, CMD_SET_VOL, 32}));
  EXPECT_EQ(Row(0, 0, 3), note);
  EXPECT_EQ(Row(0, 0, 4), Bytes{});
  EXPECT_EQ(Row(0, 0, 6), Bytes({CMD_VOL_UP, 3}));
  // The ending slide of 0 leaves no command of its own.
  EXPECT_EQ(Row(0, 0, 7), Bytes{});
  EXPECT_EQ(Row(0, 0, 8), Bytes{});
}

TEST_F(FnkLoad, SamplesFollowThePatternsInOrder) {
  FnkWriter w = FnkWriter().orders({0, 1, 0xFF});
  // A sample is given by name, data, loop start and volume. A loop start of 0xFFFFFFFF means no
  // loop; otherwise the loop runs from there to the end of the sample. The volume of 200 is
  // divided by 4 to give 50.
  w.sample(0, {"lead", {1, 2, 3, 4, 5, 6}, 0xFFFFFFFF, 200});
  w.sample(2, {"pad", {9, 8, 7, 6}, 1, 64});
  w.sample(3, {"", {5, 5}, 2, 64});  // loop starting at the end: plays once
  ASSERT_EQ(Load(w.bytes()), 0);
  const MODSAMPLE* s = module.samples;
  EXPECT_STREQ(module.instruments[0].name, "lead");
  EXPECT_STREQ(module.instruments[2].name, "pad");
  EXPECT_EQ(module.instruments[1].name, nullptr);
  EXPECT_EQ(s[0].length, 6u);
  EXPECT_EQ(s[0].defaultVol, 50);
  EXPECT_EQ(s[0].flags, SMP_SIGNED);
  EXPECT_EQ(s[0].c4Speed, 8363);
  EXPECT_EQ(s[2].flags, SMP_SIGNED | SMP_LOOP);
  EXPECT_EQ(s[2].loopStart, 1u);
  EXPECT_EQ(s[2].loopEnd, 4u);
  EXPECT_EQ(s[3].flags, SMP_SIGNED);
  // Empty slots upload nothing, so slots 0, 2 and 3 are found at indices 1, 2 and 3.
  ASSERT_EQ(device.samples.size(), 4u);
  EXPECT_EQ(device.samples[1].bytes, Bytes({1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(device.samples[2].bytes, Bytes({9, 8, 7, 6}));
  EXPECT_EQ(device.samples[3].bytes, Bytes({5, 5}));
}

TEST_F(FnkLoad, ASampleLongerThanTheFileIsCut) {
  FnkWriter w;
  // The last value is the length claimed in the header, far beyond the three bytes stored.
  w.sample(0, {"x", {1, 2, 3}, 0xFFFFFFFF, 64, 0x7FFFFFFF});
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(module.samples[0].length, 3u);
}

class FnkCorpus : public FnkLoad {};

TEST_F(FnkCorpus, GoodFilesLoadWithTheirHeaderCounts) {
  SKIP_WITHOUT_CORPUS();
  for (const std::string& path : CorpusFiles("good", "fnk")) {
    Bytes bytes = ReadWholeFile(path);
    ASSERT_EQ(Load(bytes), 0) << path;
    // Turns the two digits at 14 and 15 into a number, so "08" gives 8.
    EXPECT_EQ(module.numChannels, (bytes[14] - '0') * 10 + (bytes[15] - '0')) << path;
    // The order list starts at byte 17, and the positions before its first 0xFF are counted.
    int orders = 0;
    while (orders < 256 && bytes[17 + orders] != 0xFF) ++orders;
    EXPECT_EQ(module.numOrders, orders) << path;
  }
}

TEST_F(FnkCorpus, DamagedFilesLoadOrFailWithACode) {
  SKIP_WITHOUT_CORPUS();
  for (const std::string& path : CorpusFiles("bad", "fnk")) {
    Bytes bytes = ReadWholeFile(path);
    int result = Load(bytes);
    // Either outcome is accepted for a damaged file, but no other error code.
    EXPECT_TRUE(result == 0 || result == QX_ERR_CORRUPT) << path << " gave " << result;
  }
}

}  // namespace
