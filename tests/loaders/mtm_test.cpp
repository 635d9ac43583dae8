// The MTM loader: header fields, shared tracks and the pattern table, row translation, samples,
// damaged files and the corpus.
#include <gtest/gtest.h>

#include "support/corpus.h"
#include "support/loader_fixture.h"
#include "support/mtm_writer.h"

namespace {

// It adds nothing of its own: Row, Text and SampleBytes, used below, come from the shared fixture.
class MtmLoader : public LoaderFixture {};

TEST_F(MtmLoader, HeaderFieldsBecomeTheModule) {
  MtmWriter w;
  // Pan values are multiplied by 16 into one byte: 0x0F becomes 0xF0 and 0x08 becomes 0x80.
  w.version(0x10).title("Tempo Testing").channels(3).pan(0, 0x0F).pan(1, 0x10).pan(2, 0x08);
  w.sample({.name = "PIZZA", .data = {1, 2}}).sample({.name = "", .data = {}});
  w.orders({0, 1, 0}).emptyTracks(2).pattern({1, 2, 0}).pattern({2, 2, 2});
  ASSERT_EQ(Load(w.Bytes()), 0);
  EXPECT_EQ(FormatName(), "MultiTracker");
  EXPECT_EQ(LoaderVersion(), "MTM loader v0.4");
  EXPECT_EQ(Text(module.trackerName), "MultiTracker v1.0");
  EXPECT_EQ(Text(module.title), "Tempo Testing");
  EXPECT_EQ(module.numChannels, 3);
  EXPECT_EQ(module.numOrders, 3);
  EXPECT_EQ(module.numPatterns, 2);
  EXPECT_EQ(module.numTracks, 3);  // two stored and the empty track 0
  EXPECT_EQ(module.numSamples, 2);
  // The file has only samples, and each one becomes an instrument as well.
  EXPECT_EQ(module.numInstruments, 2);
  EXPECT_EQ(module.initSpeed, 6);
  EXPECT_EQ(module.initTempo, 125);
  EXPECT_EQ(module.songFlags, 0u);
  EXPECT_EQ(module.chanPan[0], 0xF0);
  EXPECT_EQ(module.chanPan[1], 0x00);  // 0x10 x 16 wraps
  EXPECT_EQ(module.chanPan[2], 0x80);
  EXPECT_EQ(module.chanPan[31], 0x00);  // all 32 pan bytes are taken
  EXPECT_EQ(Text(module.samples[0].name), "PIZZA");
  EXPECT_EQ(Text(module.instruments[0].name), "PIZZA");
  EXPECT_EQ(module.samples[1].name, nullptr);
}

TEST_F(MtmLoader, VersionNibblesNameTheTracker) {
  // The high nibble is the major number and the low one is printed in decimal, so 0x2A reads as
  // 2.10, not 2.A.
  ASSERT_EQ(Load(MtmWriter().version(0x2A).Bytes()), 0);
  EXPECT_EQ(Text(module.trackerName), "MultiTracker v2.10");
}

TEST_F(MtmLoader, PatternsShareTheFileTracks) {
  MtmWriter w;
  w.channels(2)
      .orders({0, 1})
      .cell(1, 0, {.note = 24, .instrument = 1})
      .cell(2, 5, {.effect = 0xF, .param = 3});
  w.pattern({1, 2}).pattern({2, 9});  // 9: beyond the tracks, an empty channel
  ASSERT_EQ(Load(w.Bytes()), 0);
  ASSERT_EQ(module.numTracks, 3);
  const uint16_t* pt = module.patternTracks;
  // The table is flat, with two entries for each pattern here, and keeps the file's numbers as
  // they are. Track 2 serves both patterns, and the 9 stays in the table although only tracks 0 to
  // 2 exist, so whoever looks up a track has to check the number first.
  EXPECT_EQ(std::vector<uint16_t>(pt, pt + 4), (std::vector<uint16_t>{1, 2, 2, 9}));
  EXPECT_EQ(module.patternRows[0], 64);
  // Notes move up by 24, so 24 in the file is 48 in the module, and instrument 1 becomes 0.
  EXPECT_EQ(Row(0, 0, 0), (std::vector<uint8_t>{CMD_INSTR, 0, CMD_NOTE, 48}));
  EXPECT_EQ(Row(1, 0, 5), (std::vector<uint8_t>{CMD_SPEED_TEMPO, 3}));  // pattern 1 plays track 2
  EXPECT_EQ(Row(1, 1, 0), std::vector<uint8_t>{});
  // Track 0 is 64 empty rows: eight records of eight rows and the terminator.
  const uint8_t* empty = module.tracks[0];
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(empty, empty + 9),
            (std::vector<uint8_t>{225, 225, 225, 225, 225, 225, 225, 225, 0}));
}

// The lowest and highest notes, 1 and 63, become 25 and 87. Effect 0 with parameter 0 is an empty
// cell and writes nothing, whereas 0x37 makes it an arpeggio.
TEST_F(MtmLoader, RowsTranslateToModCommands) {
  struct Case {
    MtmCell cell;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      {{.note = 1, .instrument = 1}, {CMD_INSTR, 0, CMD_NOTE, 25}},
      {{.note = 63}, {CMD_NOTE, 87}},
      {{.instrument = 34}, {CMD_INSTR, 33}},                    // the number spans both bytes
      {{.effect = 0xA, .param = 0x35}, {CMD_VOL_SLIDE, 0x30}},  // slide up drops the down nibble
      {{.effect = 0xA, .param = 0x05}, {CMD_VOL_SLIDE, 0x05}},
      {{.effect = 0x0, .param = 0x00}, {}},
      {{.effect = 0x0, .param = 0x37}, {CMD_ARPEGGIO, 0x37}},
      {{.effect = 0xD, .param = 0x16}, {CMD_BREAK, 0x16}},  // already two decimal digits
      {{.effect = 0xE, .param = 0x61}, {CMD_EXTENDED, 0x61}},
      {{.note = 12, .instrument = 2, .effect = 0xC, .param = 40},
       {CMD_INSTR, 1, CMD_NOTE, 36, CMD_SET_VOL, 40}},
  };
  for (const Case& c : cases) {
    // The cell sits in row 7 of track 1, so the empty rows before it have to be counted correctly
    // for Row to find it.
    ASSERT_EQ(Load(MtmWriter().channels(1).cell(1, 7, c.cell).pattern({1}).Bytes()), 0);
    EXPECT_EQ(Row(0, 0, 7), c.expected)
        << "note " << int(c.cell.note) << " instrument " << int(c.cell.instrument) << " effect "
        << int(c.cell.effect) << " param " << int(c.cell.param);
  }
}

// A loop needs more than two bytes: 0 to 2 sets no flag and 0 to 3 does. For 16-bit data the
// lengths and loop points are halved, so 2000 bytes with a loop from 100 to 2000 become 1000, 50
// and 1000. Only the low nibble of the finetune counts: 0x18 is 8, taken as -8, which gives 7895.
TEST_F(MtmLoader, SamplesAreUnsignedWithLoopsInside) {
  struct Case {
    MtmSample sample;
    uint32_t length, loopStart, loopEnd;
    uint16_t flags;
    int32_t c4Speed;
  };
  std::vector<uint8_t> bytes2000(2000, 0x80);
  const Case cases[] = {
      {{.loopStart = 0, .loopEnd = 2, .data = std::vector<uint8_t>(10, 1)}, 10, 0, 2, 0, 8363},
      {{.loopStart = 0, .loopEnd = 3, .data = std::vector<uint8_t>(10, 1)},
       10,
       0,
       3,
       SMP_LOOP,
       8363},
      {{.loopStart = 100, .loopEnd = 2000, .attribute = 1, .data = bytes2000},
       1000,
       50,
       1000,
       SMP_LOOP | SMP_16BIT,
       8363},
      {{.loopStart = 4, .loopEnd = 50, .finetune = 0x0F, .data = std::vector<uint8_t>(10, 1)},
       10,
       4,
       10,
       SMP_LOOP,
       8280},  // a loop end past the data is cut to it
      {{.loopStart = 9, .loopEnd = 3, .finetune = 0x18, .data = std::vector<uint8_t>(10, 1)},
       10,
       0,
       0,
       0,
       7895},  // start after end: no loop, and no loop points left behind
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Load(MtmWriter().sample(c.sample).Bytes()), 0);
    const MODSAMPLE& s = module.samples[0];
    SCOPED_TRACE(testing::Message() << "loop " << c.sample.loopStart << ".." << c.sample.loopEnd);
    EXPECT_EQ(s.length, c.length);
    EXPECT_EQ(s.loopStart, c.loopStart);
    EXPECT_EQ(s.loopEnd, c.loopEnd);
    EXPECT_EQ(s.flags, c.flags);
    EXPECT_EQ(s.c4Speed, c.c4Speed);
    EXPECT_EQ(s.defaultVol, 64);
    // The bytes reach the device unchanged, and the missing SMP_SIGNED flag tells it that they are
    // unsigned.
    EXPECT_EQ(SampleBytes(0), c.sample.data);
  }
}

TEST_F(MtmLoader, TheCommentEndsJustBeforeTheSampleData) {
  // Eight letters and 32 spaces fill the first line of 40 characters, so "Two" starts the second.
  // The padding is dropped and each line ends with a newline.
  std::string comment = std::string("Line one") + std::string(32, ' ') + "Two";
  MtmWriter w;
  w.comment(comment).sample({.data = {10, 20, 30}}).sample({.data = {40}});
  ASSERT_EQ(Load(w.Bytes()), 0);
  EXPECT_EQ(Text(module.message), "Line one\nTwo\n");
  // The samples follow the comment with nothing between them, so a comment length that is off by
  // one would shift both.
  EXPECT_EQ(SampleBytes(0), (std::vector<uint8_t>{10, 20, 30}));
  EXPECT_EQ(SampleBytes(1), (std::vector<uint8_t>{40}));
}

// The header holds the last order, one less than the count. A 200 there means 201 orders and is
// cut to 128. With two patterns the list 0, 1, 5, 0 stops at the 5, and the valid 0 after it is
// lost too.
TEST_F(MtmLoader, OrderCountsAreFittedToTheFile) {
  struct Case {
    MtmWriter writer;
    uint16_t numOrders;
  };
  std::vector<uint8_t> many(128, 0);
  Case cases[] = {
      {MtmWriter().orders({0, 1, 0}).pattern({}).pattern({}), 3},
      {MtmWriter().orders({0, 1, 5, 0}).pattern({}).pattern({}),
       2},                                                  // ends before missing pattern 5
      {MtmWriter().orders(many).lastOrderField(200), 128},  // only 128 entries are stored
  };
  for (Case& c : cases) {
    ASSERT_EQ(Load(c.writer.Bytes()), 0);
    EXPECT_EQ(module.numOrders, c.numOrders);
  }
}

TEST_F(MtmLoader, DamagedFilesFailWithTheirCode) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int result;
  };
  // The bytes come in by value, so each case cuts its own copy and the whole file stays intact.
  auto cut = [](std::vector<uint8_t> b, size_t n) {
    b.resize(n);
    return b;
  };
  MtmWriter twoTracks;
  twoTracks.sample({.data = {1}}).emptyTracks(2).pattern({1, 2});
  std::vector<uint8_t> whole = twoTracks.Bytes();
  // The header takes 66 bytes, the one sample header 37 and the order list 128. Each track then
  // takes 64 rows * 3 bytes = 192. These sums hold only while the writer has exactly one sample.
  const size_t header = 66 + 37, tracks = header + 128;
  const Case cases[] = {
      {"header cut", cut(whole, 40), QX_ERR_CORRUPT},
      {"sample header cut", cut(whole, header - 5), QX_ERR_CORRUPT},
      {"order list cut", cut(whole, tracks - 1), QX_ERR_CORRUPT},
      {"track cut", cut(whole, tracks + 192 + 100), QX_ERR_CORRUPT},
      {"pattern table cut", cut(whole, tracks + 2 * 192 + 10), QX_ERR_CORRUPT},
      {"33 channels", MtmWriter().channels(33).Bytes(), QX_ERR_CORRUPT},
      {"65535 stored tracks", MtmWriter().storedTracksField(0xFFFF).Bytes(), QX_ERR_CORRUPT},
      {"tracks beyond the file", MtmWriter().storedTracksField(5000).Bytes(), QX_ERR_CORRUPT},
      {"sample data cut", cut(whole, whole.size() - 1), 0},  // the sample is cut instead
      {"32 channels", MtmWriter().channels(32).Bytes(), 0},
  };
  // A short file is an error up to the pattern table, but lost sample data only shortens the
  // sample. The number of stored tracks fails in two ways: 5000 tracks would need 960000 bytes,
  // and 65535 plus the empty track 0 make 65536, more than 16 bits hold.
  for (const Case& c : cases) {
    EXPECT_EQ(Load(c.file), c.result) << c.what;
  }
}

// Header offsets: 24 stored tracks (16-bit), 26 last pattern, 27 last order, 30 samples, 33
// channels.
TEST_F(MtmLoader, CorpusFilesLoadWithTheirHeaderCounts) {
  SKIP_WITHOUT_CORPUS();
  for (const std::string& path : CorpusFiles("good", "mtm")) {
    std::vector<uint8_t> file = ReadWholeFile(path);
    ASSERT_EQ(Load(file), 0) << path;
    EXPECT_EQ(FormatName(), "MultiTracker") << path;
    // The count is stored low byte first, and the 1 is the empty track 0 that the loader adds.
    EXPECT_EQ(module.numTracks, (file[24] | file[25] << 8) + 1) << path;
    EXPECT_EQ(module.numPatterns, file[26] + 1) << path;
    // Exact equality means that no order list in these files is cut short, neither by a missing
    // pattern nor at 128 entries.
    EXPECT_EQ(module.numOrders, file[27] + 1) << path;
    EXPECT_EQ(module.numSamples, file[30]) << path;
    EXPECT_EQ(module.numChannels, file[33]) << path;
  }
}

}  // namespace
