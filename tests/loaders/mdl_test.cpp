// The DigiTrakker loader and its sample unpacker, with fixtures from MdlWriter.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "loaders/loader_table.h"
#include "loaders/mdl_unpack.h"
#include "support/corpus.h"
#include "support/loader_fixture.h"
#include "support/mdl_writer.h"
#include "support/recording_device.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Cell = MdlWriter::Cell;
using Pattern = MdlWriter::Pattern;
using Sample = MdlWriter::Sample;

// Every translated row carries the second effect column, whose empty form is speed 0 (ignored).
const Bytes kNoSecond = {CMD_SPEED_TEMPO, 0};

// Joins the parts in the order given. The expected rows below are built with it as the translated
// commands followed by kNoSecond, so a comparison checks the order of the commands as well as
// their bytes.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// --- The unpacker against hand-made bit streams ---

TEST(MdlUnpack, ValuesFollowTheBitScheme) {
  // Bits are taken from the lowest bit of each byte upward: a sign bit, then a 1 for the short
  // form with three value bits. A 0 instead opens the long form, where each further 0 adds 16
  // until a 1 closes the run and four more bits follow. 0x58 gives 0,0,0,1,1,0,1,0: sign 0, long
  // form, one extra 0 for 16, the closing 1, then 5, so 8 + 16 + 5 = 29. In 0xEE, 0x03 the second
  // value crosses the byte boundary.
  struct Case {
    Bytes packed;
    Bytes frames;
  } cases[] = {
      {{0x0E}, {3}},           // sign 0, short form, 3; the 3 bits left cannot hold another value
      {{0x0F}, {0xFC}},        // sign 1 inverts 3
      {{0x58}, {29}},          // long form: 8 + 16 + 5
      {{0x04, 0x00}, {0x08}},  // long form with no 16s: bits 0,0,1 then 4 zero bits
      {{0xEE, 0x03}, {3, 0xF8}},  // the second value from bit 5 on: sign 1, short form, 7
  };
  for (const Case& c : cases) {
    // The buffer has room for more values than any case holds, so the count shows where the bits
    // ran out and not where the output ended. Only the first n bytes are compared.
    Bytes out(8, 0xAA);
    uint32_t n = MdlUnpack8(c.packed, out);
    ASSERT_EQ(n, c.frames.size());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + n), c.frames);
  }
}

// A 16-bit frame is eight plain bits for the low byte, then a value in the 8-bit scheme that is
// added to a running high byte. After 0x34 the low bits of 0xEA read 0,1,0,1,0, which is +2. The
// next eight bits are all ones, and the five after them are 1,1,0,0,0: an inverted 0, so -1 takes
// the high byte from 2 to 1. That uses 26 of the 32 bits, and the 6 left cannot start a third
// frame.
TEST(MdlUnpack, SixteenBitFramesAddToTheHighByte) {
  // Frame 0x0234: low byte 0x34, then +2 on the high byte; frame 0x01FF: low 0xFF, then -1.
  Bytes packed = {0x34, 0xEA, 0x7F, 0x00};
  std::vector<uint16_t> out(4, 0xAAAA);
  EXPECT_EQ(MdlUnpack16(packed, out), 2u);
  EXPECT_EQ(out[0], 0x0234);
  EXPECT_EQ(out[1], 0x01FF);
}

TEST(MdlUnpack, PackedDataRoundTripsAndStopsAtEitherEnd) {
  // The fixed seed gives the same values on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<uint8_t> values(3000);
  std::vector<uint16_t> frames(3000);
  for (auto& v : values) v = static_cast<uint8_t>(random());
  for (auto& f : frames) f = static_cast<uint16_t>(random());
  Bytes out8(values.size());
  EXPECT_EQ(MdlUnpack8(MdlPack8(values), out8), values.size());
  EXPECT_EQ(out8, values);
  std::vector<uint16_t> out16(frames.size());
  EXPECT_EQ(MdlUnpack16(MdlPack16(frames), out16), frames.size());
  EXPECT_EQ(out16, frames);
  // A shorter output takes what fits; a longer one stops with the bits.
  Bytes few(10);
  EXPECT_EQ(MdlUnpack8(MdlPack8(values), few), 10u);
  Bytes many(values.size() + 100);
  // With 100 spare places, bits left over in the last packed byte would show up as an extra value
  // if the unpacker took them for one.
  EXPECT_EQ(MdlUnpack8(MdlPack8(values), many), values.size());
  EXPECT_EQ(MdlUnpack8({}, many), 0u);
}

// The limit is the number of bits divided by the shortest code. An 8-bit value takes at least 5
// bits, so 5 bytes give 40 / 5 = 8. A 16-bit frame adds its plain low byte for 13 bits, so 13
// bytes give 104 / 13 = 8. The loader tests on packed lengths rely on the same figures.
TEST(MdlUnpack, FrameLimitIsTheShortestCode) {
  EXPECT_EQ(MdlPackedFrameLimit(5, false), 8u);
  EXPECT_EQ(MdlPackedFrameLimit(13, true), 8u);
  EXPECT_EQ(MdlPackedFrameLimit(0, false), 0u);
  Bytes out(100);
  // Short codes are the densest stream: 8 of them fill 5 bytes.
  Bytes dense = MdlPack8(Bytes(8, 0));
  // Eight short codes of 5 bits fill 40 bits exactly. If the packer chose another form for 0, the
  // stream would be longer and the comparison with the limit below would prove nothing.
  ASSERT_EQ(dense.size(), 5u);
  EXPECT_EQ(MdlUnpack8(dense, out), MdlPackedFrameLimit(5, false));
  EXPECT_EQ(MdlUnpack8(Bytes(5, 0), out), 0u);  // a long form that never closes yields nothing
}

// --- The loader ---

class MdlLoad : public LoaderFixture {
 protected:
  // Loads a one-track song and returns the rows of track 1.
  std::vector<Bytes> TrackRows(const Bytes& packed, int rows = 256) {
    // A failed load returns an empty list, because ASSERT macros cannot be used in a function that
    // returns a value. Callers therefore assert the number of rows before they index into the
    // result.
    std::vector<Bytes> out;
    if (Load(MdlWriter().channels(1).track(packed).pattern({1, 255, {1}}).bytes()) != 0) return out;
    // The single pattern has 255 as its last row, so it is 256 rows long, and its one channel
    // names track 1. Pattern 0, channel 0 is therefore the packed track under test.
    for (int r = 0; r < rows; ++r) out.push_back(Row(0, 0, r));
    return out;
  }
};

// The channel count is the highest channel switched on, plus one. Channels 0 and 2 are on, and
// channel 5 has bit 7 set, which turns it off, so the count is 3 and not 6. Pan positions are
// doubled from the file's 0..127: 127 becomes 254.
TEST_F(MdlLoad, InformationGivesTheModuleItsShape) {
  MdlWriter w = MdlWriter().title("Period").speedTempo(5, 130).orders({0, 0, 0}).restart(1);
  w.channels(0).channelSetting(0, 0).channelSetting(2, 127).channelSetting(5, 0x80 | 30);
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(FormatName(), "DigiTrakker");
  EXPECT_EQ(LoaderVersion(), "MDL loader v0.4");
  EXPECT_STREQ(module.trackerName, "DigiTracker v1.1");
  EXPECT_STREQ(module.title, "Period");
  EXPECT_EQ(module.initSpeed, 5);
  EXPECT_EQ(module.initTempo, 130);
  EXPECT_EQ(module.numOrders, 3);
  EXPECT_EQ(module.restartOrder, 1);
  EXPECT_EQ(module.numChannels, 3);
  EXPECT_EQ(module.chanPan[0], 0);
  EXPECT_EQ(module.chanPan[1], 255);  // channel off: the preset stays
  EXPECT_EQ(module.chanPan[2], 254);
  EXPECT_EQ(module.songFlags, SONG_MDL_RULES);
}

// Each value is out of range in its own way. Of 300 orders 256 are kept, restart 280 then lies
// past the end and falls back to 0, and tempo 0 becomes 125. The version byte is printed as two
// hex digits, so 0x0A reads 0.a.
TEST_F(MdlLoad, HeaderValuesOutsideTheModelAreHeldToIt) {
  std::vector<uint8_t> orders(300, 0);
  ASSERT_EQ(Load(MdlWriter().orders(orders).restart(280).speedTempo(6, 0).version(0x0A).bytes()),
            0);
  EXPECT_EQ(module.numOrders, 256);
  EXPECT_EQ(module.restartOrder, 0);
  EXPECT_EQ(module.initTempo, 125);
  EXPECT_STREQ(module.trackerName, "DigiTracker v0.a");
}

TEST_F(MdlLoad, PackedRowsDecodeIntoTheirRows) {
  // The stream walks the rows in order: two skipped (0, 1), a new row (2), three repeats of it (3
  // to 5), one skipped (6), a copy of row 2 (7), then a key-off (8). Rows after the end of the
  // data stay empty. Notes and instruments count from 1 in the file and from 0 in the module, so
  // {49, 1} becomes instrument 0, note 48.
  std::vector<Bytes> rows =
      TrackRows(Concat({MdlWriter::Skip(2), MdlWriter::NewRow({49, 1}), MdlWriter::Repeat(3),
                        MdlWriter::Skip(1), MdlWriter::Copy(2), MdlWriter::NewRow({0xFF})}));
  ASSERT_EQ(rows.size(), 256u);
  Bytes note = Concat({{CMD_INSTR, 0, CMD_NOTE, 48}, kNoSecond});
  EXPECT_EQ(rows[0], kNoSecond);
  EXPECT_EQ(rows[1], kNoSecond);
  for (int r = 2; r <= 5; ++r) EXPECT_EQ(rows[r], note) << r;
  EXPECT_EQ(rows[6], kNoSecond);
  EXPECT_EQ(rows[7], note);
  EXPECT_EQ(rows[8], Concat({{CMD_KEY_OFF}, kNoSecond}));
  EXPECT_EQ(rows[255], kNoSecond);
  EXPECT_EQ(module.patternRows[0], 256);
  // One track comes from the file; the other is the empty track 0 that the loader puts in front,
  // which is why the file's track numbers can be used unchanged.
  EXPECT_EQ(module.numTracks, 2);
}

TEST_F(MdlLoad, RowsBeyond256AreNotKept) {
  // Three skips of 64 and one of 63 pass 255 rows, so note 10 lands on row 255, the last one kept.
  // Note 11 and its repeats would start at row 256 and must leave no trace, which the lookup of
  // row 256 checks.
  Bytes far;
  for (int i = 0; i < 3; ++i) far = Concat({far, MdlWriter::Skip(64)});
  far = Concat({far, MdlWriter::Skip(63), MdlWriter::NewRow({10}), MdlWriter::NewRow({11}),
                MdlWriter::Repeat(64)});
  std::vector<Bytes> rows = TrackRows(far);
  ASSERT_EQ(rows.size(), 256u);
  EXPECT_EQ(rows[255], Concat({{CMD_NOTE, 9}, kNoSecond}));
  EXPECT_EQ(TrackFindRow(module.tracks[1], 256), nullptr);
}

TEST_F(MdlLoad, ARowCutShortByItsTrackReadsNothingOfTheNext) {
  // The lone byte 0x0F announces fields that its track does not contain. The data of track 2 comes
  // next in the file, so a reader bound only by the end of the file would take those bytes as the
  // missing note and instrument.
  MdlWriter w = MdlWriter().channels(2).pattern({2, 63, {1, 2}});
  w.track({0x0F}).track(MdlWriter::NewRow({30}));  // track 1 promises a note and an instrument
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(Row(0, 0, 0), kNoSecond);
  EXPECT_EQ(Row(0, 1, 0), Concat({{CMD_NOTE, 29}, kNoSecond}));
}

TEST_F(MdlLoad, CellsTranslateBothEffectColumns) {
  // The effects byte holds the first column in its low half and the second in its high half, with
  // param1 and param2 to match. Volumes are divided by 4 (0x80 becomes 32, and 0x41 in the second
  // column becomes 16). Pan drops the top bit and doubles: 0x90 becomes 0x10, then 0x20. In the
  // last case 0x21 means effect 1 with 0x11 in the first column and effect 2 with 0x22 in the
  // second, and 0x22 / 4 = 8.
  struct Case {
    Cell cell;
    Bytes expected;
  } cases[] = {
      {{0, 0, 0x80}, Concat({{CMD_SET_VOL, 32}, kNoSecond})},
      {{121, 0}, kNoSecond},  // beyond the highest note
      {{120, 3}, Concat({{CMD_INSTR, 2, CMD_NOTE, 119}, kNoSecond})},
      {{0, 0, 0, 0x01, 0x12}, Concat({{CMD_PORTA_UP_FINE, 0x12}, kNoSecond})},
      {{0, 0, 0, 0x02, 0x12}, Concat({{CMD_PORTA_DOWN_FINE, 0x12}, kNoSecond})},
      {{0, 0, 0, 0x03, 0x12}, Concat({{CMD_TONE_PORTA, 0x12}, kNoSecond})},
      {{0, 0, 0, 0x04, 0x12}, Concat({{CMD_VIBRATO, 0x12}, kNoSecond})},
      {{0, 0, 0, 0x05, 0x37}, Concat({{CMD_ARPEGGIO, 0x37}, kNoSecond})},
      {{0, 0, 0, 0x06, 0x37}, kNoSecond},
      {{0, 0, 0, 0x07, 0x90}, Concat({{CMD_TEMPO, 0x90}, kNoSecond})},
      {{0, 0, 0, 0x08, 0x40}, Concat({{CMD_SET_PAN, 0x80}, kNoSecond})},
      {{0, 0, 0, 0x08, 0x90}, Concat({{CMD_SET_PAN, 0x20}, kNoSecond})},
      {{0, 0, 0, 0x09, 0x37}, kNoSecond},
      {{0, 0, 0, 0x0A, 0x37}, kNoSecond},
      {{0, 0, 0, 0x0B, 0x02}, Concat({{CMD_JUMP, 2}, kNoSecond})},
      {{0, 0, 0, 0x0C, 0x40}, Concat({{CMD_SET_GVOL, 0x40}, kNoSecond})},
      {{0, 0, 0, 0x0D, 0x16}, Concat({{CMD_BREAK, 0x16}, kNoSecond})},  // row 16, as in the file
      {{0, 0, 0, 0x0E, 0x63}, Concat({{CMD_EXTENDED, 0x63}, kNoSecond})},
      {{0, 0, 0, 0x0E, 0xC3}, Concat({{CMD_NOTE_CUT}, kNoSecond})},
      {{0, 0, 0, 0x0E, 0x13}, kNoSecond},
      {{0, 0, 0, 0x0E, 0xF5, 0x33}, {}},  // EFx: the second column is not read
      {{0, 0, 0, 0x0F, 0x05}, Concat({{CMD_SPEED_TEMPO, 5}, kNoSecond})},
      {{0, 0, 0, 0x1E, 0x63, 0x40}, {CMD_EXTENDED, 0x63, CMD_VOL_UP, 0x10}},
      {{0, 0, 0, 0x20, 0, 0x41}, {CMD_VOL_DOWN, 0x10}},
      {{0, 0, 0, 0x30, 0, 0x41}, {}},
      {{0, 0, 0, 0x60, 0, 0x41}, {}},
      {{0, 0, 0, 0x70, 0, 0x41}, {}},  // unknown: dropped
      {{0, 0, 0, 0x90, 0, 0x41}, {}},
      {{0, 0, 0, 0xB0, 0, 0x03}, {CMD_JUMP, 3}},
      {{0, 0, 0, 0xD0, 0, 0x20}, {CMD_BREAK, 0x20}},
      {{0, 0, 0, 0xF0, 0, 0x04}, {CMD_SPEED_TEMPO, 4}},
      {{0, 0, 0, 0x00, 0, 0x07}, {CMD_SPEED_TEMPO, 7}},  // second effect 0 is speed
      {{5, 2, 0x40, 0x21, 0x11, 0x22},
       {CMD_INSTR, 1, CMD_NOTE, 4, CMD_SET_VOL, 16, CMD_PORTA_UP_FINE, 0x11, CMD_VOL_DOWN, 8}},
  };
  // An expected row of {} means no command at all, unlike kNoSecond, where the empty second column
  // still leaves its speed 0 behind.
  for (const Case& c : cases) {
    Reset();
    std::vector<Bytes> rows = TrackRows(MdlWriter::NewRow(c.cell), 1);
    ASSERT_EQ(rows.size(), 1u);
    // The casts to int make the stream print numbers; a uint8_t would come out as a character.
    EXPECT_EQ(rows[0], c.expected) << std::hex << int(c.cell.effects) << ' ' << int(c.cell.param1)
                                   << ' ' << int(c.cell.param2);
  }
}

TEST_F(MdlLoad, PatternsNameTracksAndEmptyChannelsPlayTrackZero) {
  // The first pattern is narrower than the song's 8 channels and the second is wider. Unused
  // channels are filled with track 0, and the ninth and tenth track numbers are dropped, which is
  // why track 2 does not appear in the second pattern's row of the table. Pattern 3 exists only
  // because an order names it; it gets 64 rows of track 0.
  MdlWriter w = MdlWriter().channels(8).orders({0, 1, 3});
  w.track(MdlWriter::NewRow({1})).track(MdlWriter::NewRow({2}));
  w.pattern({4, 31, {2, 1, 0, 2}}).pattern({10, 63, {1, 1, 1, 1, 1, 1, 1, 1, 2, 2}});
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(module.numPatterns, 4);  // order 3 names a pattern the file lacks
  EXPECT_EQ(module.numTracks, 3);
  EXPECT_EQ(module.patternRows[0], 32);
  EXPECT_EQ(module.patternRows[1], 64);
  EXPECT_EQ(module.patternRows[3], 64);
  // The table holds numChannels entries per pattern, so with 8 channels pattern 1 starts at 8 and
  // pattern 3 at 24.
  const uint16_t* t = module.patternTracks;
  EXPECT_EQ(std::vector<uint16_t>(t, t + 8), (std::vector<uint16_t>{2, 1, 0, 2, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint16_t>(t + 8, t + 16), std::vector<uint16_t>(8, 1));
  EXPECT_EQ(std::vector<uint16_t>(t + 24, t + 32), std::vector<uint16_t>(8, 0));
  EXPECT_EQ(Row(0, 4, 0), Bytes{});  // track 0 has no commands at all
  // One empty record is a single byte that covers 8 rows, so 256 rows take 32 bytes and row 255
  // lies in the record at 255 / 8 = 31.
  EXPECT_EQ(TrackFindRow(module.tracks[0], 255), module.tracks[0] + 31);
}

// Each range is a sample number and the last note it covers, and starts where the one before it
// ended: sample 1 covers notes 0 to 47, sample 2 covers 48 to 119. In instrument 4 the first range
// moves the start to 12, so a range ending at 5 covers nothing. A note without a range keeps the
// default, which is the sample with the instrument's own index.
TEST_F(MdlLoad, InstrumentRangesMapNotesToSamples) {
  MdlWriter w;
  w.instrument({2, "bass", {{1, 47}, {2, 119}}}).instrument({4, "", {{3, 11}, {1, 5}}});
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(module.numInstruments, 4);
  const MODINSTR& bass = module.instruments[1];
  EXPECT_STREQ(bass.name, "bass");
  EXPECT_EQ(bass.noteSample[0], 0);
  EXPECT_EQ(bass.noteSample[47], 0);
  EXPECT_EQ(bass.noteSample[48], 1);
  EXPECT_EQ(bass.noteSample[119], 1);
  const MODINSTR& fourth = module.instruments[3];
  EXPECT_EQ(fourth.noteSample[11], 2);
  EXPECT_EQ(fourth.noteSample[12], 3);  // the second range ends before the counter: not covered
  EXPECT_EQ(module.instruments[0].noteSample[60], 0);  // unlisted: the defaults
  EXPECT_EQ(module.instruments[2].noteSample[60], 2);
}

// Lengths and loops are in bytes in the file and in frames in the module. For the 16-bit sample
// 8000 bytes make 4000 frames, and a loop of 2000 bytes from 1000 runs from frame 500 to 1500.
TEST_F(MdlLoad, RawSamplesLieInTheSampleBlockInNumberOrder) {
  Bytes wide(8000), narrow = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<uint8_t>(i * 7);
  MdlWriter w;
  w.sample({1, wide, 0x01, std::nullopt, 1000, 2000, "wide", 16000});
  w.sample({3, narrow, 0x02, std::nullopt, 2, 6});
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(module.numSamples, 3);
  const MODSAMPLE* s = module.samples;
  EXPECT_EQ(s[0].length, 4000u);
  EXPECT_EQ(s[0].loopStart, 500u);
  EXPECT_EQ(s[0].loopEnd, 1500u);
  EXPECT_EQ(s[0].flags, SMP_SIGNED | SMP_16BIT | SMP_LOOP);
  EXPECT_EQ(s[0].c4Speed, 16000);
  EXPECT_STREQ(s[0].name, "wide");
  EXPECT_EQ(s[1].length, 0u);
  EXPECT_EQ(s[2].fileOffset, s[0].fileOffset + 8000);
  EXPECT_EQ(s[2].flags, SMP_SIGNED | SMP_PINGPONG | SMP_LOOP);
  EXPECT_EQ(s[2].loopEnd, 8u);
  // Slot 0 of the device is not a sample, and the missing sample 2 is not uploaded. The two real
  // samples therefore take handles 1 and 2, and a handle need not match the sample number.
  ASSERT_EQ(device.samples.size(), 3u);
  EXPECT_EQ(device.samples[1].bytes, wide);
  EXPECT_EQ(device.samples[2].bytes, narrow);
}

// The raw sample lies between two packed ones, so it and the one after it are found only if the
// packed data in front is passed over by its exact size. The 8-bit values arrive on the device
// still as deltas, marked by SMP_DELTA, while the 16-bit frames are compared in full.
TEST_F(MdlLoad, PackedSamplesAreUnpackedInOrderBesideRawOnes) {
  std::vector<uint8_t> deltas = {0, 5, 5, 0xFB, 0x80, 0x7F, 1, 2};
  std::vector<uint16_t> frames = {0x0100, 0xFF00, 0x1234, 0x8001};
  Bytes raw = {9, 8, 7};
  MdlWriter w;
  w.sample({1, MdlPack8(deltas), 0x04, uint32_t(deltas.size())});
  w.sample({2, raw, 0x00});
  w.sample({3, MdlPack16(frames), 0x09, uint32_t(frames.size() * 2), 2, 4});
  ASSERT_EQ(Load(w.bytes()), 0);
  const MODSAMPLE* s = module.samples;
  EXPECT_EQ(s[0].flags, SMP_PACKED_MDL8 | SMP_DELTA | SMP_SIGNED);
  EXPECT_EQ(s[2].flags, SMP_PACKED_MDL16 | SMP_SIGNED | SMP_16BIT | SMP_LOOP);
  EXPECT_EQ(s[2].length, 4u);
  EXPECT_EQ(s[2].loopStart, 1u);
  EXPECT_EQ(s[2].loopEnd, 3u);
  ASSERT_EQ(device.samples.size(), 4u);
  EXPECT_EQ(device.samples[1].bytes, deltas);
  EXPECT_EQ(device.samples[2].bytes, raw);
  std::vector<uint16_t> got(4);
  std::memcpy(got.data(), device.samples[3].bytes.data(), 8);
  EXPECT_EQ(got, frames);
}

TEST_F(MdlLoad, PackedLengthsAreHeldToWhatTheirBitsCanYield) {
  // Each expected length follows from the shortest code: 5 bytes give 40 / 5 = 8, 13 bytes of
  // 16-bit data give 104 / 13 = 8, and 10 bytes give 80 / 5 = 16. The fill of 0xFF decodes as
  // nothing but short codes, so those bits really do yield that many frames. A claim below the
  // limit is kept, so 2 of the 3 packed values are used.
  struct Case {
    const char* what;
    Sample sample;
    uint32_t length;
  } cases[] = {
      // 5 packed bytes yield at most 8 frames, whatever the header says.
      {"long claim", {1, Bytes(5, 0xFF), 0x04, 1000000}, 8},
      {"16-bit claim", {1, Bytes(13, 0xFF), 0x05, 2000000}, 8},
      // A packed size beyond the file counts only the bytes that are there.
      {"size past the end", {1, Bytes(10, 0xFF), 0x04, 1000000, 0, 0, "", 8363, 0x7FFFFFFF}, 16},
      {"unknown packing", {1, Bytes(5, 0x55), 0x0C, 1000000}, 8},
      {"short claim", {1, MdlPack8({1, 2, 3}), 0x04, 2}, 2},
  };
  for (const Case& c : cases) {
    Reset();
    ASSERT_EQ(Load(MdlWriter().sample(c.sample).bytes()), 0) << c.what;
    EXPECT_EQ(module.samples[0].length, c.length) << c.what;
    ASSERT_EQ(device.samples.size(), 2u) << c.what;
  }
  // The unknown packing uploads silence.
  EXPECT_EQ(device.samples[1].bytes, Bytes({1, 2}));
  // The device holds only the last case after the loop, the short claim, so the unknown packing
  // has to be loaded again before its bytes can be checked.
  Reset();
  ASSERT_EQ(Load(MdlWriter().sample({1, Bytes(5, 0x55), 0x0C, 1000000}).bytes()), 0);
  EXPECT_EQ(device.samples[1].bytes, Bytes(8, 0));
}

TEST_F(MdlLoad, SampleDataCutShortByTheFileEndLeavesSamplesShorterOrEmpty) {
  // Eight zeros pack into 5 bytes with the size in front of them, so cutting 7 bytes off the end
  // removes the data and part of that size. The 40 raw bytes of sample 1 come earlier and stay
  // complete.
  MdlWriter w = MdlWriter().sample({1, Bytes(40, 1)}).sample({2, MdlPack8(Bytes(8, 0)), 0x04, 8});
  Bytes whole = w.bytes();
  // The packed size of sample 2 is cut off, and with it all its data.
  ASSERT_EQ(Load(w.truncate(whole.size() - 7).bytes()), 0);
  EXPECT_EQ(module.samples[0].length, 40u);
  EXPECT_EQ(module.samples[1].length, 0u);
  Reset();
  // Half of a raw sample's data is there.
  MdlWriter raw = MdlWriter().sample({1, Bytes(40, 1)});
  ASSERT_EQ(Load(raw.truncate(raw.bytes().size() - 20).bytes()), 0);
  EXPECT_EQ(module.samples[0].length, 20u);
}

TEST_F(MdlLoad, WithoutASampleBlockPackedSamplesFailAndRawOnesAreEmpty) {
  // The list leaves out SA, the block with the sample data. A packed sample needs its size from
  // there and fails the load, while a raw one is held to the bytes present, here none.
  std::vector<std::string> noData = {"IN", "PA", "TR", "II", "IS"};
  EXPECT_EQ(Load(MdlWriter().sample({1, MdlPack8({1, 2}), 0x04, 2}).blocks(noData).bytes()),
            QX_ERR_SAMPLE_LOAD);
  Reset();
  ASSERT_EQ(Load(MdlWriter().sample({1, Bytes(100, 1)}).blocks(noData).bytes()), 0);
  EXPECT_EQ(module.samples[0].length, 0u);
}

// Version 0.x: no instrument block, patterns of 32 track numbers and 64 rows without a name,
// 57-byte sample records with a 16-bit middle-C rate; each sample is its own instrument.
TEST_F(MdlLoad, VersionZeroFilesHaveSampleInstrumentsAndShortRecords) {
  // The zeros given as channel count and last row do not reach the module: both patterns come out
  // with 64 rows. Only the first four track numbers of each pattern are kept, so the fifth one of
  // the second pattern is dropped.
  MdlWriter w = MdlWriter().version(0x07).channels(4).orders({1, 0});
  w.blocks({"IN", "PA", "TR", "IS", "SA"});
  w.track(MdlWriter::NewRow({49, 2})).track(MdlWriter::NewRow({37, 1, 0, 0x0F, 0x03}));
  w.pattern({0, 0, {1, 0, 2}}).pattern({0, 0, {2, 2, 2, 2, 1}});
  w.sample({1, {1, 2, 3, 4}, 0, std::nullopt, 0, 0, "first", 8363});
  w.sample({2, {5, 6, 7, 8, 9, 10}, 0x02, std::nullopt, 2, 4, "second", 22050});
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_STREQ(module.trackerName, "DigiTracker v0.7");
  EXPECT_EQ(module.numPatterns, 2);
  EXPECT_EQ(module.patternRows[0], 64);
  EXPECT_EQ(module.patternRows[1], 64);
  const uint16_t* t = module.patternTracks;
  EXPECT_EQ(std::vector<uint16_t>(t, t + 8), (std::vector<uint16_t>{1, 0, 2, 0, 2, 2, 2, 2}));
  // (An empty second column is effect 0 + 15, a speed of 0 that the player ignores.)
  EXPECT_EQ(Row(0, 0, 0), Bytes({CMD_INSTR, 1, CMD_NOTE, 48, CMD_SPEED_TEMPO, 0}));
  EXPECT_EQ(Row(1, 3, 0),
            Bytes({CMD_INSTR, 0, CMD_NOTE, 36, CMD_SPEED_TEMPO, 3, CMD_SPEED_TEMPO, 0}));
  ASSERT_EQ(module.numInstruments, 2);
  ASSERT_EQ(module.numSamples, 2);
  EXPECT_STREQ(module.instruments[1].name, "second");
  EXPECT_EQ(module.instruments[1].noteSample[60], 1);
  EXPECT_EQ(module.samples[1].c4Speed, 22050);
  EXPECT_EQ(module.samples[1].length, 6u);
  EXPECT_EQ(module.samples[1].loopEnd, 6u);
  EXPECT_EQ(module.samples[1].flags, SMP_SIGNED | SMP_PINGPONG | SMP_LOOP);
  ASSERT_EQ(device.samples.size(), 3u);
  EXPECT_EQ(device.samples[1].bytes, Bytes({1, 2, 3, 4}));
  EXPECT_EQ(device.samples[2].bytes, Bytes({5, 6, 7, 8, 9, 10}));
  // Version 1.x still needs its instrument block.
  Reset();
  // The same blocks that were enough for version 0.7 are refused once the version byte says 1.0,
  // because II is not among them.
  EXPECT_EQ(Load(w.version(0x10).bytes()), QX_ERR_CORRUPT);
}

TEST_F(MdlLoad, MissingOrDamagedStructuresAreRefused) {
  // TR is moved to the end for the excess track count so that no later block can pass for track
  // data. In the last case the sum adds up the file header, the blocks before PA, and the header
  // and count of PA. The 19 then stops inside the record of a 64-channel pattern, long before its
  // track numbers end.
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"no IN", MdlWriter().blocks({"PA", "TR", "II", "IS", "SA"}).bytes()},
      {"no PA", MdlWriter().blocks({"IN", "TR", "II", "IS", "SA"}).bytes()},
      {"no TR", MdlWriter().blocks({"IN", "PA", "II", "IS", "SA"}).bytes()},
      {"no II", MdlWriter().blocks({"IN", "PA", "TR", "IS", "SA"}).bytes()},
      {"no IS", MdlWriter().blocks({"IN", "PA", "TR", "II", "SA"}).bytes()},
      {"65535 tracks", MdlWriter().trackCount(0xFFFF).bytes()},
      {"more tracks than bytes",
       MdlWriter().trackCount(1000).blocks({"IN", "PA", "II", "IS", "TR"}).bytes()},
      {"cut in the patterns", MdlWriter()
                                  .pattern({64})
                                  .blocks({"IN", "TR", "II", "IS", "PA"})
                                  .truncate(5 + 6 + 91 + 1 + 6 + 2 + 6 + 1 + 6 + 1 + 6 + 1 + 19)
                                  .bytes()},
  };
  for (const Case& c : cases) {
    Reset();
    EXPECT_EQ(Load(c.file), QX_ERR_CORRUPT) << c.what;
  }
}

TEST_F(MdlLoad, ALaterBlockOfAKindReplacesAnEarlierOne) {
  MdlWriter first = MdlWriter().title("first");
  MdlWriter second = MdlWriter().title("second").speedTempo(3, 99);
  Bytes file = first.bytes();
  Bytes again = second.blocks({"IN"}).bytes();
  // The first 5 bytes of the second file are its file header. Leaving them out makes its IN block
  // simply the next block of the first file.
  file.insert(file.end(), again.begin() + 5, again.end());
  ASSERT_EQ(Load(file), 0);
  EXPECT_STREQ(module.title, "second");
  EXPECT_EQ(module.initSpeed, 3);
}

// A suite name of its own lets the corpus tests be selected or left out with a test filter.
class MdlCorpus : public MdlLoad {};

TEST_F(MdlCorpus, GoodFilesLoadWithTheirHeaderCounts) {
  SKIP_WITHOUT_CORPUS();
  for (const std::string& path : CorpusFiles("good", "mdl")) {
    Bytes bytes = ReadWholeFile(path);
    ASSERT_EQ(Load(bytes), 0) << path;
    // The information block comes first in DigiTrakker's files.
    ASSERT_EQ(bytes[5], 'I');
    // The contents of the information block start at 5 + 6 = 11, after the file header and the
    // block header. The order count is little-endian at 52 and the speed is at 57. Both must
    // survive unchanged, so a good file may not rely on the loader's limits for them.
    EXPECT_EQ(module.numOrders, bytes[11 + 52] | bytes[11 + 53] << 8) << path;
    EXPECT_EQ(module.initSpeed, bytes[11 + 57]) << path;
    for (uint16_t s = 0; s < module.numSamples; ++s) {
      // An empty sample may lack a handle, but one with a length must have reached the device,
      // whose handles start at 1.
      if (module.samples[s].length != 0) {
        EXPECT_GE(module.samples[s].handle, 1) << path;
      }
    }
  }
}

TEST_F(MdlCorpus, DamagedFilesLoadOrFailWithACode) {
  SKIP_WITHOUT_CORPUS();
  for (const std::string& path : CorpusFiles("bad", "mdl")) {
    Bytes bytes = ReadWholeFile(path);
    // Either outcome is accepted; what matters is that the loader returns at all and gives one of
    // the two known codes. The sample code belongs here because damage can take away the data of a
    // packed sample.
    int result = Load(bytes);
    EXPECT_TRUE(result == 0 || result == QX_ERR_CORRUPT || result == QX_ERR_SAMPLE_LOAD)
        << path << " gave " << result;
  }
}

}  // namespace
