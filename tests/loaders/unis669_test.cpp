// The 669 loader: both variants, the message as title, pattern tempo and break rows, cell
// translation, samples, damaged files.
#include <gtest/gtest.h>

#include "support/loader_fixture.h"
#include "support/unis669_writer.h"

namespace {

// Feeds the 669 loader with files from Unis669Writer and reads the outcome through the fixture's
// module, Row() and SampleBytes(). A test describes a song, loads its bytes and only then looks at
// the fields, since they belong to the latest Load(). Where a test runs a table of cases, each
// entry has its own writer or its own prepared file, so no setting carries over to the next one.
class Loader669 : public LoaderFixture {};

TEST_F(Loader669, BothVariantsLoadTheSameWay) {
  struct Case {
    const char* magic;
    const char* trackerName;
  };
  for (const Case& c : {Case{"if", "Normal 669"}, Case{"JN", "Extended 669"}}) {
    Unis669Writer w;
    w.magic(c.magic).message("Sonic Boom").sample({.name = "drum", .data = {1, 2, 3}});
    w.patterns(3).orders({0, 2, 1});
    ASSERT_EQ(Load(w.Bytes()), 0) << c.magic;
    EXPECT_EQ(FormatName(), "UNIS 669");
    EXPECT_EQ(LoaderVersion(), "669 loader v0.4");
    EXPECT_EQ(Text(module.trackerName), c.trackerName);
    EXPECT_EQ(Text(module.title), "Sonic Boom");
    EXPECT_EQ(module.numChannels, 8);
    EXPECT_EQ(module.numPatterns, 3);
    // Eight channels x 3 patterns.
    EXPECT_EQ(module.numTracks, 24);
    EXPECT_EQ(module.numSamples, 1);
    EXPECT_EQ(module.numInstruments, 1);
    EXPECT_EQ(module.numOrders, 3);
    EXPECT_EQ(module.orders[1], 2);
    EXPECT_EQ(module.initSpeed, 4);
    EXPECT_EQ(module.initTempo, 78);
    EXPECT_EQ(module.songFlags, uint32_t{SONG_PERIOD_TABLES});
    EXPECT_EQ(Text(module.samples[0].name), "drum");
    EXPECT_EQ(Text(module.instruments[0].name), "drum");
  }
}

TEST_F(Loader669, TheMessageIsReadInLinesAndItsStartIsTheTitle) {
  // Each part is padded to 36 characters: 18 + 18 for the first line, 21 + 15 for the second. The
  // file holds no line feeds, so the loader has to split at that width and drop the trailing
  // blanks.
  std::string message = std::string("Song Name -> Sonic") + std::string(18, ' ') +
                        "Composer -> C.C.Catch" + std::string(15, ' ') + "third";
  ASSERT_EQ(Load(Unis669Writer().message(message).Bytes()), 0);
  // The title is cut from this split text, not from the padded original: the first line and its
  // line feed make 19 characters, which leaves 17 of the second line.
  EXPECT_EQ(Text(module.message), "Song Name -> Sonic\nComposer -> C.C.Catch\nthird\n");
  // The first 36 bytes of the message, its line feed becoming a blank.
  EXPECT_EQ(Text(module.title), "Song Name -> Sonic Composer -> C.C.C");
}

TEST_F(Loader669, OrdersEndAtTheEndMarkOrAMissingPattern) {
  struct Case {
    std::vector<uint8_t> orders;
    uint16_t numOrders;
  };
  // A missing pattern ends the song instead of being skipped: {0, 7, 1} keeps one order, not two.
  // An end mark in first place gives a song without orders, which still loads.
  const Case cases[] = {
      {{0, 1, 0xFF, 2}, 2},
      {{0, 1, 2, 1, 0}, 5},
      {{0, 7, 1}, 1},  // pattern 7 is not in the file
      {{0xFF}, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Load(Unis669Writer().patterns(3).orders(c.orders).Bytes()), 0);
    EXPECT_EQ(module.numOrders, c.numOrders);
  }
}

TEST_F(Loader669, PatternTempoOpensChannelZeroAndBreakRowsCountRows) {
  Unis669Writer w;
  w.patterns(4).orders({0, 1, 2, 3});
  // The break row is the last row of its pattern, so the row count is one more: 63 gives 64, 0
  // gives 1 and 31 gives 32.
  w.tempo(0, 6).breakRow(0, 63).tempo(1, 3).breakRow(1, 0).breakRow(2, 31).breakRow(3, 200);
  w.note(0, 0, 0, 24, 0, 15);
  ASSERT_EQ(Load(w.Bytes()), 0);
  EXPECT_EQ(module.patternRows[0], 64);
  EXPECT_EQ(module.patternRows[1], 1);
  EXPECT_EQ(module.patternRows[2], 32);
  EXPECT_EQ(module.patternRows[3], 64);  // beyond the pattern: all its rows
  // The tempo comes ahead of the cell's own commands. Note 24 becomes 49 (+ 25) and volume 15
  // becomes 60 (x 4).
  EXPECT_EQ(Row(0, 0, 0), (std::vector<uint8_t>{CMD_SPEED_TEMPO, 6, CMD_INSTR, 0, CMD_NOTE, 49,
                                                CMD_SET_VOL, 60}));
  EXPECT_EQ(Row(1, 0, 0), (std::vector<uint8_t>{CMD_SPEED_TEMPO, 3}));
  EXPECT_EQ(Row(1, 0, 1), std::vector<uint8_t>{});
  EXPECT_EQ(Row(0, 1, 0), std::vector<uint8_t>{});  // only channel 0 carries the tempo
}

TEST_F(Loader669, CellsTranslateNoteVolumeAndCommand) {
  using Cell = Unis669Writer::Cell;
  struct Case {
    Cell cell;
    std::vector<uint8_t> expected;
  };
  // The first byte holds the note in its upper six bits and the top two bits of the instrument;
  // the second holds the instrument's low nibble and the volume. 0xF7, 0xF3 is thus note 61 (+ 25
  // = 86), instrument 3 x 16 + 15 = 63 and volume 3 x 4 = 12. First bytes 0xFE and 0xFF are
  // special even though their note bits also read 63: 0xFE keeps the volume alone, 0xFF neither.
  // The third byte is command and parameter nibble, with 0xFF for none.
  const Case cases[] = {
      {{0x00, 0x0F, 0xFF}, {CMD_INSTR, 0, CMD_NOTE, 25, CMD_SET_VOL, 60}},
      {{0xF7, 0xF3, 0xFF}, {CMD_INSTR, 63, CMD_NOTE, 86, CMD_SET_VOL, 12}},
      {{0xF9, 0x05, 0xFF}, {CMD_INSTR, 16, CMD_NOTE, 87, CMD_SET_VOL, 20}},  // note 62
      {{0xFD, 0x12, 0xFF}, {CMD_INSTR, 17, CMD_NOTE, 88, CMD_SET_VOL, 8}},   // note 63
      {{0xFE, 0x05, 0xFF}, {CMD_SET_VOL, 20}},                               // volume only
      {{0xFE, 0x00, 0x00}, {CMD_SET_VOL, 0, CMD_PORTA_UP, 0}},
      {{0xFF, 0x00, 0x13}, {CMD_PORTA_DOWN, 3}},
      {{0xFF, 0x00, 0x25}, {CMD_TONE_PORTA, 5}},
      {{0xFF, 0x00, 0x37}, {CMD_PORTA_DOWN_FINE, 0xF1}},
      {{0xFF, 0x00, 0x47}, {CMD_VIBRATO, 7}},
      {{0xFF, 0x00, 0x58}, {CMD_SPEED_TEMPO, 8}},
      {{0xFF, 0x00, 0x61}, {}},  // not played
      {{0xFF, 0x00, 0xF0}, {}},
  };
  for (const Case& c : cases) {
    // The writer takes pattern, row, channel, but Row() takes pattern, channel, row. Row 5 of
    // channel 3 would expose a swap.
    ASSERT_EQ(Load(Unis669Writer().cell(0, 5, 3, c.cell).Bytes()), 0);
    EXPECT_EQ(Row(0, 3, 5), c.expected)
        << std::hex << int(c.cell.b0) << " " << int(c.cell.b1) << " " << int(c.cell.b2);
  }
}

TEST_F(Loader669, SampleLoopsAndImpossibleHeaders) {
  struct Case {
    Sample669 sample;
    int result;
    uint32_t loopStart, loopEnd;
    uint16_t flags;
  };
  // The bytes are above 0x7F, so a sign conversion on the way to the device would show in the
  // comparison below.
  auto ten = std::vector<uint8_t>(10, 0x90);
  // The end is cut to the 10 bytes present, but a loop whose end had to be cut is not played:
  // 4..11 becomes 4..10 without SMP_LOOP. An empty loop such as 8..8 loses both points. -1 passes
  // as "no loop", while the other negative values tried here, in the length or in either point,
  // refuse the file.
  const Case cases[] = {
      {{.loopStart = 2, .loopEnd = 8, .data = ten}, 0, 2, 8, SMP_LOOP},
      {{.loopStart = 0, .loopEnd = 0xFFFFF, .data = ten}, 0, 0, 10, 0},    // end beyond: no loop
      {{.loopStart = -1, .loopEnd = -1, .data = ten}, 0, 0, 0, 0},         // none: no points left
      {{.loopStart = 0, .loopEnd = 10, .data = ten}, 0, 0, 10, SMP_LOOP},  // ends at the end
      {{.loopStart = 4, .loopEnd = 11, .data = ten}, 0, 4, 10, 0},         // ends beyond: no loop
      {{.loopStart = 8, .loopEnd = 8, .data = ten}, 0, 0, 0, 0},
      {{.data = ten, .length = -5}, QX_ERR_STRUCT, 0, 0, 0},
      {{.loopStart = -2, .data = ten}, QX_ERR_STRUCT, 0, 0, 0},
      {{.loopEnd = -3, .data = ten}, QX_ERR_STRUCT, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const int result = Load(Unis669Writer().sample(c.sample).Bytes());
    SCOPED_TRACE(testing::Message() << "loop " << c.sample.loopStart << ".." << c.sample.loopEnd);
    ASSERT_EQ(result, c.result);
    if (c.result != 0) continue;
    const MODSAMPLE& s = module.samples[0];
    EXPECT_EQ(s.length, 10u);
    EXPECT_EQ(s.loopStart, c.loopStart);
    EXPECT_EQ(s.loopEnd, c.loopEnd);
    EXPECT_EQ(s.flags, c.flags);  // unsigned data
    EXPECT_EQ(s.c4Speed, 0);
    EXPECT_EQ(s.defaultVol, 64);
    EXPECT_EQ(SampleBytes(0), ten);
  }
}

TEST_F(Loader669, SampleDataFollowsThePatternsInOrder) {
  Unis669Writer w;
  w.patterns(2).sample({.data = {1, 2, 3}}).sample({.data = {}}).sample({.data = {7, 8}});
  ASSERT_EQ(Load(w.Bytes()), 0);
  EXPECT_EQ(SampleBytes(0), (std::vector<uint8_t>{1, 2, 3}));
  // An empty sample has no handle. It must not take bytes from its neighbour either, so sample 2
  // still begins with 7.
  EXPECT_EQ(module.samples[1].handle, -1);
  EXPECT_EQ(SampleBytes(2), (std::vector<uint8_t>{7, 8}));
}

TEST_F(Loader669, DamagedFilesFailWithTheirCode) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int result;
  };
  // No sample is added, so the last byte belongs to a pattern, and losing it is an error.
  std::vector<uint8_t> whole = Unis669Writer().patterns(2).Bytes();
  auto cut = [](std::vector<uint8_t> b, size_t n) {
    b.resize(n);
    return b;
  };
  // 128 patterns is the highest count that loads. The 129 case sets the count field on its own.
  const Case cases[] = {
      {"header cut", cut(whole, 300), QX_ERR_CORRUPT},
      {"pattern cut", cut(whole, whole.size() - 1), QX_ERR_CORRUPT},
      {"129 patterns", Unis669Writer().patternCountField(129).Bytes(), QX_ERR_CORRUPT},
      {"128 patterns", Unis669Writer().patterns(128).Bytes(), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Load(c.file), c.result) << c.what;
  }
}

}  // namespace
