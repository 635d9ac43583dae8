// The STM loader: header fields, orders, cell and effect translation, the 16-byte sample layout,
// damaged files and the corpus.
#include <gtest/gtest.h>

#include "support/corpus.h"
#include "support/loader_fixture.h"
#include "support/stm_writer.h"

namespace {

// Adds nothing to the shared fixture; it only groups the STM tests under their own name.
class StmLoader : public LoaderFixture {};

TEST_F(StmLoader, HeaderFieldsBecomeTheModule) {
  StmWriter w;
  w.title("STM Tempo (2.2)").version(2, 21).tempo(0x60).patterns(3).orders({0, 1, 2, 99, 1});
  w.instrument(0, {.name = "piano", .data = {1, 2}});
  ASSERT_EQ(Load(w.Bytes()), 0);
  EXPECT_EQ(FormatName(), "ScreamTracker 1.x/2.x");
  EXPECT_EQ(LoaderVersion(), "STM loader v0.4");
  EXPECT_EQ(Text(module.trackerName), "ScraemTracker v2.21");
  EXPECT_EQ(Text(module.title), "STM Tempo (2.2)");
  // The speed is the high half of the tempo byte: 0x60 gives 6.
  EXPECT_EQ(module.initSpeed, 6);
  EXPECT_EQ(module.initTempo, 125);
  EXPECT_EQ(module.numChannels, 4);
  EXPECT_EQ(module.numPatterns, 3);
  // The format has a fixed 4 channels, so 3 patterns give 12 tracks.
  EXPECT_EQ(module.numTracks, 12);
  // All 31 instrument slots become samples, although only the first one is filled here.
  EXPECT_EQ(module.numSamples, 31);
  EXPECT_EQ(module.numInstruments, 31);
  EXPECT_EQ(module.numOrders, 3);
  EXPECT_EQ(module.songFlags, 0u);
  EXPECT_EQ(Text(module.samples[0].name), "piano");
  EXPECT_EQ(Text(module.instruments[0].name), "piano");
  // An unnamed slot gets a null name, not an empty text.
  EXPECT_EQ(module.samples[1].name, nullptr);
}

TEST_F(StmLoader, OrdersEndAtNinetyNineOrAMissingPattern) {
  struct Case {
    std::vector<uint8_t> orders;
    uint16_t numOrders;
  };
  // With 3 patterns, 99 and any number from 3 up end the list, and what follows is ignored even if
  // valid. A list that starts with 99 gives no orders but still loads. Without an end mark all 128
  // entries count.
  const Case cases[] = {
      {{0, 1, 2, 99}, 3},
      {{99}, 0},
      {{0, 1, 0xFF, 0}, 2},  // another end mark: no such pattern
      {std::vector<uint8_t>(128, 1), 128},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Load(StmWriter().patterns(3).orders(c.orders).Bytes()), 0);
    EXPECT_EQ(module.numOrders, c.numOrders);
  }
}

TEST_F(StmLoader, CellsTranslateToS3mCommands) {
  struct Case {
    std::array<uint8_t, 4> bytes;
    std::vector<uint8_t> expected;
  };
  // Worked on the first case: note 0x40 gives (4 + 2) * 12 = 72. 0x0B holds instrument 1 in its
  // upper five bits and 3 as the low part of the volume. The high half of 0x51 adds 0x50 / 2 = 40,
  // so the volume is 43, and its low half is command 1. The bytes 0x01, 0x80 give instrument 0 and
  // volume 65, so they stand for neither in the later cases. Unlike S3M, a semitone above 11 is
  // dropped, as 0x7C shows.
  const Case cases[] = {
      {{0x40, 0x0B, 0x51, 0x60}, {CMD_INSTR, 0, CMD_NOTE, 72, CMD_SET_VOL, 43, CMD_SPEED_TEMPO, 6}},
      {{0x00, 0x08, 0x80, 0x00}, {CMD_INSTR, 0, CMD_NOTE, 24, CMD_SET_VOL, 64}},
      {{0x3B, 0xF9, 0x80, 0x00}, {CMD_INSTR, 30, CMD_NOTE, 71}},  // volume 65: none
      {{0xFE, 0x01, 0x80, 0x00}, {CMD_SET_VOL, 0}},
      {{0xFC, 0x01, 0x80, 0x00}, {CMD_SET_VOL, 0}},
      {{0xFB, 0x01, 0x80, 0x00}, {}},
      {{0xFD, 0x01, 0x80, 0x00}, {}},
      {{0xA0, 0x01, 0x80, 0x00}, {}},  // octave 10 lies beyond the notes
      {{0x7B, 0x01, 0x80, 0x00}, {CMD_NOTE, 119}},
      {{0x7C, 0x01, 0x80, 0x00}, {}},
      {{0xFF, 0x01, 0x82, 0x03}, {CMD_JUMP, 3}},
      {{0xFF, 0x01, 0x83, 0x16}, {CMD_BREAK, 0x16}},
      {{0xFF, 0x01, 0x84, 0x00}, {CMD_VOL_SLIDE_FINE, 0}},
      {{0xFF, 0x01, 0x85, 0xF2}, {CMD_PORTA_DOWN_FINE, 0xF2}},
      {{0xFF, 0x01, 0x86, 0x04}, {CMD_PORTA_UP_FINE, 4}},
      {{0xFF, 0x01, 0x87, 0x20}, {CMD_TONE_PORTA, 0x20}},
      {{0xFF, 0x01, 0x88, 0x44}, {CMD_VIBRATO, 0x44}},
      {{0xFF, 0x01, 0x89, 0x00}, {CMD_TREMOR, 0}},
      {{0xFF, 0x01, 0x8A, 0x37}, {CMD_ARPEGGIO, 0x37}},
      {{0xFF, 0x01, 0x8A, 0x00}, {}},
      {{0xFF, 0x01, 0x8B, 0x05}, {CMD_VIBRATO, 0, CMD_VOL_SLIDE_FINE, 5}},
      {{0xFF, 0x01, 0x8C, 0x50}, {CMD_TONE_PORTA, 0, CMD_VOL_SLIDE_FINE, 0x50}},
      {{0xFF, 0x01, 0x8D, 0x11}, {}},
      {{0xFF, 0x01, 0x8F, 0x11}, {}},
  };
  for (const Case& c : cases) {
    // The writer takes pattern, row, channel, while Row below takes pattern, channel, row.
    ASSERT_EQ(Load(StmWriter().raw(0, 9, 2, c.bytes).Bytes()), 0);
    // The bytes are cast to int because a uint8_t would print as a character.
    EXPECT_EQ(Row(0, 2, 9), c.expected) << std::hex << int(c.bytes[0]) << " " << int(c.bytes[1])
                                        << " " << int(c.bytes[2]) << " " << int(c.bytes[3]);
  }
}

TEST_F(StmLoader, TracksFollowPatternsAndChannels) {
  StmWriter w;
  // The last row of the last channel in the last pattern, the cell farthest from the start of the
  // pattern data.
  w.patterns(2).cell(1, 63, 3, {.note = 0x20, .instrument = 2});
  ASSERT_EQ(Load(w.Bytes()), 0);
  EXPECT_EQ(module.patternTracks[1 * 4 + 3], 7);
  EXPECT_EQ(Row(1, 3, 63), (std::vector<uint8_t>{CMD_INSTR, 1, CMD_NOTE, 48}));
  // The row before and the same cell of pattern 0 must stay empty, which would catch a wrong row
  // or pattern stride.
  EXPECT_EQ(Row(1, 3, 62), std::vector<uint8_t>{});
  EXPECT_EQ(Row(0, 3, 63), std::vector<uint8_t>{});
}

TEST_F(StmLoader, SamplesStartOnSixteenByteBoundaries) {
  StmWriter w;
  w.patterns(1);
  w.instrument(
      0,
      {.name = "a", .loopStart = 2, .loopEnd = 6, .c4Speed = 8448, .data = {1, 2, 3, 4, 5, 6, 7}});
  w.instrument(1, {.name = "silent", .volume = 0, .length = 40});  // takes no room
  w.instrument(2, {.name = "one", .length = 1});                   // nor does a single byte
  w.instrument(3,
               {.loopStart = 1, .loopEnd = 40, .volume = 32, .data = std::vector<uint8_t>(20, 9)});
  w.instrument(4, {.loopStart = 0, .loopEnd = 0xFFFF, .data = std::vector<uint8_t>(16, 5)});
  w.instrument(5, {.loopStart = 0, .loopEnd = 0, .data = {3, 4}});
  ASSERT_EQ(Load(w.Bytes()), 0);
  // The header takes 1168 bytes and the single pattern 64 rows * 4 channels * 4 bytes = 1024,
  // which gives 2192 = 137 * 16.
  const uint32_t patternsEnd = 1168 + 1024;  // already a multiple of 16
  struct Expect {
    uint32_t length, fileOffset, loopEnd;
    uint16_t flags;
  };
  // Each start is the previous one plus its length, rounded up to 16. Sample 0 has 7 bytes and
  // fills one block, so the next start is 16. The two empty samples record that position without
  // moving it. Sample 3 ends at 16 + 20 = 36, which rounds up to 48, and sample 4 fills exactly
  // one block up to 64.
  const Expect expect[] = {
      {7, patternsEnd, 6, SMP_SIGNED | SMP_LOOP},
      {0, patternsEnd + 16, 0, SMP_SIGNED},
      {0, patternsEnd + 16, 0, SMP_SIGNED},
      {20, patternsEnd + 16, 20, SMP_SIGNED | SMP_LOOP},  // a loop end past the data is cut to it
      {16, patternsEnd + 48, 16, SMP_SIGNED},             // 0xFFFF: no loop
      {2, patternsEnd + 64, 0, SMP_SIGNED},
  };
  for (int i = 0; i < 6; ++i) {
    const MODSAMPLE& s = module.samples[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(s.length, expect[i].length);
    EXPECT_EQ(s.fileOffset, expect[i].fileOffset);
    EXPECT_EQ(s.loopEnd, expect[i].loopEnd);
    EXPECT_EQ(s.flags, expect[i].flags);
  }
  EXPECT_EQ(module.samples[0].c4Speed, 8448);
  EXPECT_EQ(module.samples[0].loopStart, 2u);
  EXPECT_EQ(module.samples[3].defaultVol, 32);
  // The silent instrument has no data to upload, so it has no handle.
  EXPECT_EQ(module.samples[1].handle, -1);
  EXPECT_EQ(SampleBytes(0), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(SampleBytes(3), std::vector<uint8_t>(20, 9));
  EXPECT_EQ(SampleBytes(4), std::vector<uint8_t>(16, 5));
  EXPECT_EQ(SampleBytes(5), (std::vector<uint8_t>{3, 4}));
}

// Data lies where each header's paragraph points: a silent instrument may hold data, and a gap
// may lie between two samples; a paragraph inside the header or past the end is not followed.
TEST_F(StmLoader, SamplesStartAtTheirParagraphs) {
  StmWriter w;
  w.patterns(1);
  // Paragraph 137, the first one behind the header and the pattern.
  const int first = (1168 + 1024) / 16;
  w.instrument(0, {.data = std::vector<uint8_t>(20, 1), .paragraph = first});
  // Sample 0 has 20 bytes and so covers two paragraphs, which puts this one at first + 2.
  w.instrument(1, {.volume = 0, .data = std::vector<uint8_t>(32, 2), .paragraph = first + 2});
  w.instrument(2, {.data = std::vector<uint8_t>(8, 3), .paragraph = first + 10});  // a gap before
  w.instrument(3, {.data = std::vector<uint8_t>(4, 4), .paragraph = 5});           // in the header
  ASSERT_EQ(Load(w.Bytes()), 0);
  EXPECT_EQ(module.samples[0].fileOffset, uint32_t(first) * 16);
  // Volume 0 drops the sample even though its data is in the file.
  EXPECT_EQ(module.samples[1].length, 0u);
  EXPECT_EQ(module.samples[2].fileOffset, uint32_t(first + 10) * 16);
  EXPECT_EQ(SampleBytes(2), std::vector<uint8_t>(8, 3));
  // Paragraph 5 is byte 80, inside the 1168-byte header, so the loader falls back to the next free
  // position. Sample 2 has 8 bytes and covers one paragraph from first + 10, which leaves first +
  // 11.
  EXPECT_EQ(module.samples[3].fileOffset, uint32_t(first + 11) * 16);  // after sample 2's data
  EXPECT_EQ(SampleBytes(3), std::vector<uint8_t>(4, 4));
}

TEST_F(StmLoader, DamagedFilesFailWithTheirCode) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int result;
  };
  std::vector<uint8_t> whole = StmWriter().patterns(2).instrument(0, {.data = {1, 2, 3}}).Bytes();
  // Takes the file by value, so every cut starts from the whole one.
  auto cut = [](std::vector<uint8_t> b, size_t n) {
    b.resize(n);
    return b;
  };
  // 1100 bytes end inside the 1168-byte header, and 1168 + 1024 + 500 end halfway through the
  // second pattern. Missing header or pattern data fails the load; missing sample data only
  // shortens the sample.
  const Case cases[] = {
      {"header cut", cut(whole, 1100), QX_ERR_CORRUPT},
      {"pattern cut", cut(whole, 1168 + 1024 + 500), QX_ERR_CORRUPT},
      {"patterns beyond the file", StmWriter().patternCountField(255).Bytes(), QX_ERR_CORRUPT},
      {"sample data cut", cut(whole, whole.size() - 2), 0},  // the sample is cut instead
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Load(c.file), c.result) << c.what;
  }
}

// Header offsets: 33 pattern count, 1040 the order list.
TEST_F(StmLoader, CorpusFilesLoadWithTheirHeaderCounts) {
  SKIP_WITHOUT_CORPUS();
  for (const std::string& path : CorpusFiles("good", "stm")) {
    std::vector<uint8_t> file = ReadWholeFile(path);
    // A failed load ends the test here, before the header bytes are read from the file by index.
    ASSERT_EQ(Load(file), 0) << path;
    EXPECT_EQ(FormatName(), "ScreamTracker 1.x/2.x") << path;
    EXPECT_EQ(module.numPatterns, file[33]) << path;
    EXPECT_EQ(module.initSpeed, file[32] >> 4) << path;
    // Counts up to the first 99 or the end of the 128 entries. The limit is tested first, so the
    // list is never read past its end.
    uint16_t orders = 0;
    while (orders < 128 && file[1040 + orders] != 99) ++orders;
    EXPECT_EQ(module.numOrders, orders) << path;
  }
}

}  // namespace
