// The ULT loader: versions, message, pan table, track numbering, run-length cells, both effect
// columns, samples, damaged files and the corpus.
#include <gtest/gtest.h>

#include "support/corpus.h"
#include "support/loader_fixture.h"
#include "support/ult_writer.h"

namespace {

// Drives the ULT loader with module files assembled in memory and checks what it leaves behind in
// the fixture. A generated case describes a song through UltWriter, turns it into a file with
// Bytes() and passes that to Load(); the assertions then read module, Row() and SampleBytes(),
// which show the latest load. Load() therefore has to come first, and a case that expects an error
// stops at the result code. The corpus test uses real files instead and works out the expected
// counts from their raw bytes.
class UltLoader : public LoaderFixture {};

TEST_F(UltLoader, HeaderFieldsBecomeTheModule) {
  UltWriter w;
  w.version('3').title("Ultra Tracker Tempo Test").message({"first line", "second"});
  w.sample({.name = "bass", .data = {1, 2}}).sample({.name = "lead"});
  // The low nibble of a pan value moves to the high half of the byte: 0x0F becomes 0xF0 and 3
  // becomes 0x30. 0x10 has an empty low nibble, so its result of 0x00 shows that the upper bits
  // are masked off. The order behind 0xFF must not count, which leaves three.
  w.channels(3).patterns(2).orders({0, 1, 1, 0xFF, 0}).pan(0, 0x0F).pan(1, 0x10).pan(2, 3);
  ASSERT_EQ(Load(w.Bytes()), 0);
  EXPECT_EQ(FormatName(), "UltraTracker");
  EXPECT_EQ(LoaderVersion(), "ULT loader v0.4");
  EXPECT_EQ(Text(module.trackerName), "kuk");
  EXPECT_EQ(Text(module.title), "Ultra Tracker Tempo Test");
  EXPECT_EQ(Text(module.message), "first line\nsecond\n");
  EXPECT_EQ(module.initSpeed, 6);
  EXPECT_EQ(module.initTempo, 125);
  EXPECT_EQ(module.numChannels, 3);
  EXPECT_EQ(module.numPatterns, 2);
  EXPECT_EQ(module.numTracks, 6);
  EXPECT_EQ(module.numOrders, 3);
  EXPECT_EQ(module.numSamples, 2);
  EXPECT_EQ(module.numInstruments, 2);
  EXPECT_EQ(module.songFlags, 0u);
  EXPECT_EQ(module.chanPan[0], 0xF0);
  EXPECT_EQ(module.chanPan[1], 0x00);
  EXPECT_EQ(module.chanPan[2], 0x30);
  EXPECT_EQ(Text(module.instruments[1].name), "lead");
}

// The rate of 16000 is given for each version but arrives for '4' alone; the other accepted
// versions report 8363. The two sample bytes are compared as well, because a pan table or sample
// header read with the wrong size would shift the place where the data is looked for.
TEST_F(UltLoader, VersionsDecideThePanTableAndTheSampleRate) {
  struct Case {
    char version;
    int result;
    bool panTable;
    int32_t c4Speed;
  };
  const Case cases[] = {
      {'1', 0, false, 8363}, {'2', 0, false, 8363},           {'3', 0, true, 8363},
      {'4', 0, true, 16000}, {'5', QX_ERR_VERSION, false, 0}, {'0', QX_ERR_VERSION, false, 0},
  };
  for (const Case& c : cases) {
    UltWriter w;
    w.version(c.version).channels(2).pan(0, 5).pan(1, 6).sample({.c4Speed = 16000, .data = {7, 8}});
    ASSERT_EQ(Load(w.Bytes()), c.result) << c.version;
    if (c.result != 0) continue;
    // Without a pan table the channels keep the player's presets.
    EXPECT_EQ(module.chanPan[0], c.panTable ? 0x50 : 0) << c.version;
    EXPECT_EQ(module.chanPan[1], c.panTable ? 0x60 : 255) << c.version;
    EXPECT_EQ(module.samples[0].c4Speed, c.c4Speed) << c.version;
    EXPECT_EQ(SampleBytes(0), (std::vector<uint8_t>{7, 8})) << c.version;
  }
}

TEST_F(UltLoader, TracksAreStoredChannelByChannel) {
  UltWriter w;
  w.channels(4).patterns(2).orders({0, 1});
  // The writer takes channel, then pattern, while Row() takes pattern, channel, row. Note 37 comes
  // out as 60, an offset of 23, and instrument 2 as the zero-based 1.
  w.track(2, 1, UltWriter::Repeat(64, 37, 2));
  ASSERT_EQ(Load(w.Bytes()), 0);
  EXPECT_EQ(module.patternTracks[1 * 4 + 2], 5);  // channel 2 x 2 patterns + pattern 1
  // Channel 1 x 2 patterns + pattern 0.
  EXPECT_EQ(module.patternTracks[0 * 4 + 1], 2);
  EXPECT_EQ(Row(1, 2, 63), (std::vector<uint8_t>{CMD_INSTR, 1, CMD_NOTE, 60}));
  EXPECT_EQ(Row(0, 2, 0), std::vector<uint8_t>{});
}

TEST_F(UltLoader, RepeatedCellsFillTheirRows) {
  std::vector<uint8_t> packed = UltWriter::Repeat(10, 37, 2);
  // 10 + 1 + 53 rows make up the 64 of a track.
  for (const auto& cell : {UltWriter::Cell(1), UltWriter::Repeat(53, 0)})
    packed.insert(packed.end(), cell.begin(), cell.end());
  ASSERT_EQ(Load(UltWriter().track(0, 0, packed).Bytes()), 0);
  for (int r = 0; r < 10; ++r)
    EXPECT_EQ(Row(0, 0, r), (std::vector<uint8_t>{CMD_INSTR, 1, CMD_NOTE, 60})) << r;
  // Note 1 gives 24, and with instrument 0 no CMD_INSTR is written.
  EXPECT_EQ(Row(0, 0, 10), (std::vector<uint8_t>{CMD_NOTE, 24}));
  EXPECT_EQ(Row(0, 0, 11), std::vector<uint8_t>{});
}

TEST_F(UltLoader, ARepeatPastTheLastRowKeepsTheNextTrackInStep) {
  std::vector<uint8_t> packed = UltWriter::Repeat(60, 0);
  std::vector<uint8_t> tail = UltWriter::Repeat(10, 13, 1);  // rows 60..69
  packed.insert(packed.end(), tail.begin(), tail.end());
  ASSERT_EQ(Load(UltWriter()
                     .patterns(2)
                     .orders({0, 1})
                     .track(0, 0, packed)
                     .track(0, 1, UltWriter::Repeat(64, 25))
                     .Bytes()),
            0);
  // Four of the ten copies fit in rows 60 to 63 and the other six are dropped. If they were
  // carried into the next track, its first row would not hold note 25 as 48.
  EXPECT_EQ(Row(0, 0, 63), (std::vector<uint8_t>{CMD_INSTR, 0, CMD_NOTE, 36}));
  EXPECT_EQ(Row(1, 0, 0), (std::vector<uint8_t>{CMD_NOTE, 48}));
}

TEST_F(UltLoader, BothEffectColumnsAreWrittenFirstColumnFirst) {
  struct Case {
    std::vector<uint8_t> cell;
    std::vector<uint8_t> expected;
  };
  using W = UltWriter;
  // The third byte of a cell holds two commands. The high nibble goes with the fifth byte and is
  // written first, the low nibble goes with the fourth: 0x12, 0x04, 0x03 gives porta up 3, then
  // porta down 4. Volumes are divided by four (0x80 to 32, 0xFF to 63) and the pan value is
  // multiplied by 15 (15 to 225). Command 0 yields an arpeggio when its parameter is not zero.
  // Note 96 is the highest, 96 + 23 = 119.
  const Case cases[] = {
      {W::Cell(0, 0, 0xC0, 0x00, 0x80), {CMD_SET_VOL, 32}},
      {W::Cell(0, 0, 0x0C, 0xFF, 0x00), {CMD_SET_VOL, 63}},
      {W::Cell(0, 0, 0xB0, 0x00, 15), {CMD_SET_PAN, 225}},
      {W::Cell(0, 0, 0x12, 0x04, 0x03), {CMD_PORTA_UP, 3, CMD_PORTA_DOWN, 4}},
      {W::Cell(0, 0, 0xD0, 0x00, 0x16), {CMD_BREAK, 0x16}},  // two decimal digits already
      {W::Cell(0, 0, 0xF0, 0x00, 0x03), {CMD_SPEED_TEMPO, 3}},
      {W::Cell(0, 0, 0x00, 0x00, 0x00), {}},
      {W::Cell(0, 0, 0x00, 0x37, 0x00), {CMD_ARPEGGIO, 0x37}},
      {W::Cell(96, 1, 0xA0, 0, 0x0F), {CMD_INSTR, 0, CMD_NOTE, 119, CMD_VOL_SLIDE, 0x0F}},
      {W::Cell(97), {}},  // beyond the notes
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> packed = c.cell;
    // 63 empty rows complete the track, so the cell under test is row 0 of 64.
    std::vector<uint8_t> rest = UltWriter::Repeat(63, 0);
    packed.insert(packed.end(), rest.begin(), rest.end());
    ASSERT_EQ(Load(UltWriter().track(0, 0, packed).Bytes()), 0);
    EXPECT_EQ(Row(0, 0, 0), c.expected)
        << std::hex << int(c.cell[2]) << " " << int(c.cell[3]) << " " << int(c.cell[4]);
  }
}

TEST_F(UltLoader, SampleSizesAndLoops) {
  struct Case {
    UltSample sample;
    uint32_t length, loopStart, loopEnd;
    uint16_t flags;
  };
  // Sizes and loop points are stored in bytes, and flag 0x04 (16-bit) halves them: 1000 becomes
  // 500, and 10..90 becomes 5..45. The length is sizeEnd - sizeStart, but sizeStart does not move
  // the loop: 200..300 still loops at 10..90. Without flag 0x08 the points are kept and SMP_LOOP
  // stays clear.
  const Case cases[] = {
      {{.loopStart = 10, .loopEnd = 90, .sizeStart = 0, .sizeEnd = 1000, .flags = 0x0C},
       500,
       5,
       45,
       SMP_SIGNED | SMP_LOOP | SMP_16BIT},
      {{.loopStart = 10, .loopEnd = 90, .sizeStart = 200, .sizeEnd = 300, .flags = 0x08},
       100,
       10,
       90,
       SMP_SIGNED | SMP_LOOP},
      {{.loopStart = 10, .loopEnd = 90, .sizeStart = 0, .sizeEnd = 100}, 100, 10, 90, SMP_SIGNED},
      {{.loopStart = 10, .loopEnd = 900, .sizeStart = 0, .sizeEnd = 100, .flags = 0x08},
       100,
       10,
       100,
       SMP_SIGNED | SMP_LOOP},  // a loop end past the data is cut to it
      {{.loopStart = 100, .loopEnd = 900, .sizeStart = 0, .sizeEnd = 100, .flags = 0x08},
       100,
       0,
       0,
       SMP_SIGNED},  // a loop starting at the end is dropped, its points with it
      {{.sizeStart = 500, .sizeEnd = 100}, 0, 0, 0, SMP_SIGNED},  // an end before the start
  };
  for (const Case& c : cases) {
    UltSample s = c.sample;
    s.volume = 130;
    // The expected length counts sample values, so 16-bit data needs twice as many bytes: 500 x 2
    // = 1000.
    s.data.assign(c.length * ((s.flags & 0x04) ? 2 : 1), 0x55);
    ASSERT_EQ(Load(UltWriter().sample(s).Bytes()), 0);
    const MODSAMPLE& got = module.samples[0];
    SCOPED_TRACE(testing::Message() << "size " << s.sizeStart << ".." << s.sizeEnd);
    EXPECT_EQ(got.length, c.length);
    EXPECT_EQ(got.loopStart, c.loopStart);
    EXPECT_EQ(got.loopEnd, c.loopEnd);
    EXPECT_EQ(got.flags, c.flags);
    // 130 / 4, rounded down.
    EXPECT_EQ(got.defaultVol, 32);
    EXPECT_EQ(SampleBytes(0).size(), s.data.size());
  }
}

TEST_F(UltLoader, OrdersEndAtTheEndMarkOrAMissingPattern) {
  struct Case {
    std::vector<uint8_t> orders;
    uint16_t numOrders;
  };
  // Without an end mark all 256 entries of the table are used.
  const Case cases[] = {
      {{0, 1, 0xFF, 1}, 2},
      {{0, 1, 2, 1}, 2},  // pattern 2 is not in the file
      {std::vector<uint8_t>(256, 1), 256},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Load(UltWriter().patterns(2).orders(c.orders).Bytes()), 0);
    EXPECT_EQ(module.numOrders, c.numOrders);
  }
}

TEST_F(UltLoader, DamagedFilesFailWithTheirCode) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int result;
  };
  std::vector<uint8_t> whole = UltWriter().message({"x"}).sample({.data = {1, 2}}).Bytes();
  // The vector is taken by value, so whole stays intact for the next cut.
  auto cut = [](std::vector<uint8_t> b, size_t n) {
    b.resize(n);
    return b;
  };
  // Identification 15, title 32, line count 1 and one message line of 32 put the count at offset
  // 80. A file cut to 80 bytes ends just before it.
  const size_t samples = 15 + 32 + 1 + 32;  // the sample count byte
  // Cutting four bytes removes the two sample bytes at the end and two bytes of the track data
  // before them.
  const Case cases[] = {
      {"identification cut", cut(whole, 20), QX_ERR_CORRUPT},
      {"sample count cut", cut(whole, samples), QX_ERR_CORRUPT},
      {"sample header cut", cut(whole, samples + 40), QX_ERR_CORRUPT},
      {"track cut", cut(whole, whole.size() - 4), QX_ERR_CORRUPT},
      {"65 channels", UltWriter().channels(65).Bytes(), QX_ERR_CORRUPT},
      {"64 channels", UltWriter().channels(64).Bytes(), 0},
      {"sample data cut", cut(whole, whole.size() - 1), 0},  // the sample is cut instead
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Load(c.file), c.result) << c.what;
  }
}

TEST_F(UltLoader, CorpusFilesLoadWithTheirHeaderCounts) {
  SKIP_WITHOUT_CORPUS();
  for (const std::string& path : CorpusFiles("good", "ult")) {
    std::vector<uint8_t> file = ReadWholeFile(path);
    ASSERT_EQ(Load(file), 0) << path;
    EXPECT_EQ(FormatName(), "UltraTracker") << path;
    // Byte 47 counts the message lines of 32 bytes; the sample count follows them.
    size_t at = 48 + 32 * size_t{file[47]};
    size_t samples = file[at];
    EXPECT_EQ(module.numSamples, samples) << path;
    // A sample header is two bytes longer from version '4' on. With the wrong size the order table
    // and the two counts behind it would be read from the wrong place.
    at += 1 + samples * (file[14] >= '4' ? 66 : 64);
    size_t orders = 0;
    while (orders < 256 && file[at + orders] != 0xFF) ++orders;
    EXPECT_EQ(module.numOrders, orders) << path;
    // Channel and pattern counts are stored less one, right behind the 256 order bytes.
    EXPECT_EQ(module.numChannels, file[at + 256] + 1) << path;
    EXPECT_EQ(module.numPatterns, file[at + 257] + 1) << path;
  }
}

}  // namespace
