// The S3M loader, with modules built by S3mWriter and the corpus.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "loaders/loader_table.h"
#include "support/corpus.h"
#include "support/loader_fixture.h"
#include "support/recording_device.h"
#include "support/s3m_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs each module through the shared fixture's Load and then looks at the resulting module, at
// the translated rows and at what reached the recording device.
class S3mLoad : public LoaderFixture {
 protected:
  // Row gives the translated commands of one cell, so a channel counts as empty when none of its
  // first rows holds a command. Stored cells that the loader dropped count as empty as well.
  bool ChannelIsEmpty(int p, int c, int rows) const {
    for (int r = 0; r < rows; ++r)
      if (!Row(p, c, r).empty()) return false;
    return true;
  }
};

TEST_F(S3mLoad, HeaderGivesCountsNamesAndRules) {
  Bytes file = S3mWriter()
                   .title("Song")
                   .version(0x1320)
                   .speed(5)
                   .tempo(140)
                   .channels(4)
                   .orders({0, 1})
                   .instrument({.name = "Lead", .data = Bytes(8, 0x80)})
                   .pattern(1)
                   .bytes();
  ASSERT_EQ(Load(file), 0);
  EXPECT_EQ(FormatName(), "Scream tracker 3.x");
  EXPECT_EQ(LoaderVersion(), "S3M loader v0.4");
  EXPECT_STREQ(module.title, "Song");
  EXPECT_STREQ(module.trackerName, "ScreamTracker v3.20");
  EXPECT_EQ(module.initSpeed, 5);
  EXPECT_EQ(module.initTempo, 140);
  EXPECT_EQ(module.numChannels, 4);
  // Writing pattern 1 makes the count 2, since pattern 0 exists along with it. Two patterns of 4
  // channels give the 8 tracks below.
  EXPECT_EQ(module.numPatterns, 2);
  EXPECT_EQ(module.numTracks, 8);
  EXPECT_EQ(module.numInstruments, 1);
  EXPECT_EQ(module.numSamples, 1);
  EXPECT_EQ(module.songFlags, SONG_S3M_RULES);
  EXPECT_STREQ(module.instruments[0].name, "Lead");
  // The stored name goes to the instrument alone; the sample's name stays null.
  EXPECT_EQ(module.samples[0].name, nullptr);
  EXPECT_EQ(module.patternRows[1], 64);
  EXPECT_TRUE(ChannelIsEmpty(1, 3, 64));
}

// Neither marker ends the song: the 3 behind 0xFF is still played. Six stored entries leave four.
TEST_F(S3mLoad, OrderMarkersAreDroppedWhereverTheyStand) {
  S3mWriter w;
  w.orders({0, 1, 0xFE, 2, 0xFF, 3}).pattern(3);
  ASSERT_EQ(Load(w.bytes()), 0);
  ASSERT_EQ(module.numOrders, 4);
  EXPECT_EQ(Bytes(module.orders, module.orders + 4), (Bytes{0, 1, 2, 3}));
  EXPECT_EQ(module.numPatterns, 4);
}

TEST_F(S3mLoad, AnOrderNamingAMissingPatternGetsAnAddedEmptyPattern) {
  S3mWriter w;
  // Patterns 0 to 3 exist, so order 7 names none. It is redirected to a new pattern 4, while order
  // 3, the last real one, keeps its number. The added pattern raises the tracks to 5 * 2 = 10.
  w.channels(2).orders({0, 7, 3}).pattern(3).cell(0, 0, {.note = 0x40, .instrument = 1});
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(Bytes(module.orders, module.orders + 3), (Bytes{0, 4, 3}));
  EXPECT_EQ(module.numPatterns, 5);
  EXPECT_EQ(module.numTracks, 10);
  EXPECT_EQ(module.patternRows[4], 64);
  EXPECT_TRUE(ChannelIsEmpty(4, 0, 64));
  EXPECT_TRUE(ChannelIsEmpty(4, 1, 64));
  // The stored cell must stay in pattern 3, which shows that adding a pattern does not disturb the
  // existing ones.
  EXPECT_FALSE(Row(3, 0, 0).empty());
}

TEST_F(S3mLoad, DisabledChannelsStaySilentAndSettingsGivePanning) {
  S3mWriter w;
  // Settings 0 and 1 pan left to 0x30, 9 pans right to 0xC0, and 0xFF disables the channel.
  w.channelSettings({0, 1, 0xFF, 9})
      .pattern(0)
      .cell(0, 2, {.note = 0x40, .instrument = 1})  // in a disabled channel: read and dropped
      .cell(0, 3, {.note = 0x41, .instrument = 1});
  ASSERT_EQ(Load(w.bytes()), 0);
  // The disabled channel still counts, because channel 3 behind it is in use and must keep its
  // index.
  EXPECT_EQ(module.numChannels, 4);
  EXPECT_EQ(module.chanPan[0], 0x30);
  EXPECT_EQ(module.chanPan[1], 0x30);
  EXPECT_EQ(module.chanPan[2], 255);  // the player's preset
  EXPECT_EQ(module.chanPan[3], 0xC0);
  EXPECT_TRUE(ChannelIsEmpty(0, 2, 64));
  // Note 0x41 is octave 4, semitone 1, so 4 * 12 + 1 = 49. Instrument 1 becomes index 0.
  EXPECT_EQ(Row(0, 3, 0), (Bytes{CMD_INSTR, 0, CMD_NOTE, 49}));
}

TEST_F(S3mLoad, PanTableOverridesChannelsWhoseByteHasBit0x20) {
  std::array<uint8_t, 32> pans{};
  pans[0] = 0x2A;
  pans[1] = 0x0A;  // without 0x20: the default stays
  S3mWriter w;
  w.channels(2).panTable(pans);
  ASSERT_EQ(Load(w.bytes()), 0);
  // The low four bits are the position: 0x2A gives 10, and 10 * 16 = 0xA0.
  EXPECT_EQ(module.chanPan[0], 0xA0);
  EXPECT_EQ(module.chanPan[1], 0xC0);
}

TEST_F(S3mLoad, SamplesTakeTheirHeaderAndDataFromTheirPointers) {
  // Four little-endian words: 0x8000, 0x7FFF, 0x1234 and 0.
  Bytes pcm16 = {0x00, 0x80, 0xFF, 0x7F, 0x34, 0x12, 0x00, 0x00};
  S3mWriter w;
  w.signedSamples(true)
      .instrument({.name = "A",
                   .data = {1, 2, 3, 4, 5},
                   .loopBegin = 1,
                   .loopEnd = 4,
                   .volume = 40,
                   .flags = 1,
                   .middleC = 16726})
      .instrument({.name = "Adlib", .data = {9, 9}, .tag = "SCRI"})
      .instrument({.data = pcm16, .flags = 4});
  ASSERT_EQ(Load(w.bytes()), 0);
  const MODSAMPLE& a = module.samples[0];
  EXPECT_EQ(a.length, 5u);
  EXPECT_EQ(a.loopStart, 1u);
  EXPECT_EQ(a.loopEnd, 4u);
  EXPECT_EQ(a.defaultVol, 40);
  EXPECT_EQ(a.c4Speed, 16726);
  EXPECT_EQ(a.flags, SMP_LOOP | SMP_SIGNED);
  // The file stores sample positions in units of 16 bytes, so an offset that is not a multiple of
  // 16 would mean a misread pointer.
  EXPECT_EQ(a.fileOffset % 16, 0u);
  EXPECT_EQ(module.samples[1].length, 0u);  // not "SCRS": no data, never uploaded
  EXPECT_EQ(module.samples[1].handle, -1);
  // Lengths count frames, not bytes: the 8 bytes of 16-bit data make 4.
  EXPECT_EQ(module.samples[2].length, 4u);
  EXPECT_EQ(module.samples[2].flags, SMP_16BIT | SMP_SIGNED);
  ASSERT_EQ(device.samples.size(), 3u);  // handle 0 unused, then samples 0 and 2
  EXPECT_EQ(device.samples[1].bytes, (Bytes{1, 2, 3, 4, 5}));
  // The device recorded plain bytes. Viewing them as words gives the expected values on a
  // little-endian host.
  const auto* words = reinterpret_cast<const uint16_t*>(device.samples[2].bytes.data());
  EXPECT_EQ(words[0], 0x8000);
  EXPECT_EQ(words[2], 0x1234);
}

TEST_F(S3mLoad, UnsignedSamplesAndLoopsPastTheEnd) {
  S3mWriter w;
  // Both the loop end of 90 and the volume of 99 are out of range on purpose, and the load has to
  // bring them down to 4 and 64 instead of failing.
  w.instrument({.data = {1, 2, 3, 4}, .loopBegin = 2, .loopEnd = 90, .volume = 99, .flags = 1});
  ASSERT_EQ(Load(w.bytes()), 0);
  const MODSAMPLE& s = module.samples[0];
  EXPECT_EQ(s.flags & SMP_SIGNED, 0);
  EXPECT_EQ(s.loopEnd, 4u);     // kept inside the sample
  EXPECT_EQ(s.defaultVol, 64);  // the model's range
}

using S3mRowCase = RowCase<S3mCellSpec>;

// Joins the S3M fixture with a row case as parameter, so each case below runs as a test of its own
// with a fresh module.
class S3mRows : public S3mLoad, public ::testing::WithParamInterface<S3mRowCase> {};

TEST_P(S3mRows, CellTranslatesToCommands) {
  S3mWriter w;
  // Row 5 rather than row 0, so the loader also has to count the rows before it correctly.
  w.pattern(0).cell(5, 0, GetParam().cell);
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(Row(0, 0, 5), GetParam().expected);
}

// A note byte holds the octave in its high and the semitone in its low four bits: 0x40 gives 4 *
// 12 + 0 = 48. A semitone above 11 runs on into the next octave, so 0x3C gives 3 * 12 + 12 = 48
// too, while 0xAC gives 132 and is dropped. Instruments count from 1 in the file and from 0 in the
// model. Most S subcommands keep their number, but S1, S2, S3, S4 and SB are renumbered to 3, 5,
// 4, 7 and 6. An empty list means that the cell must write nothing at all.
INSTANTIATE_TEST_SUITE_P(
    Cells, S3mRows,
    ::testing::Values(
        S3mRowCase{
            "note and instrument", {.note = 0x40, .instrument = 3}, {CMD_INSTR, 2, CMD_NOTE, 48}},
        S3mRowCase{"semitone above 11", {.note = 0x3C, .instrument = 0}, {CMD_NOTE, 48}},
        S3mRowCase{"note past the range", {.note = 0xAC, .instrument = 0}, {}},
        S3mRowCase{"note cut", {.note = 0xFE, .instrument = 0}, {CMD_NOTE_CUT}},
        S3mRowCase{"volume 0", {.volume = 0}, {CMD_SET_VOL, 0}},
        S3mRowCase{"speed 0", {.command = 1, .info = 0}, {CMD_SPEED, 0}},
        S3mRowCase{"jump", {.command = 2, .info = 3}, {CMD_JUMP, 3}},
        S3mRowCase{"break as stored", {.command = 3, .info = 0x16}, {CMD_BREAK, 0x16}},
        S3mRowCase{"volume slide 0", {.command = 4, .info = 0}, {CMD_VOL_SLIDE_FINE, 0}},
        S3mRowCase{"slide down", {.command = 5, .info = 0xF2}, {CMD_PORTA_DOWN_FINE, 0xF2}},
        S3mRowCase{"slide up", {.command = 6, .info = 0xE1}, {CMD_PORTA_UP_FINE, 0xE1}},
        S3mRowCase{"tone portamento", {.command = 7, .info = 0x20}, {CMD_TONE_PORTA, 0x20}},
        S3mRowCase{"vibrato", {.command = 8, .info = 0x44}, {CMD_VIBRATO, 0x44}},
        S3mRowCase{"tremor", {.command = 9, .info = 0x21}, {CMD_TREMOR, 0x21}},
        S3mRowCase{"arpeggio 0 writes nothing", {.command = 10, .info = 0}, {}},
        S3mRowCase{"arpeggio", {.command = 10, .info = 0x37}, {CMD_ARPEGGIO, 0x37}},
        S3mRowCase{
            "vibrato + slide", {.command = 11, .info = 5}, {CMD_VIBRATO, 0, CMD_VOL_SLIDE_FINE, 5}},
        S3mRowCase{"porta + slide",
                   {.command = 12, .info = 0x50},
                   {CMD_TONE_PORTA, 0, CMD_VOL_SLIDE_FINE, 0x50}},
        S3mRowCase{"offset 0", {.command = 15, .info = 0}, {CMD_OFFSET, 0}},
        S3mRowCase{"retrigger", {.command = 17, .info = 0x83}, {CMD_RETRIG, 0x83}},
        S3mRowCase{"tremolo", {.command = 18, .info = 0x11}, {CMD_TREMOLO, 0x11}},
        S3mRowCase{"S0y", {.command = 19, .info = 0x01}, {CMD_EXTENDED, 0x01}},
        S3mRowCase{"S1y glissando", {.command = 19, .info = 0x11}, {CMD_EXTENDED, 0x31}},
        S3mRowCase{"S2y finetune", {.command = 19, .info = 0x22}, {CMD_EXTENDED, 0x52}},
        S3mRowCase{"S3y vibrato wave", {.command = 19, .info = 0x32}, {CMD_EXTENDED, 0x42}},
        S3mRowCase{"S4y tremolo wave", {.command = 19, .info = 0x41}, {CMD_EXTENDED, 0x71}},
        S3mRowCase{"S8y panning", {.command = 19, .info = 0x8F}, {CMD_EXTENDED, 0x8F}},
        S3mRowCase{"SBy loop", {.command = 19, .info = 0xB2}, {CMD_EXTENDED, 0x62}},
        S3mRowCase{"SCy cut", {.command = 19, .info = 0xC3}, {CMD_EXTENDED, 0xC3}},
        S3mRowCase{"SDy delay", {.command = 19, .info = 0xD1}, {CMD_EXTENDED, 0xD1}},
        S3mRowCase{"SEy pattern delay", {.command = 19, .info = 0xE2}, {CMD_EXTENDED, 0xE2}},
        S3mRowCase{"SAy dropped", {.command = 19, .info = 0xA1}, {}},
        S3mRowCase{"tempo 0x20 dropped", {.command = 20, .info = 0x20}, {}},
        S3mRowCase{"tempo", {.command = 20, .info = 0x21}, {CMD_TEMPO, 0x21}},
        S3mRowCase{"panning", {.command = 24, .info = 0x40}, {CMD_SET_PAN, 0x40}},
        S3mRowCase{"M dropped", {.command = 13, .info = 0x40}, {}},
        S3mRowCase{"V dropped", {.command = 22, .info = 0x40}, {}},
        S3mRowCase{"Z dropped", {.command = 26, .info = 0x40}, {}},
        S3mRowCase{"all fields in order",
                   {.note = 0x51, .instrument = 2, .volume = 30, .command = 8, .info = 0x12},
                   {CMD_INSTR, 1, CMD_NOTE, 61, CMD_SET_VOL, 30, CMD_VIBRATO, 0x12}}),
    NameAfterWhat());

TEST_F(S3mLoad, EmptyPatternAndRowsPastTheEndReadAsEmpty) {
  S3mWriter w;
  // The cell sits in row 63, the last one, so a decoder that stops a row early would lose it.
  w.orders({0, 1}).emptyPattern(0).pattern(1).cell(63, 0, {.command = 1, .info = 3});
  Bytes file = w.bytes();
  ASSERT_EQ(Load(file), 0);
  EXPECT_TRUE(ChannelIsEmpty(0, 0, 64));
  EXPECT_EQ(Row(1, 0, 63), (Bytes{CMD_SPEED, 3}));
}

TEST_F(S3mLoad, DamagedFilesFailWith8) {
  Bytes good = S3mWriter().instrument({.data = {1, 2}}).bytes();
  // The order list starts at byte 96, so 60 bytes do not even hold the fixed part of the header.
  Bytes header(good.begin(), good.begin() + 60);  // cut inside the header
  EXPECT_EQ(Load(header), QX_ERR_CORRUPT);
  // With both entries dropped as markers no order is left, which counts as damage.
  Bytes noOrders = S3mWriter().orders({0xFF, 0xFE}).bytes();
  EXPECT_EQ(Load(noOrders), QX_ERR_CORRUPT);
  // Each case damages its own copy of the good file, so one fault cannot hide another.
  Bytes pointers = good;
  pointers[34] = 0xFF;  // 255 instruments: the pointer table runs past the end
  EXPECT_EQ(Load(pointers), QX_ERR_CORRUPT);
  Bytes instrument = good;
  // The two bytes form the little-endian pointer 0x7FFF; in units of 16 bytes that is offset
  // 524272.
  instrument[96 + 1] = 0xFF;  // instrument header far past the end
  instrument[96 + 2] = 0x7F;
  EXPECT_EQ(Load(instrument), QX_ERR_CORRUPT);
}

TEST_F(S3mLoad, TempoZeroBecomesTheDefault) {
  ASSERT_EQ(Load(S3mWriter().tempo(0).bytes()), 0);
  // A stored tempo of 0 does not fail the load; the module gets 125 instead.
  EXPECT_EQ(module.initTempo, 125);
}

TEST_F(S3mLoad, GoodCorpusLoadsWithTheHeadersCounts) {
  SKIP_WITHOUT_CORPUS();
  auto files = CorpusFiles("good", "s3m");
  // Without this check an empty folder would pass, since the loop would never run.
  ASSERT_FALSE(files.empty());
  for (const auto& path : files) {
    SCOPED_TRACE(path);
    Bytes file = ReadWholeFile(path);
    // Reads a little-endian word straight from the file, without a bounds check. It is called only
    // after Load has succeeded, when the header is known to be there.
    auto u16 = [&](size_t at) { return file[at] | file[at + 1] << 8; };
    ASSERT_EQ(Load(file), 0);
    EXPECT_EQ(module.numSamples, u16(34));
    EXPECT_GE(module.numPatterns, u16(36));
    // At most one pattern is added, however many orders name a missing one, since they can share
    // it.
    EXPECT_LE(module.numPatterns, u16(36) + 1);
    int kept = 0;
    // Counts the stored entries that are not markers, which is what the loader has to keep.
    for (int i = 0; i < u16(32); ++i) kept += file[96 + i] < 0xFE;
    EXPECT_EQ(module.numOrders, kept);
    EXPECT_GT(module.numChannels, 0);
  }
}

TEST_F(S3mLoad, BadCorpusLoadsOrFailsWithACode) {
  SKIP_WITHOUT_CORPUS();
  for (const auto& path : CorpusFiles("bad", "s3m")) {
    SCOPED_TRACE(path);
    int result = Load(ReadWholeFile(path));
    // Damage may be tolerated or refused, but a refusal has to use one of these two codes. The
    // value is printed because the condition alone would not show it.
    EXPECT_TRUE(result == 0 || result == QX_ERR_CORRUPT || result == QX_ERR_NO_MEMORY) << result;
  }
}

}  // namespace
