// The XM loader, with modules built by XmWriter and the corpus.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "loaders/loader_table.h"
#include "support/corpus.h"
#include "support/loader_fixture.h"
#include "support/recording_device.h"
#include "support/xm_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs the XM loader over modules built by XmWriter and over real files, and compares the
// resulting module, the rows and the sample bytes that reached the recording device. The usual
// path is writer, bytes(), Load(), then assertions on the fixture, whose contents belong to the
// latest load. Cell translation is split off into a parameterized fixture so that each cell is a
// test of its own. One test turns a whole load into a comparable value, which lets the older file
// layouts be held against the current one.
class XmLoad : public LoaderFixture {};

// The size is in bytes, not in sample values: Sample(1000, 0x12) is 16-bit and loads with a length
// of 500. The type byte carries loop and width bits, and its default of 0 means 8-bit without a
// loop.
XmSampleSpec Sample(size_t bytes, uint8_t type = 0) {
  XmSampleSpec s;
  s.data.assign(bytes, 1);
  s.type = type;
  return s;
}

TEST_F(XmLoad, HeaderGivesCountsNamesAndRules) {
  XmWriter w;
  w.title("Tune").version(0x0104).channels(3).orders({0, 1, 0}).restart(2).speed(4).bpm(140);
  w.pattern(64).pattern(32);
  w.instrument({.name = "Piano", .samples = {Sample(4)}});
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(FormatName(), "FastTracker 2.x");
  EXPECT_EQ(LoaderVersion(), "XM loader v0.4");
  // The name is made from the version word, high byte before the point: 0x0104 gives v1.04.
  EXPECT_STREQ(module.trackerName, "FastTracker v1.04");
  EXPECT_STREQ(module.title, "Tune");
  EXPECT_EQ(module.numChannels, 3);
  EXPECT_EQ(module.numOrders, 3);
  // Restart position 2 is the last of the three orders and is kept as it is.
  EXPECT_EQ(module.restartOrder, 2);
  EXPECT_EQ(module.numPatterns, 2);
  EXPECT_EQ(module.numTracks, 6);
  EXPECT_EQ(module.patternRows[1], 32);
  EXPECT_EQ(module.initSpeed, 4);
  EXPECT_EQ(module.initTempo, 140);
  EXPECT_EQ(module.songFlags, SONG_XM_RULES | SONG_LINEAR_SLIDES);
  EXPECT_STREQ(module.instruments[0].name, "Piano");
  EXPECT_EQ(module.instruments[0].flags, INS_XM);

  // The same writer is changed and loaded again, so the other settings still hold. Clearing the
  // linear flag swaps SONG_LINEAR_SLIDES for SONG_PERIOD_TABLES.
  ASSERT_EQ(Load(w.linear(false).restart(3).bytes()), 0);
  EXPECT_EQ(module.songFlags, SONG_XM_RULES | SONG_PERIOD_TABLES);
  EXPECT_EQ(module.restartOrder, 0);  // beyond the song: from the start
}

TEST_F(XmLoad, AMissingPatternIsAddedAsRowsOfKeyOff) {
  XmWriter w;
  // Order 2 names a pattern that the file does not store. The loader keeps the order and supplies
  // 64 rows for it, each row checked holding a key off in channel 0, while the stored patterns
  // stay as they were.
  w.orders({0, 1, 2}).pattern(64).pattern(64);
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(module.numPatterns, 3);
  EXPECT_EQ(module.orders[2], 2);
  EXPECT_EQ(module.patternRows[2], 64);
  for (int r : {0, 63}) EXPECT_EQ(Row(2, 0, r), (Bytes{CMD_KEY_OFF}));
  EXPECT_TRUE(Row(1, 0, 0).empty());
}

TEST_F(XmLoad, PatternsKeepTheirRowsAndEmptyOnesHaveNoCells) {
  XmWriter w;
  // The empty pattern has rows but no cell data. The cell in the last row and last channel of the
  // next pattern shows that the loader did not take that pattern's bytes for the empty one.
  w.channels(2).orders({0, 1}).emptyPattern(32).pattern(16).cell(15, 1, {.note = 1});
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(module.patternRows[0], 32);
  EXPECT_EQ(module.patternRows[1], 16);
  for (int r = 0; r < 32; ++r) EXPECT_TRUE(Row(0, 0, r).empty());
  // Notes count from 1 in the file and from 0 in the module.
  EXPECT_EQ(Row(1, 1, 15), (Bytes{CMD_NOTE, 0}));
}

TEST_F(XmLoad, PackedAndUnpackedCellsReadAlike) {
  XmCellSpec full{.note = 49, .instrument = 2, .volume = 0x30, .effect = 1, .parameter = 5};
  // Instrument 2 and note 49 become zero-based, and volume 0x30 loses its base of 0x10.
  Bytes expected = {CMD_INSTR, 1, CMD_NOTE, 48, CMD_SET_VOL, 0x20, CMD_PORTA_UP, 5};
  for (bool unpacked : {false, true}) {
    XmWriter w;
    // Note 97 is the key off and yields no CMD_NOTE.
    w.channels(2).pattern(4).cell(2, 1, full).cell(3, 0, {.note = 97});
    if (unpacked) w.unpacked();
    ASSERT_EQ(Load(w.bytes()), 0);
    EXPECT_EQ(Row(0, 1, 2), expected);
    EXPECT_EQ(Row(0, 0, 3), (Bytes{CMD_KEY_OFF}));
    EXPECT_TRUE(Row(0, 0, 2).empty());
  }
}

using XmRowCase = RowCase<XmCellSpec>;

// Adds the cell table to the XmLoad fixture. googletest makes a new fixture object for each value,
// so cases share no module state.
class XmRows : public XmLoad, public ::testing::WithParamInterface<XmRowCase> {};

TEST_P(XmRows, CellTranslatesToCommands) {
  XmWriter w;
  // Row 5 lies behind empty rows, so the loader has to step over those before it reaches the cell.
  w.pattern(8).cell(5, 0, GetParam().cell);
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(Row(0, 0, 5), GetParam().expected);
}

// Volumes 0x10 to 0x50 set 0 to 64; above that the high nibble picks a command and the low one is
// its amount. Amounts for sliding up or right move to the high nibble: 0x74 gives 0x40, while 0x63
// gives 3. Slides by 0 in this column are dropped, but effect 0xA keeps its 0. Fine slides turn
// into extended commands, 0x82 into 0xB2. Global volume is limited to 64 and doubled, so 0x50
// gives 128 and 0x20 gives 64. The last case fixes the output order: instrument, note, volume
// column, effect.
INSTANTIATE_TEST_SUITE_P(
    Cells, XmRows,
    ::testing::Values(
        XmRowCase{"highest note", {.note = 96}, {CMD_NOTE, 95}},
        XmRowCase{"note past the range", {.note = 130}, {}},
        XmRowCase{"volume 0x10", {.volume = 0x10}, {CMD_SET_VOL, 0}},
        XmRowCase{"volume 0x50", {.volume = 0x50}, {CMD_SET_VOL, 64}},
        XmRowCase{"volume 0x51", {.volume = 0x51}, {}},
        XmRowCase{"volume 0x0F", {.volume = 0x0F}, {}},
        XmRowCase{"slide down 0", {.volume = 0x60}, {}},
        XmRowCase{"slide down", {.volume = 0x63}, {CMD_VOL_SLIDE_MEM, 3}},
        XmRowCase{"slide up", {.volume = 0x74}, {CMD_VOL_SLIDE_MEM, 0x40}},
        XmRowCase{"fine down", {.volume = 0x82}, {CMD_EXTENDED, 0xB2}},
        XmRowCase{"fine up", {.volume = 0x93}, {CMD_EXTENDED, 0xA3}},
        XmRowCase{"vibrato speed", {.volume = 0xA5}, {CMD_VIBRATO, 0x50}},
        XmRowCase{"vibrato depth", {.volume = 0xB6}, {CMD_VIBRATO, 6}},
        XmRowCase{"panning", {.volume = 0xC8}, {CMD_SET_PAN, 0x80}},
        XmRowCase{"pan slide left", {.volume = 0xD2}, {CMD_PAN_SLIDE, 2}},
        XmRowCase{"pan slide right 0", {.volume = 0xE0}, {}},
        XmRowCase{"pan slide right", {.volume = 0xE2}, {CMD_PAN_SLIDE, 0x20}},
        XmRowCase{"tone portamento", {.volume = 0xF3}, {CMD_TONE_PORTA, 0x30}},
        XmRowCase{"arpeggio", {.effect = 0, .parameter = 0x37}, {CMD_ARPEGGIO, 0x37}},
        XmRowCase{"jump", {.effect = 0xB, .parameter = 2}, {CMD_JUMP, 2}},
        XmRowCase{"break", {.effect = 0xD, .parameter = 0x16}, {CMD_BREAK, 0x16}},
        XmRowCase{"extended", {.effect = 0xE, .parameter = 0x62}, {CMD_EXTENDED, 0x62}},
        XmRowCase{"speed or tempo", {.effect = 0xF, .parameter = 0x7D}, {CMD_SPEED_TEMPO, 0x7D}},
        XmRowCase{"volume slide memory", {.effect = 0xA, .parameter = 0}, {CMD_VOL_SLIDE_MEM, 0}},
        XmRowCase{"volume slide", {.effect = 0xA, .parameter = 0x0F}, {CMD_VOL_SLIDE_MEM, 0x0F}},
        XmRowCase{"global volume", {.effect = 0x10, .parameter = 0x50}, {CMD_SET_GVOL, 128}},
        XmRowCase{"global volume 32", {.effect = 0x10, .parameter = 0x20}, {CMD_SET_GVOL, 64}},
        XmRowCase{"global slide", {.effect = 0x11, .parameter = 0x10}, {CMD_GVOL_SLIDE, 0x10}},
        XmRowCase{"key off", {.effect = 0x14, .parameter = 3}, {CMD_KEY_OFF}},
        XmRowCase{"pan slide", {.effect = 0x19, .parameter = 0x0F}, {CMD_PAN_SLIDE, 0x0F}},
        XmRowCase{"retrigger", {.effect = 0x1B, .parameter = 0x32}, {CMD_RETRIG, 0x32}},
        XmRowCase{"tremor", {.effect = 0x1D, .parameter = 0x21}, {CMD_TREMOR, 0x21}},
        XmRowCase{"extra fine up", {.effect = 0x21, .parameter = 0x12}, {CMD_XFINE_PORTA_UP, 2}},
        XmRowCase{
            "extra fine down", {.effect = 0x21, .parameter = 0x23}, {CMD_XFINE_PORTA_DOWN, 3}},
        XmRowCase{"extra fine other", {.effect = 0x21, .parameter = 0x33}, {}},
        XmRowCase{"envelope position dropped", {.effect = 0x15, .parameter = 3}, {}},
        XmRowCase{"beyond the table", {.effect = 0x40, .parameter = 3}, {}},
        XmRowCase{"order of fields",
                  {.note = 13, .instrument = 1, .volume = 0x40, .effect = 0xC, .parameter = 9},
                  {CMD_INSTR, 0, CMD_NOTE, 12, CMD_SET_VOL, 0x30, CMD_SET_VOL, 9}}),
    NameAfterWhat());

TEST_F(XmLoad, SamplesAreNumberedAcrossInstrumentsWithTheirData) {
  // Sample a carries values that need changing: volume 70 is cut to 64, finetune -16 is stored as
  // 128 - 16 = 112, and loop start 1 with length 2 ends at 3.
  XmSampleSpec a = Sample(4);
  a.data = {1, 2, 3, 4};
  a.name = "a";
  a.volume = 70;
  a.finetune = -16;
  a.panning = 40;
  a.relativeNote = -12;
  a.type = 1;
  a.loopStart = 1;
  a.loopLength = 2;
  // Byte counts are halved for 16-bit data: length 1000 becomes 500 and start 100 becomes 50. The
  // loop end is (100 + 400) / 2 = 250.
  XmSampleSpec b = Sample(1000, 0x12);  // 16-bit ping-pong
  b.loopStart = 100;
  b.loopLength = 400;
  XmSampleSpec c = Sample(2);
  c.data = {7, 8};
  XmInstrumentSpec first{.samples = {a, b, Sample(0)},
                         .vibratoType = 1,
                         .vibratoSweep = 3,
                         .vibratoDepth = 4,
                         .vibratoRate = 5};
  // Key 60 plays b, the other keys stay with a. This makes the relative note of a visible at key
  // 10 and absent at key 60.
  first.map[60] = 1;
  XmInstrumentSpec second{.samples = {c}};
  XmWriter w;
  w.pattern(64).instrument(first).instrument(second);
  ASSERT_EQ(Load(w.bytes()), 0);
  // The empty third sample is counted too, which gives c the module index 3.
  ASSERT_EQ(module.numSamples, 4);
  const MODSAMPLE& s0 = module.samples[0];
  EXPECT_STREQ(s0.name, "a");
  EXPECT_EQ(s0.length, 4u);
  EXPECT_EQ(s0.loopStart, 1u);
  EXPECT_EQ(s0.loopEnd, 3u);
  EXPECT_EQ(s0.defaultVol, 64);
  EXPECT_EQ(s0.c4Speed, 112);
  EXPECT_EQ(s0.defaultPan, 40);
  EXPECT_EQ(s0.flags, SMP_PAN | SMP_DELTA | SMP_SIGNED | SMP_LOOP);
  EXPECT_EQ(s0.autoVib.speed, 5);
  EXPECT_EQ(s0.autoVib.depth, 4);
  EXPECT_EQ(s0.autoVib.sweep, 3);
  EXPECT_EQ(s0.autoVib.oscFlags, 2 | 0x10 | 0x40);  // XM square is the oscillator's 2
  const MODSAMPLE& s1 = module.samples[1];
  EXPECT_EQ(s1.length, 500u);
  EXPECT_EQ(s1.loopStart, 50u);
  EXPECT_EQ(s1.loopEnd, 250u);
  EXPECT_EQ(s1.flags, SMP_PAN | SMP_DELTA | SMP_SIGNED | SMP_LOOP | SMP_PINGPONG | SMP_16BIT);
  EXPECT_EQ(module.samples[2].length, 0u);
  // Instrument 2's map entry 0 names its own first sample, the fourth of the module.
  EXPECT_EQ(module.instruments[1].noteSample[0], 3);
  // The key map covers 96 keys, 0 to 95; key 96 has no sample.
  EXPECT_EQ(module.instruments[1].noteSample[96], 0xFF);
  EXPECT_EQ(module.instruments[0].noteSample[60], 1);
  EXPECT_EQ(module.instruments[0].noteSample[10], 0);
  // 10 - 12 = -2, stored as 254 in an unsigned byte.
  EXPECT_EQ(module.instruments[0].noteMap[10],
            static_cast<uint8_t>(10 - 12));  // relative note folded in (wraps)
  EXPECT_EQ(module.instruments[0].noteMap[60], 60);
  // a, b and c are found at entries 1 to 3. The empty sample has no entry between b and c, so
  // device entries and module sample numbers differ.
  ASSERT_EQ(device.samples.size(), 4u);
  EXPECT_EQ(device.samples[1].bytes, (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(device.samples[2].bytes.size(), 1000u);
  EXPECT_EQ(device.samples[3].bytes, (Bytes{7, 8}));
}

TEST_F(XmLoad, InstrumentHeadersSpanTheirDeclaredSize) {
  // Size 29: the header ends after the sample count; its declared samples are not read.
  XmInstrumentSpec shortOne{.name = "short", .size = 29, .sampleCount = 3};
  // A full-size header without samples: the next instrument starts 263 bytes on.
  XmInstrumentSpec noSamples{.name = "empty", .size = 263};
  // A wrong step over either header before it would garble this instrument's name.
  XmInstrumentSpec last{.name = "last", .samples = {Sample(2)}};
  XmWriter w;
  w.pattern(64).instrument(shortOne).instrument(noSamples).instrument(last);
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_STREQ(module.instruments[0].name, "short");
  EXPECT_EQ(module.instruments[0].noteSample[0], 0xFF);
  EXPECT_STREQ(module.instruments[1].name, "empty");
  EXPECT_STREQ(module.instruments[2].name, "last");
  // The three samples declared by the short header must not be counted, or the last instrument's
  // sample would not be number 0.
  EXPECT_EQ(module.numSamples, 1);
  EXPECT_EQ(module.instruments[2].noteSample[0], 0);
}

TEST_F(XmLoad, MapEntriesBeyondTheInstrumentsSamplesNameNoSample) {
  XmInstrumentSpec first{.samples = {Sample(2), Sample(2)}};
  // Added to the instrument's first sample number, entry 2 would reach module sample 2, which
  // belongs to the second instrument. It has to become 0xFF instead of playing a foreign sample.
  first.map[5] = 2;  // the instrument has samples 0 and 1 only
  XmWriter w;
  w.pattern(64).instrument(first).instrument({.samples = {Sample(2)}});
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(module.instruments[0].noteSample[5], 0xFF);
  EXPECT_EQ(module.instruments[0].noteSample[6], 0);
}

TEST_F(XmLoad, EnvelopesScaleAndStayInsideTheirPoints) {
  XmInstrumentSpec ins{.samples = {Sample(2)}, .fadeout = 300};
  // Type 7 sets the on, sustain and loop bits together. Values are multiplied by four, so 64
  // becomes 256 and 32 becomes 128, while ticks keep their numbers. XM has a single sustain point,
  // which serves as both start and end.
  ins.volume = {.points = {{0, 64}, {10, 32}, {20, 0}},
                .sustain = 1,
                .loopStart = 0,
                .loopEnd = 2,
                .type = 7};
  // Sustain point 9 lies beyond the two points given but inside the 12 stored, so it is kept. Loop
  // points 30 and 20 are both brought down to 11, the last index.
  ins.panning = {.points = {{0, 32}, {5, 0}},
                 .count = 40,
                 .sustain = 9,
                 .loopStart = 30,
                 .loopEnd = 20,
                 .type = 1};
  XmInstrumentSpec single{.samples = {Sample(2)}};
  single.volume = {.points = {{0, 64}}, .type = 1};
  XmWriter w;
  w.pattern(64).instrument(ins).instrument(single);
  ASSERT_EQ(Load(w.bytes()), 0);
  const MODINSTR& i = module.instruments[0];
  EXPECT_EQ(i.fadeout, 300);
  EXPECT_EQ(i.volEnv.flags, ENV_ON | ENV_SUSTAIN | ENV_LOOP);
  EXPECT_EQ(i.volEnv.numPoints, 3);
  EXPECT_EQ(i.volEnv.points[0].value, 256);
  EXPECT_EQ(i.volEnv.points[1].tick, 10);
  EXPECT_EQ(i.volEnv.points[1].value, 128);
  EXPECT_EQ(i.volEnv.susStart, 1);
  EXPECT_EQ(i.volEnv.susEnd, 1);
  EXPECT_EQ(i.volEnv.loopEnd, 2);
  EXPECT_EQ(i.panEnv.points[0].value, 128);
  // 40 points declared, 12 stored: counts and indices stay inside the stored points.
  EXPECT_EQ(i.panEnv.numPoints, 12);
  EXPECT_EQ(i.panEnv.susEnd, 9);
  EXPECT_EQ(i.panEnv.loopEnd, 11);
  EXPECT_EQ(i.panEnv.loopStart, 11);
  EXPECT_EQ(module.instruments[1].volEnv.flags & ENV_ON, 0);  // one point is no envelope
}

TEST_F(XmLoad, AShortOrderTableMovesThePatterns) {
  // Writers that store only the orders in use give a header size below 276.
  XmWriter w;
  // 22 is the 20 bytes of fixed header fields plus two order bytes. The patterns start right
  // behind them, and a loader that assumed 256 orders would look for them 254 bytes too late.
  w.headerSize(22).orders({0, 1}).pattern(8).cell(0, 0, {.note = 2}).pattern(4);
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(module.numOrders, 2);
  EXPECT_EQ(module.patternRows[0], 8);
  EXPECT_EQ(module.patternRows[1], 4);
  EXPECT_EQ(Row(0, 0, 0), (Bytes{CMD_NOTE, 1}));
  // A song length beyond the order bytes present is cut to them.
  ASSERT_EQ(Load(w.songLength(200).bytes()), 0);
  EXPECT_EQ(module.numOrders, 2);
}

TEST_F(XmLoad, ChannelsBeyondTheModelAreDropped) {
  XmWriter w;
  // 64 channels are kept, but the cells of the other six still have to be read past. Row 1 of
  // channel 0 lies behind the dropped cell of channel 69 and would come out wrong if those bytes
  // were left unread.
  w.channels(70)
      .pattern(2)
      .cell(0, 63, {.note = 5})
      .cell(0, 69, {.note = 6})
      .cell(1, 0, {.note = 7});
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(module.numChannels, 64);
  EXPECT_EQ(Row(0, 63, 0), (Bytes{CMD_NOTE, 4}));
  EXPECT_EQ(Row(0, 0, 1), (Bytes{CMD_NOTE, 6}));
}

TEST_F(XmLoad, DamagedFilesFailWith8) {
  // The damaged versions are made from copies, XmWriter(good) or a range of file, so good and file
  // stay usable for the later cases.
  XmWriter good;
  good.pattern(4).cell(0, 0, {.note = 1}).instrument({.samples = {Sample(4)}});
  Bytes file = good.bytes();
  EXPECT_EQ(Load(Bytes(file.begin(), file.begin() + 200)), QX_ERR_CORRUPT);  // header cut
  EXPECT_EQ(Load(XmWriter(good).channels(0).bytes()), QX_ERR_CORRUPT);
  // An XM without orders is refused.
  EXPECT_EQ(Load(XmWriter(good).orders({}).bytes()), QX_ERR_CORRUPT);
  // 336 is the 60 bytes before the size field plus the full header of 276. Nine bytes of pattern
  // header and a single byte of cell data follow, so the cut falls inside the cells.
  Bytes cells(file.begin(), file.begin() + 336 + 9 + 1);  // pattern cells cut
  EXPECT_EQ(Load(cells), QX_ERR_CORRUPT);
  // The sample header of the last instrument cut: 8. Only its data cut: the sample is shortened.
  size_t dataAt = file.size() - 4;
  EXPECT_EQ(Load(Bytes(file.begin(), file.begin() + dataAt - 10)), QX_ERR_CORRUPT);
  ASSERT_EQ(Load(Bytes(file.begin(), file.begin() + dataAt + 1)), 0);
  EXPECT_EQ(module.samples[0].length, 1u);
}

TEST_F(XmLoad, OddRowCountsAndTempoZero) {
  XmWriter w;
  // A tempo of 0 is replaced by 125.
  w.bpm(0).orders({0, 1}).pattern(0).pattern(2000);
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(module.initTempo, 125);
  EXPECT_EQ(module.patternRows[0], 64);   // no rows: 64 empty ones
  EXPECT_EQ(module.patternRows[1], 256);  // cut to the longest pattern the model keeps
}

// What a song loads as: every row of every track, and every sample's upload and fields.
struct LoadedSong {
  // One entry for each row, by pattern, then channel, then row. The list holds no pattern borders,
  // so row counts have to be checked separately.
  std::vector<Bytes> rows;
  std::vector<Bytes> samples;
  // Four values for each sample, followed by three note map values for each instrument. Comparison
  // depends on this fixed order.
  std::vector<uint32_t> fields;
  // Member-wise comparison, so two loads are equal when rows, sample bytes and fields all match.
  bool operator==(const LoadedSong&) const = default;
};

TEST_F(XmLoad, Versions102And103StoreInstrumentsFirstAndAllSampleDataLast) {
  // Builds the same song for a given version, so differences after loading can come only from the
  // file layout.
  const auto song = [](uint16_t version) {
    XmWriter w;
    w.version(version).channels(2).orders({0, 1, 0});
    // The cell in the last row of the last channel would be lost or moved if the pattern were read
    // with a wrong row count.
    w.pattern(32).cell(0, 0, {.note = 49, .instrument = 1}).cell(31, 1, {.effect = 0xD});
    w.pattern(64).cell(5, 1, {.note = 97, .instrument = 2, .volume = 0x30});
    // Different lengths, 10 and 7 bytes, show up when sample data is handed to the wrong sample.
    XmInstrumentSpec a{.name = "a", .samples = {Sample(10), Sample(7)}};
    a.map[40] = 1;
    w.instrument(a);
    w.instrument({.name = "b",
                  .samples = {{.data = {3, 4, 5, 6},
                               .loopStart = 1,
                               .loopLength = 2,
                               .type = 1,
                               .relativeNote = 5}}});
    return w.bytes();
  };
  // Load() runs as the argument, before the body, so module and device already hold the new song.
  // The lambda returns a value, which rules out ASSERT macros here, as they need a void function.
  const auto loaded = [&](int result) {
    EXPECT_EQ(result, 0);
    LoadedSong out;
    for (int p = 0; p < module.numPatterns; ++p)
      for (int c = 0; c < module.numChannels; ++c)
        for (int r = 0; r < module.patternRows[p]; ++r) out.rows.push_back(Row(p, c, r));
    for (int s = 0; s < module.numSamples; ++s) {
      const MODSAMPLE& smp = module.samples[s];
      // Bytes are found through the handle, so the handle numbers themselves may differ between
      // loads. at() throws for a handle outside the list; each sample of this song has data and so
      // gets one.
      out.samples.push_back(device.samples.at(smp.handle).bytes);
      out.fields.insert(out.fields.end(), {smp.length, smp.loopStart, smp.loopEnd, smp.flags});
    }
    // Key 40 is mapped to the second sample of instrument a. The note map of b also contains its
    // relative note of 5.
    for (int i = 0; i < module.numInstruments; ++i)
      for (int n : {0, 40, 60}) out.fields.push_back(module.instruments[i].noteMap[n]);
    return out;
  };
  // Version 1.04 is the reference for the two older layouts.
  const LoadedSong current = loaded(Load(song(0x0104)));
  ASSERT_EQ(current.samples.size(), 3u);
  for (uint16_t version : {0x0102, 0x0103}) {
    SCOPED_TRACE(version);
    EXPECT_EQ(loaded(Load(song(version))), current);
    // Checked by hand because the flat row list would not tell 32 + 64 from another split.
    EXPECT_EQ(module.patternRows[0], 32);
    EXPECT_EQ(module.patternRows[1], 64);
    char name[32];
    // The low byte is printed in hexadecimal: 0x0102 gives v1.02.
    std::snprintf(name, sizeof name, "FastTracker v1.%02x", version & 0xFF);
    EXPECT_STREQ(module.trackerName, name);
  }
  Bytes cut = song(0x0102);  // the sample data is cut, not the instruments
  // Three of the last sample's four bytes go. The instrument headers stand before all sample data
  // here, so the file still loads and one byte is left.
  cut.resize(cut.size() - 3);
  ASSERT_EQ(Load(cut), 0);
  EXPECT_EQ(module.samples[2].length, 1u);
}

TEST_F(XmLoad, GoodCorpusLoadsWithTheHeadersCounts) {
  SKIP_WITHOUT_CORPUS();
  auto files = CorpusFiles("good", "xm");
  ASSERT_FALSE(files.empty());
  for (const auto& path : files) {
    SCOPED_TRACE(path);
    Bytes file = ReadWholeFile(path);
    // Header words are little-endian; the shift binds tighter than the or.
    auto u16 = [&](size_t at) { return file[at] | file[at + 1] << 8; };
    ASSERT_EQ(Load(file), 0);
    EXPECT_EQ(module.numOrders, u16(64));
    EXPECT_EQ(module.numChannels, u16(68));
    // The header count may be exceeded by one, the pattern added for orders that name a missing
    // one.
    EXPECT_GE(module.numPatterns, u16(70));
    EXPECT_LE(module.numPatterns, u16(70) + 1);
    EXPECT_EQ(module.numInstruments, u16(72));
  }
}

TEST_F(XmLoad, BadCorpusLoadsOrFailsWithACode) {
  SKIP_WITHOUT_CORPUS();
  for (const auto& path : CorpusFiles("bad", "xm")) {
    SCOPED_TRACE(path);
    int result = Load(ReadWholeFile(path));
    // Damage may go unnoticed, be reported as corrupt or end in a failed allocation. Another code
    // fails the test and is printed.
    EXPECT_TRUE(result == 0 || result == QX_ERR_CORRUPT || result == QX_ERR_NO_MEMORY) << result;
  }
}

}  // namespace
