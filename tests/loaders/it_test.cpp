// The IT loader, with modules built by ItWriter and the corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "loaders/loader_table.h"
#include "support/corpus.h"
#include "support/it_writer.h"
#include "support/loader_fixture.h"
#include "support/recording_device.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The tests build a module in memory or read one from the corpus, pass it to Load, check the
// result code, then read the converted song from module and the uploaded sample data from device
// or SampleBytes. Where a song is inspected, the result is checked with ASSERT first, since the
// checks after it mean nothing if the load failed. Several tests load more than once with one
// fixture, so what they read belongs to the latest load.
class ItLoad : public LoaderFixture {
 protected:
  void SetUp() override {
    LoaderFixture::SetUp();
    device.maxSamples = 1000;
  }
};

// Fills every frame with one byte value, so a test can predict the upload: 100 frames of 1 must
// arrive as Bytes(100, 1). Length and flags are left to the spec's defaults, which suit plain
// 8-bit data; a packed or 16-bit sample has to set them itself.
ItSampleSpec RawSample(size_t frames, uint8_t value = 1) {
  ItSampleSpec s;
  s.data.assign(frames, value);
  return s;
}

TEST_F(ItLoad, HeaderGivesCountsNamesAndChannels) {
  ItWriter w;
  // The 99 for the second channel is deliberately above the top channel volume of 64, so that the
  // load shows the value being held to the limit while the 30 passes unchanged.
  w.title("Impulse").speed(4).tempo(150).channels(3).channelVolume(0, 30).channelVolume(1, 99);
  w.orders({0, 1, 0xFF}).pattern(32).pattern(64);
  w.sample(RawSample(4));
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(FormatName(), "Impulse tracker");
  EXPECT_EQ(LoaderVersion(), "IT loader v0.4");
  EXPECT_STREQ(module.trackerName, "ImpulseTracker");
  EXPECT_STREQ(module.title, "Impulse");
  EXPECT_EQ(module.initSpeed, 4);
  EXPECT_EQ(module.initTempo, 150);
  EXPECT_EQ(module.numChannels, 3);
  EXPECT_EQ(module.numPatterns, 2);
  // Tracks are counted per pattern and channel: 2 patterns x 3 channels give 6, even though no
  // cell was written in either pattern.
  EXPECT_EQ(module.numTracks, 6);
  EXPECT_EQ(module.patternRows[0], 32);
  EXPECT_EQ(module.numSamples, 1);
  EXPECT_EQ(module.numInstruments, 1);  // without instruments, one per sample
  EXPECT_EQ(module.chanVol[0], 30);
  EXPECT_EQ(module.chanVol[1], 64);
  EXPECT_EQ(module.restartOrder, 0);
}

TEST_F(ItLoad, SongFlagsFollowTheHeaderFlagsAndVersion) {
  struct Case {
    uint16_t createdWith, flags;
    uint32_t songFlags;
  };
  // Bit 0x08 turns linear slides on, while bit 0x20 works the other way round: when it is clear
  // the song gets SONG_PORTA_INSTR_NOW, when it is set it does not.
  const Case cases[] = {
      // linear slides, compatible portamento off
      {0x0214, 0x09, SONG_IT_RULES | SONG_LINEAR_SLIDES | SONG_PORTA_INSTR_NOW},
      {0x0214, 0x29, SONG_IT_RULES | SONG_LINEAR_SLIDES},    // compatible portamento on
      {0x0214, 0x01, SONG_IT_RULES | SONG_PORTA_INSTR_NOW},  // Amiga slides
      {0x0100, 0x31, SONG_IT_RULES},  // before 1.06 the effect flags are not read
  };
  for (const Case& c : cases) {
    // The second version stays at 0x0214 in all cases, so a difference between the cases comes
    // from the created-with version or the flags alone.
    ASSERT_EQ(Load(ItWriter().versions(c.createdWith, 0x0214).flags(c.flags).bytes()), 0);
    EXPECT_EQ(module.songFlags, c.songFlags) << std::hex << c.flags;
  }
}

TEST_F(ItLoad, OrderListIsCompactedAndJumpsFollowIt) {
  ItWriter w;
  // 0xFE is a skip mark and takes no place in the module's list, and 0xFF ends it. File positions
  // 0 and 2 therefore become module positions 0 and 1, and jump parameters have to be moved the
  // same way or they would land one order too late. File position 3 is an end mark, so a jump
  // there becomes 2, which equals numOrders.
  w.orders({0, 0xFE, 1, 0xFF, 0xFF})
      .pattern(64)
      .cell(0, 0, {.command = 2, .parameter = 2})
      .cell(1, 0, {.command = 2, .parameter = 3})
      .pattern(64);
  ASSERT_EQ(Load(w.bytes()), 0);
  ASSERT_EQ(module.numOrders, 2);
  EXPECT_EQ(module.orders[0], 0);
  EXPECT_EQ(module.orders[1], 1);
  EXPECT_EQ(module.numPatterns, 2);
  EXPECT_EQ(Row(0, 0, 0), (Bytes{CMD_JUMP, 1}));  // file position 2 is module position 1
  EXPECT_EQ(Row(0, 0, 1), (Bytes{CMD_JUMP, 2}));  // past the list: the song's end
}

TEST_F(ItLoad, OrdersEndBeforeAnInnerEndMarkAndMissingPatternsAreAdded) {
  // The 0 after the inner 0xFF must not be counted, which leaves two orders. Order 5 names a
  // pattern the file does not hold, so it is pointed at an empty 64-row pattern appended after the
  // real one, at index 1.
  ASSERT_EQ(Load(ItWriter().orders({0, 5, 0xFF, 0}).pattern(64).bytes()), 0);
  EXPECT_EQ(module.numOrders, 2);
  EXPECT_EQ(module.orders[1], 1);  // pattern 5 is not in the file
  EXPECT_EQ(module.numPatterns, 2);
  EXPECT_EQ(module.patternRows[1], 64);
  EXPECT_TRUE(Row(1, 0, 0).empty());
}

// Once skip and end marks are taken out nothing is left to play, and a song with no orders is
// refused rather than loaded empty. The second list shows that an end mark between skip marks
// changes nothing.
TEST_F(ItLoad, AnOrderListOfMarksOnlyFailsWith8) {
  EXPECT_EQ(Load(ItWriter().orders({0xFF}).bytes()), QX_ERR_CORRUPT);
  EXPECT_EQ(Load(ItWriter().orders({0xFE, 0xFF, 0xFE}).bytes()), QX_ERR_CORRUPT);
}

TEST_F(ItLoad, ChannelPanningDisabledChannelsAndSurround) {
  ItWriter w;
  // A file panning of 0..64 is scaled by 4, so 32 becomes 128. Bit 7 marks a channel as disabled
  // and is masked off before scaling: 160 is 128 + 32 and still pans to 128. The value 100 lies
  // outside the scale and means surround, which is kept as 100 together with a channel flag.
  w.channels(0).channelPan(0, 32).channelPan(1, 32).channelPan(2, 160).channelPan(3, 0);
  w.channelPan(4, 100).channelPan(5, 64);
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(module.numChannels, 6);
  EXPECT_EQ(module.chanPan[0], 128);
  EXPECT_EQ(module.chanPan[1], 128);
  EXPECT_EQ(module.chanPan[2], 128);  // (160 & 0x7F) x 4
  EXPECT_EQ(module.chanPan[3], 0);
  EXPECT_EQ(module.chanPan[4], 100);
  EXPECT_EQ(module.chanFlags[4], 1);
  // 64 x 4 is 256, one more than the largest value expected here, so full right is held to 255.
  EXPECT_EQ(module.chanPan[5], 255);
  // Here the disabled channel 2 lies between enabled ones. The count runs up to the last enabled
  // channel, so the gap still takes a place and the result is 4, not 3.
  ASSERT_EQ(Load(ItWriter()
                     .channels(0)
                     .channelPan(0, 32)
                     .channelPan(1, 32)
                     .channelPan(2, 160)
                     .channelPan(3, 0)
                     .bytes()),
            0);
  EXPECT_EQ(module.numChannels, 4);
}

TEST_F(ItLoad, DisabledChannelsKeepTheirCommandsButAreNotHeard) {
  // Channels 1 and 3 are disabled; channel 3 holds a break, channel 5 (disabled, past every
  // enabled one) a note and a tempo change.
  ItWriter w;
  // Muting is done through a channel volume of 0 rather than by dropping the cells, because a
  // break or a tempo change on a disabled channel still steers the whole song. Channel 5 is given
  // no panning here, yet its pattern cell is enough to raise the channel count to 6.
  w.channels(0).channelPan(0, 32).channelPan(1, 128 | 16).channelPan(2, 0).channelPan(3, 128 | 64);
  w.pattern(16)
      .cell(0, 0, {.note = 60, .instrument = 1})
      .cell(0, 1, {.note = 61, .instrument = 1})
      .cell(7, 3, {.command = 3, .parameter = 0})
      .cell(2, 5, {.note = 62, .command = 20, .parameter = 0x50});
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(module.numChannels, 6);
  EXPECT_EQ(module.chanVol[0], 64);
  EXPECT_EQ(module.chanVol[1], 0);
  // The disabled bit does not disturb the panning: (128 | 16) & 0x7F is 16, and 16 x 4 is 64.
  EXPECT_EQ(module.chanPan[1], 64);
  EXPECT_EQ(module.chanVol[2], 64);
  EXPECT_EQ(module.chanVol[3], 0);
  EXPECT_EQ(module.chanPan[3], 255);
  EXPECT_EQ(module.chanVol[5], 0);
  EXPECT_EQ(Row(0, 1, 0), (Bytes{CMD_INSTR, 0, CMD_NOTE, 61}));
  EXPECT_EQ(Row(0, 3, 7), (Bytes{CMD_BREAK, 0}));
  EXPECT_EQ(Row(0, 5, 2), (Bytes{CMD_NOTE, 62, CMD_TEMPO, 0x50}));
}

TEST_F(ItLoad, SampleHeaderFields) {
  ItSampleSpec a = RawSample(100);
  a.name = "Bass";
  // Bit 7 says that the sample's own panning applies, and the low bits hold it: 0xA0 is 0x80 + 32,
  // giving 32 x 4 = 128. The second sample's 0x40 lacks the bit, so it gets no SMP_PAN although
  // its value is still converted, 64 x 4 held to 255.
  a.defaultPan = 0xA0;
  a.volume = 50;
  a.globalVolume = 40;
  // Data present, loop, and ping-pong loop. The second sample's 0x11 has the loop without the
  // ping-pong bit.
  a.flags = 0x01 | 0x10 | 0x40;
  a.loopBegin = 10;
  a.loopEnd = 90;
  a.vibratoSpeed = 3;
  a.vibratoDepth = 4;
  a.vibratoRate = 5;
  a.vibratoType = 1;
  ItSampleSpec b = RawSample(10);
  b.defaultPan = 0x40;
  // Volume 90 and loop end 30 both exceed their limits, the top volume of 64 and the sample's 10
  // frames, and each is expected to be cut back to its limit.
  b.volume = 90;
  b.loopEnd = 30;
  b.flags = 0x11;
  ASSERT_EQ(Load(ItWriter().sample(a).sample(b).bytes()), 0);
  const MODSAMPLE& s = module.samples[0];
  EXPECT_STREQ(s.name, "Bass");
  EXPECT_EQ(s.flags, SMP_PAN | SMP_LOOP | SMP_PINGPONG | SMP_SIGNED);
  EXPECT_EQ(s.defaultPan, 128);
  EXPECT_EQ(s.defaultVol, 50);
  EXPECT_EQ(s.globalVol, 40);
  EXPECT_EQ(s.length, 100u);
  EXPECT_EQ(s.loopStart, 10u);
  EXPECT_EQ(s.loopEnd, 90u);
  EXPECT_EQ(s.autoVib.speed, 3);
  EXPECT_EQ(s.autoVib.depth, 4);
  // The vibrato rate 5 arrives doubled as the sweep.
  EXPECT_EQ(s.autoVib.sweep, 10);
  EXPECT_EQ(s.autoVib.oscFlags, 1 | 0x30);
  const MODSAMPLE& t = module.samples[1];
  EXPECT_EQ(t.flags & SMP_PAN, 0);
  EXPECT_EQ(t.defaultPan, 255);
  EXPECT_EQ(t.defaultVol, 64);
  EXPECT_EQ(t.loopEnd, 10u);  // kept inside the sample
  EXPECT_EQ(t.autoVib.oscFlags, 0);
  EXPECT_EQ(SampleBytes(0), Bytes(100, 1));
}

// The linear frequency of a note and finetune, as the player computes it.
double LinearHz(int note, int fine) {
  // One octave is 768 period units and one semitone 64; halving the finetune makes 128 finetune
  // steps a semitone. Note 49 with finetune 0 gives 7744 - 3136 = 4608, exactly 6 octaves, and
  // 535232 / 64 = 8363 Hz. The two floors copy integer arithmetic. The period must not be
  // negative, which holds for notes up to 121 with finetune 0, since % and / would otherwise round
  // the wrong way.
  int period = 7744 - 64 * note - (fine >> 1);
  double entry = std::floor(535232.0 * std::exp2(-(period % 768) / 768.0));
  return std::floor(entry / std::exp2(period / 768));
}

TEST_F(ItLoad, LinearSlidesTurnRatesIntoRelativeNotesAndFinetunes) {
  // 8363 Hz is the rate that needs no finetune, and 16726 is its double, so their mapped notes
  // differ by exactly 12: 49 and 61. The other rates fall between semitones and need a finetune as
  // well.
  const uint32_t rates[] = {8363, 16726, 22050, 44100, 1000, 96000};
  ItWriter w;
  for (uint32_t rate : rates) {
    ItSampleSpec s = RawSample(2);
    s.middleC = rate;
    w.sample(s);
  }
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(module.samples[0].c4Speed, 0);
  EXPECT_EQ(module.instruments[0].noteMap[60], 49);  // relative note -11
  EXPECT_EQ(module.instruments[1].noteMap[60], 61);
  for (size_t i = 0; i < std::size(rates); ++i) {
    // IT's C-5 (note 60) must sound at the sample's rate, within a finetune step.
    int note = module.instruments[i].noteMap[60];
    double hz = LinearHz(note, module.samples[i].c4Speed);
    // One period unit changes the frequency by about 0.09 %, and rounding down to whole hertz can
    // cost nearly 0.1 % more at 1000 Hz, so 0.2 % is a tight but sufficient margin.
    EXPECT_NEAR(hz, rates[i], rates[i] * 0.002) << rates[i];
  }
  // The same writer is reused with the linear bit cleared. The rate is then kept directly, as half
  // its value (22050 becomes 11025), and the note map is left alone, because no relative note is
  // needed.
  ASSERT_EQ(Load(w.flags(0x01).bytes()), 0);
  EXPECT_EQ(module.samples[2].c4Speed, 11025);
  EXPECT_EQ(module.instruments[2].noteMap[60], 60);
}

TEST_F(ItLoad, SampleSignAndPackingByVersionAndHeader) {
  struct Case {
    uint16_t compatible;
    uint8_t flags, convert;
    uint16_t expected;
  };
  // The created-with version is 0x0214 throughout, so the compatible version decides how the
  // convert byte is read. In that byte bit 0 means signed and bit 2 means delta values; in the
  // sample flags 0x02 means 16-bit and 0x08 compressed.
  const Case cases[] = {
      {0x0100, 0x01, 0x00, 0},           // IT 1.x: unsigned when bit 0 is clear
      {0x0100, 0x01, 0x01, SMP_SIGNED},  // and signed when it is set
      {0x0100, 0x01, 0x04, 0},           // no delta coding before 2.00
      {0x0200, 0x01, 0x04, SMP_DELTA},   // unsigned delta values
      {0x0200, 0x01, 0x05, SMP_SIGNED | SMP_DELTA},
      {0x0202, 0x01, 0x00, 0},  // unsigned
      {0x0202, 0x01, 0x01, SMP_SIGNED},
      {0x0214, 0x03, 0x05, SMP_16BIT | SMP_SIGNED | SMP_DELTA},
      {0x0214, 0x01, 0x01, SMP_SIGNED},           // raw data in a 2.14 file stays raw
      {0x0200, 0x09, 0x01, SMP_SIGNED | 0x1000},  // the sample's own compressed bit decides
  };
  for (const Case& c : cases) {
    ItSampleSpec s = RawSample(64, 0x11);
    s.flags = c.flags;
    s.convert = c.convert;
    if (c.flags & 0x08) {
      // A sample marked as compressed needs a real packed stream, since the 0x11 filler would be
      // taken for block sizes. The length must then be given in frames, because the number of
      // packed bytes says nothing about it.
      s.data = It214Compress(std::vector<int16_t>(64, 5), false);
      s.length = 64;
    }
    ASSERT_EQ(Load(ItWriter().versions(0x0214, c.compatible).sample(s).bytes()), 0);
    EXPECT_EQ(module.samples[0].flags, c.expected)
        << std::hex << c.compatible << " " << int(c.flags);
  }
  // An IT 1.x sample with the sign bit clear reaches the mixer as unsigned data.
  ItSampleSpec old = RawSample(16, 0x80);
  old.convert = 0;
  ASSERT_EQ(Load(ItWriter().versions(0x0100, 0x0100).sample(old).bytes()), 0);
  EXPECT_EQ(device.samples[module.samples[0].handle].flags & 0x02, 0);
  // A raw sample of a 2.14 file reaches the mixer as stored.
  ItSampleSpec raw = RawSample(6, 0x42);
  ASSERT_EQ(Load(ItWriter().sample(raw).bytes()), 0);
  EXPECT_EQ(SampleBytes(0), Bytes(6, 0x42));
}

// Builds a sawtooth that stays within -amplitude..amplitude - 1 by jumping down 2 x amplitude on
// overflow. With step 3 and amplitude 128, 126 is followed by 129 - 256 = -127. The step must be
// positive and at most 2 x amplitude, or one subtraction would not bring the value back into
// range.
std::vector<int16_t> Ramp(size_t frames, int step, int amplitude) {
  std::vector<int16_t> out(frames);
  int v = 0;
  for (size_t i = 0; i < frames; ++i) {
    v += step;
    if (v >= amplitude) v -= 2 * amplitude;
    out[i] = static_cast<int16_t>(v);
  }
  return out;
}

TEST_F(ItLoad, CompressedSamplesDecodeIntoTheMixersBuffer) {
  // The lengths are chosen to cross block borders: 70000 8-bit frames need three blocks of up to
  // 0x8000 frames, and 20000 16-bit frames need two of up to 0x4000. An error in restarting a
  // block would show in the later frames.
  auto frames8 = Ramp(70000, 3, 128);
  auto frames16 = Ramp(20000, 1001, 32768);
  ItSampleSpec a;
  a.data = It214Compress(frames8, false);
  a.length = 70000;
  a.flags = 0x09;
  ItSampleSpec b;
  b.data = It214Compress(frames16, true);
  b.length = 20000;
  b.flags = 0x0B;
  ASSERT_EQ(Load(ItWriter().sample(a).sample(b).bytes()), 0);
  // The first sample's data ends where the second's begins; the last one's at the file end.
  EXPECT_EQ(module.samples[0].length, 70000u);
  EXPECT_EQ(module.samples[0].flags & SMP_PACKING, SMP_PACKED_IT214);
  const Bytes& up8 = SampleBytes(0);
  ASSERT_EQ(up8.size(), 70000u);
  // A stride of 997 samples the whole length without 70000 separate checks. The last frame is
  // checked on its own, because a stream cut short would show there first.
  for (size_t i = 0; i < frames8.size(); i += 997)
    EXPECT_EQ(static_cast<int8_t>(up8[i]), frames8[i]);
  EXPECT_EQ(static_cast<int8_t>(up8.back()), frames8.back());
  const Bytes& up16 = SampleBytes(1);
  // The upload is measured in bytes, so 20000 16-bit frames take 40000.
  ASSERT_EQ(up16.size(), 40000u);
  std::vector<int16_t> words(20000);
  std::memcpy(words.data(), up16.data(), up16.size());
  EXPECT_EQ(words, frames16);
}

TEST_F(ItLoad, It215SamplesCarryDeltaForTheMixersSecondSum) {
  // 100 frames more than one 8-bit block, so the sum below has to carry across the block border
  // while the packed stream restarts there.
  auto frames = Ramp(0x8000 + 100, 5, 128);
  ItSampleSpec s;
  s.data = It214Compress(frames, false, true);
  s.length = static_cast<uint32_t>(frames.size());
  s.flags = 0x09;
  // Bit 0 is signed and bit 2, on a compressed sample, selects the IT 2.15 form. The loader undoes
  // just one of the two sums and leaves SMP_DELTA set, so the mixer knows it must add up once
  // more.
  s.convert = 0x05;
  ASSERT_EQ(Load(ItWriter().sample(s).bytes()), 0);
  EXPECT_EQ(module.samples[0].flags, SMP_SIGNED | SMP_DELTA | SMP_PACKED_IT214);
  const Bytes& up = SampleBytes(0);
  int8_t sum = 0;
  size_t wrong = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    // The sum has to wrap at 8 bits, as the ramp itself does when it jumps from its top to its
    // bottom. Mismatches are counted so that a failure reports one number instead of thousands of
    // lines.
    sum = static_cast<int8_t>(sum + static_cast<int8_t>(up[i]));
    wrong += sum != frames[i];
  }
  EXPECT_EQ(wrong, 0u);
}

TEST_F(ItLoad, PackedSamplesAreBoundedByTheirStream) {
  ItSampleSpec claims;
  claims.data = It214Compress(std::vector<int16_t>(100, 1), false);  // one block of a few bytes
  // The declared length is about 2 billion frames for a stream of 100. Trusting it would ask for a
  // huge buffer, so the length is cut to what the stream can hold at one frame per bit, hence the
  // bound of data.size() x 8 below. The result may still exceed 100, as the bound is an upper
  // limit and not the exact count.
  claims.length = 0x7FFFFFFF;
  claims.flags = 0x09;
  claims.loopBegin = 10;
  claims.loopEnd = 0x7FFFFFF0;
  ItSampleSpec nowhere;
  nowhere.flags = 0x09;
  nowhere.length = 5000;
  nowhere.dataOffset = 0x00FFFFFF;  // beyond the file
  ASSERT_EQ(Load(ItWriter().sample(claims).sample(nowhere).bytes()), 0);
  const MODSAMPLE& s = module.samples[0];
  EXPECT_LE(s.length, claims.data.size() * 8);
  EXPECT_GE(s.length, 100u);
  // The loop end has to be limited after the length has been cut, otherwise the loop would run
  // past the uploaded data.
  EXPECT_EQ(s.loopEnd, s.length);
  EXPECT_EQ(module.samples[1].length, 0u);
  // A sample left without frames is not uploaded and keeps -1 as its handle, so code that looks up
  // device samples must check the length or the handle first.
  EXPECT_EQ(module.samples[1].handle, -1);
  EXPECT_EQ(static_cast<int8_t>(SampleBytes(0)[99]), 1);
}

TEST_F(ItLoad, SampleReaderHandlesEveryPackingValue) {
  Bytes file = ItWriter().sample(RawSample(8)).bytes();
  // The load comes first because ReadSampleData works on the module the loader has open; the last
  // argument is a position in that file.
  ASSERT_EQ(Load(file), 0);
  // The 0x77 filler makes the silent case provable: the zeros checked afterwards can only have
  // been written by the call.
  std::vector<uint8_t> buffer(8 + 64, 0x77);
  EXPECT_EQ(loader->ReadSampleData(buffer.data(), SMP_SIGNED, 8, 0), SampleRead::kGeneric);
  EXPECT_EQ(loader->ReadSampleData(buffer.data(), 0x2000, 8, 0), SampleRead::kFilled);  // silent
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[7], 0);
  // The position equals the file size, so there is not a single packed byte to read, and the call
  // must report failure instead of leaving the buffer's old content to be played.
  EXPECT_EQ(loader->ReadSampleData(buffer.data(), SMP_PACKED_IT214, 8,
                                   static_cast<uint32_t>(file.size())),
            SampleRead::kFailed);
}

TEST_F(ItLoad, InstrumentsNewLayout) {
  std::vector<uint16_t> keyboard(120);
  // An entry holds the note in its low byte and the sample number, counted from 1, in its high
  // byte. Key 60 gives note 62 and sample 2, which is index 1 in the module. Entry 0 is
  // overwritten with a plain 5, whose high byte 0 means no sample; that becomes 0xFF while the
  // note is kept.
  for (int n = 0; n < 120; ++n) keyboard[n] = static_cast<uint16_t>((n + 2) | 2 << 8);
  keyboard[0] = 5;  // no sample
  ItInstrumentSpec ins{.name = "Strings",
                       .keyboard = keyboard,
                       .newNoteAction = 3,
                       .dupCheckType = 1,
                       .dupCheckAction = 2,
                       .fadeout = 256,
                       .globalVolume = 100,
                       .defaultPan = 16};
  ins.volume = {.flags = 0x07,
                .points = {{64, 0}, {32, 10}, {0, 20}},
                .loopBegin = 0,
                .loopEnd = 2,
                .sustainBegin = 1,
                .sustainEnd = 1};
  ins.panning = {.flags = 0x01, .points = {{-32, 0}, {32, 5}}};
  ins.pitch = {
      .flags = 0x01, .points = {{-32, 0}, {0, 5}}, .count = 40, .loopBegin = 30, .loopEnd = 20};
  // Bit 7 works here in the opposite sense to a sample's panning: set, it switches the
  // instrument's panning off. The value is still converted, 64 x 4 held to 255.
  ItInstrumentSpec off{.name = "Off", .defaultPan = 0x80 | 64};
  off.volume = {.flags = 0x01, .points = {}};  // on without points: no envelope
  ItSampleSpec s1 = RawSample(4), s2 = RawSample(4);
  s2.middleC = 16726;  // relative note +1 under linear slides
  ItWriter w;
  // 0x0D combines linear slides (0x08), instruments (0x04) and 0x01. Without 0x04 the instruments
  // would come from the samples, one for each, and without 0x08 the second sample would add no
  // relative note.
  w.flags(0x0D).instrument(ins).instrument(off).sample(s1).sample(s2);
  ASSERT_EQ(Load(w.bytes()), 0);
  ASSERT_EQ(module.numInstruments, 2);
  const MODINSTR& i = module.instruments[0];
  EXPECT_STREQ(i.name, "Strings");
  EXPECT_EQ(i.noteSample[0], 0xFF);
  EXPECT_EQ(i.noteMap[0], 5);
  EXPECT_EQ(i.noteSample[60], 1);
  EXPECT_EQ(i.noteMap[60], 63);  // note 62 + relative note 1
  EXPECT_EQ(i.nna, 3);
  EXPECT_EQ(i.dupCheck, 1);
  EXPECT_EQ(i.dupAction, 2);
  // The new layout counts fadeout in steps of 32, the old one in steps of 64: there a stored 10
  // becomes 640.
  EXPECT_EQ(i.fadeout, 256 * 32);
  EXPECT_EQ(i.globalVol, 100);
  EXPECT_EQ(i.flags & 1, 1);
  EXPECT_EQ(i.defaultPan, 64);
  EXPECT_EQ(i.volEnv.flags, ENV_ON | ENV_LOOP | ENV_SUSTAIN);
  EXPECT_EQ(i.volEnv.numPoints, 3);
  // Volume points are scaled by 4, 64 to 256. Panning points are first moved up by 32 and then
  // scaled, so -32..32 becomes 0..256. Pitch points are moved up by 32 without scaling, so 0
  // becomes 32.
  EXPECT_EQ(i.volEnv.points[0].value, 256);
  EXPECT_EQ(i.volEnv.points[1].value, 128);
  EXPECT_EQ(i.volEnv.points[2].tick, 20);
  EXPECT_EQ(i.volEnv.loopEnd, 2);
  EXPECT_EQ(i.volEnv.susStart, 1);
  EXPECT_EQ(i.panEnv.points[0].value, 0);
  EXPECT_EQ(i.panEnv.points[1].value, 256);
  EXPECT_EQ(i.pitchEnv.points[0].value, 0);
  EXPECT_EQ(i.pitchEnv.points[1].value, 32);
  // The file claims 40 points, with a loop from 30 to 20. The count is cut to 25, the loop end 20
  // is inside and stays, and the loop begin is pulled back to 20 so that it does not lie behind
  // its end.
  EXPECT_EQ(i.pitchEnv.numPoints, 25);  // counts and indices stay inside the 25 points
  EXPECT_EQ(i.pitchEnv.loopEnd, 20);
  EXPECT_EQ(i.pitchEnv.loopStart, 20);
  const MODINSTR& o = module.instruments[1];
  EXPECT_EQ(o.flags & 1, 0);
  EXPECT_EQ(o.defaultPan, 255);
  EXPECT_EQ(o.volEnv.flags & ENV_ON, 0);
  EXPECT_EQ(o.noteSample[60], 0);
}

TEST_F(ItLoad, InstrumentsOldLayout) {
  ItInstrumentSpec ins{.name = "Old",
                       .newNoteAction = 1,
                       .fadeout = 10,
                       .dupNoteCheck = 1,
                       .nodes = {{0, 64}, {8, 32}, {16, 0}}};
  // 0x05 is on plus sustain. The loop bit 0x02 is clear, so ENV_LOOP must stay off although loop
  // points are given. The nodes are written tick first, unlike the points of the new layout: {8,
  // 32} is tick 8 with value 32, scaled to 128.
  ins.volume = {.flags = 0x05, .loopBegin = 0, .loopEnd = 1, .sustainBegin = 2, .sustainEnd = 2};
  ItWriter w;
  w.versions(0x0100, 0x0100).flags(0x04).instrument(ins).sample(RawSample(4));
  ASSERT_EQ(Load(w.bytes()), 0);
  const MODINSTR& i = module.instruments[0];
  EXPECT_STREQ(i.name, "Old");
  EXPECT_EQ(i.nna, 1);
  EXPECT_EQ(i.fadeout, 640);
  EXPECT_EQ(i.dupCheck, 1);
  EXPECT_EQ(i.dupAction, 0);
  EXPECT_EQ(i.volEnv.flags, ENV_ON | ENV_SUSTAIN);
  EXPECT_EQ(i.volEnv.numPoints, 3);
  EXPECT_EQ(i.volEnv.points[1].tick, 8);
  EXPECT_EQ(i.volEnv.points[1].value, 128);
  EXPECT_EQ(i.volEnv.susStart, 2);
  EXPECT_EQ(i.noteSample[10], 0);
  EXPECT_EQ(i.noteMap[10], 10);  // Amiga slides: no relative note
}

TEST_F(ItLoad, InstrumentHeaderPastTheEndFailsWith8) {
  ItWriter w;
  w.flags(0x0D).instrument({.name = "x"}).sample(RawSample(4));
  Bytes file = w.bytes();
  // The header takes 192 bytes, the order list two, and 32-bit offsets follow, low byte first.
  // Writing 0x40 into the highest byte moves the instrument header to 1 GiB or beyond, far outside
  // the file.
  size_t offsetAt = 192 + 2;  // after the two orders: the instrument offset
  file[offsetAt + 3] = 0x40;
  EXPECT_EQ(Load(file), QX_ERR_CORRUPT);
}

TEST_F(ItLoad, DamagedHeadersFailWith8AndSampleHeadersPastTheEndAreEmpty) {
  Bytes file = ItWriter().sample(RawSample(4)).pattern(64).bytes();
  // 100 bytes end inside the 192-byte header, so not even the fixed fields are complete.
  EXPECT_EQ(Load(Bytes(file.begin(), file.begin() + 100)), QX_ERR_CORRUPT);
  Bytes tables = file;
  // Bytes 36 and 37 are the sample count, low byte first, and become 0x7FFF, or 32767. At 4 bytes
  // for each offset that table alone would take 131068 bytes.
  tables[36] = 0xFF;  // 255 samples: the offset tables run past the end
  tables[37] = 0x7F;
  EXPECT_EQ(Load(tables), QX_ERR_CORRUPT);
  Bytes sample = file;
  size_t sampleOffsetAt = 192 + 2;
  sample[sampleOffsetAt + 3] = 0x40;  // the sample header lies beyond the file
  // Unlike an instrument header, a sample header outside the file does not fail the load; the
  // sample is left empty and the rest of the song stays playable.
  ASSERT_EQ(Load(sample), 0);
  EXPECT_EQ(module.samples[0].length, 0u);
}

TEST_F(ItLoad, PatternUnpackingRepeatsTheChannelsLastValues) {
  // Row 0: channel 1 with a new mask reading all four fields; channel 3 (disabled) a note.
  // Row 1: channel 1 with its last mask, new values. Row 2: mask 0xF0 repeats them all.
  // Row 3: note off, cut and an out-of-range note.
  // clang-format off
  Bytes packed = {0x81, 0x0F, 60, 1, 32, 1, 3, 0x83, 0x01, 50, 0,
                  0x01, 61, 2, 33, 20, 0x40, 0,
                  0x81, 0xF0, 0,
                  0x81, 0x01, 0xFF, 0x82, 0x01, 0xFE, 0};
  // clang-format on
  Bytes packed2 = {0x81, 0x01, 120, 0};
  ItWriter w;
  // Hand-packed bytes are used so that the reader is tested against known input rather than
  // against the writer's own packing.
  w.channels(2).orders({0, 1}).rawPattern(4, packed).rawPattern(1, packed2);
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(module.numChannels, 3);  // the disabled third channel has an entry
  EXPECT_EQ(Row(0, 2, 0), (Bytes{CMD_NOTE, 50}));
  EXPECT_EQ(Row(0, 0, 0), (Bytes{CMD_INSTR, 0, CMD_NOTE, 60, CMD_SET_VOL, 32, CMD_SPEED, 3}));
  Bytes row1 = {CMD_INSTR, 1, CMD_NOTE, 61, CMD_SET_VOL, 33, CMD_TEMPO, 0x40};
  EXPECT_EQ(Row(0, 0, 1), row1);
  EXPECT_EQ(Row(0, 0, 2), row1);
  EXPECT_EQ(Row(0, 0, 3), (Bytes{CMD_KEY_OFF}));
  EXPECT_EQ(Row(0, 1, 3), (Bytes{CMD_NOTE_CUT}));
  EXPECT_TRUE(Row(0, 1, 0).empty());
  // Note 120 is one past the last playable note, 119, so it produces no command.
  EXPECT_TRUE(Row(1, 0, 0).empty());
}

TEST_F(ItLoad, WriterPackedCellsRoundTrip) {
  ItWriter w;
  w.channels(3).pattern(8);
  for (int r = 0; r < 8; ++r) {
    // Note 48 and 49 alternate while the other fields stay the same, which gives both changing and
    // repeating values from row to row. The empty channel 1 between the two used ones shows that
    // no value leaks into a neighbour.
    w.cell(r, 0,
           {.note = 48 + (r % 2), .instrument = 1, .volume = 40, .command = 4, .parameter = 2});
    w.cell(r, 2, {.note = 60, .command = 19, .parameter = 0xB1});
  }
  ASSERT_EQ(Load(w.bytes()), 0);
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(Row(0, 0, r), (Bytes{CMD_INSTR, 0, CMD_NOTE, static_cast<uint8_t>(48 + r % 2),
                                   CMD_SET_VOL, 40, CMD_VOL_SLIDE_FINE, 2}));
    EXPECT_EQ(Row(0, 2, r), (Bytes{CMD_NOTE, 60, CMD_SPECIAL, 0xB1}));
    EXPECT_TRUE(Row(0, 1, r).empty());
  }
}

TEST_F(ItLoad, EmptyDamagedAndLongPatterns) {
  ItWriter w;
  w.channels(64).orders({0, 1, 2, 3, 4});
  // Two kinds of pattern without rows, one that holds no data and one that declares 0 rows. Both
  // must become 64 empty rows, since an order still points at each.
  w.emptyPattern();
  w.pattern(0);
  // Busy rows first, then a long run of empty ones: the track writer's buffer must hold them all.
  w.pattern(2000);
  for (int r = 0; r < 60; ++r)
    w.cell(r, 1, {.note = r, .instrument = r + 1, .volume = r, .command = 19, .parameter = r});
  // Row 255 is the last one kept and row 256 the first one cut, so the note 2 has to survive and
  // the note 3 has to vanish without disturbing it.
  w.cell(255, 1, {.note = 2}).cell(256, 1, {.note = 3});
  w.pattern(256).cell(255, 63, {.note = 1});  // 16384 cells: beyond the first buffer
  w.pattern(1);
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(module.patternRows[0], 64);
  EXPECT_EQ(module.patternRows[1], 64);
  EXPECT_EQ(module.patternRows[2], 256);  // cut to the longest pattern the model keeps
  EXPECT_EQ(Row(2, 1, 255), (Bytes{CMD_NOTE, 2}));
  EXPECT_EQ(module.patternRows[3], 256);
  EXPECT_EQ(module.patternRows[4], 1);
  EXPECT_EQ(Row(3, 63, 255), (Bytes{CMD_NOTE, 1}));
  EXPECT_TRUE(Row(0, 5, 10).empty());
}

// One translation rule: a single cell and the bytes it must become. The expected bytes are
// commands, each followed by its parameter; an empty list means that the cell is dropped.
struct RowCase {
  const char* what;
  uint16_t flags;  // 0x01 and 0x09 (linear slides): new mode; 0x11 (old effects): compatible mode
  ItCellSpec cell;
  Bytes expected;
};

// WithParamInterface is used instead of TestWithParam because ItLoad already derives from the
// Google Test base class, and TestWithParam would bring in a second copy of it.
class ItRows : public ItLoad, public ::testing::WithParamInterface<RowCase> {};

TEST_P(ItRows, CellTranslatesToCommands) {
  ItWriter w;
  // The cell sits in row 5 with empty rows before and after it, so the track must also keep its
  // place across rows without commands.
  w.flags(GetParam().flags).pattern(8).cell(5, 0, GetParam().cell);
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(Row(0, 0, 5), GetParam().expected);
}

// Bit 0x10 selects the compatible mode, and linear slides alone do not: vibrato and panning give
// the same commands under kLinear as under kNew. In compatible mode a panning of 0x30 is doubled
// to 0x60 and 0x80 is held to 255, while the new mode passes 0x80 through.
constexpr uint16_t kNew = 0x01, kLinear = 0x09, kOld = 0x11;

// The volume column packs several effects into ranges, and the distance from the range's start is
// the amount: 67 - 65 = 2 gives fine up 0x2F, 78 - 75 = 3 gives 0xF3, 94 - 85 = 9 gives 0x90, 208
// - 203 = 5 is the vibrato depth. Panning is (v - 128) x 4, held to 255. A break row is written as
// two decimal digits, so 63 becomes 0x63, and rows above 99 become 0x99. K and L each need two
// commands.
INSTANTIATE_TEST_SUITE_P(
    Cells, ItRows,
    ::testing::Values(
        RowCase{"volume 0", kNew, {.volume = 0}, {CMD_SET_VOL, 0}},
        RowCase{"volume 64", kNew, {.volume = 64}, {CMD_SET_VOL, 64}},
        RowCase{"fine up", kNew, {.volume = 67}, {CMD_VOL_SLIDE_FINE, 0x2F}},
        RowCase{"fine down", kNew, {.volume = 78}, {CMD_VOL_SLIDE_FINE, 0xF3}},
        RowCase{"slide up", kNew, {.volume = 94}, {CMD_VOL_SLIDE_FINE, 0x90}},
        RowCase{"slide down", kNew, {.volume = 96}, {CMD_VOL_SLIDE_FINE, 0x01}},
        RowCase{"pitch slide dropped", kNew, {.volume = 110}, {}},
        RowCase{"panning 0", kNew, {.volume = 128}, {CMD_SET_PAN, 0}},
        RowCase{"panning 32", kNew, {.volume = 160}, {CMD_SET_PAN, 128}},
        RowCase{"panning 64", kNew, {.volume = 192}, {CMD_SET_PAN, 255}},
        RowCase{"portamento first", kNew, {.volume = 193}, {CMD_TONE_PORTA, 1}},
        RowCase{"portamento last", kNew, {.volume = 202}, {CMD_TONE_PORTA, 0}},
        RowCase{"vibrato depth", kNew, {.volume = 208}, {CMD_VIBRATO, 5}},
        RowCase{"above 212", kNew, {.volume = 213}, {}},
        RowCase{"speed", kNew, {.command = 1, .parameter = 0}, {CMD_SPEED, 0}},
        RowCase{"break to row 16", kNew, {.command = 3, .parameter = 0x10}, {CMD_BREAK, 0x16}},
        RowCase{"break to row 9", kNew, {.command = 3, .parameter = 9}, {CMD_BREAK, 0x09}},
        RowCase{"break to row 63", kLinear, {.command = 3, .parameter = 63}, {CMD_BREAK, 0x63}},
        RowCase{"break beyond 99", kNew, {.command = 3, .parameter = 150}, {CMD_BREAK, 0x99}},
        RowCase{
            "volume slide", kNew, {.command = 4, .parameter = 0x0F}, {CMD_VOL_SLIDE_FINE, 0x0F}},
        RowCase{"porta down", kNew, {.command = 5, .parameter = 0xF1}, {CMD_PORTA_DOWN_FINE, 0xF1}},
        RowCase{"porta up", kNew, {.command = 6, .parameter = 0xE1}, {CMD_PORTA_UP_FINE, 0xE1}},
        RowCase{"tone portamento", kNew, {.command = 7, .parameter = 0}, {CMD_TONE_PORTA, 0}},
        RowCase{"vibrato new", kNew, {.command = 8, .parameter = 0x44}, {CMD_VIBRATO_FINE, 0x44}},
        RowCase{"vibrato compatible", kOld, {.command = 8, .parameter = 0x44}, {CMD_VIBRATO, 0x44}},
        RowCase{
            "vibrato linear", kLinear, {.command = 8, .parameter = 0x44}, {CMD_VIBRATO_FINE, 0x44}},
        RowCase{"tremor new", kNew, {.command = 9, .parameter = 0x21}, {CMD_TREMOR_MEM, 0x21}},
        RowCase{"tremor compatible", kOld, {.command = 9, .parameter = 0x21}, {CMD_TREMOR, 0x21}},
        RowCase{"arpeggio", kNew, {.command = 10, .parameter = 0x37}, {CMD_ARPEGGIO, 0x37}},
        RowCase{"K new",
                kNew,
                {.command = 11, .parameter = 3},
                {CMD_VIBRATO_FINE, 0, CMD_VOL_SLIDE_FINE, 3}},
        RowCase{"K compatible",
                kOld,
                {.command = 11, .parameter = 3},
                {CMD_VIBRATO, 0, CMD_VOL_SLIDE_FINE, 3}},
        RowCase{"L new",
                kNew,
                {.command = 12, .parameter = 3},
                {CMD_TONE_PORTA_CONT, 0, CMD_VOL_SLIDE_FINE, 3}},
        RowCase{"L compatible",
                kOld,
                {.command = 12, .parameter = 3},
                {CMD_TONE_PORTA, 0, CMD_VOL_SLIDE_FINE, 3}},
        RowCase{"channel volume", kNew, {.command = 13, .parameter = 40}, {CMD_CHAN_VOL, 40}},
        RowCase{"channel slide", kNew, {.command = 14, .parameter = 2}, {CMD_CHAN_VOL_SLIDE, 2}},
        RowCase{"offset", kNew, {.command = 15, .parameter = 0}, {CMD_OFFSET, 0}},
        RowCase{"pan slide", kNew, {.command = 16, .parameter = 0x10}, {CMD_PAN_SLIDE_FINE, 0x10}},
        RowCase{"retrigger new", kNew, {.command = 17, .parameter = 0x50}, {CMD_RETRIG, 1}},
        RowCase{
            "retrigger new interval", kNew, {.command = 17, .parameter = 0x53}, {CMD_RETRIG, 0x53}},
        RowCase{
            "retrigger compatible", kOld, {.command = 17, .parameter = 0x50}, {CMD_RETRIG, 0x50}},
        RowCase{"tremolo", kNew, {.command = 18, .parameter = 0x11}, {CMD_TREMOLO, 0x11}},
        RowCase{"special", kNew, {.command = 19, .parameter = 0x73}, {CMD_SPECIAL, 0x73}},
        RowCase{"tempo slide dropped", kNew, {.command = 20, .parameter = 0x20}, {}},
        RowCase{"tempo", kNew, {.command = 20, .parameter = 0x21}, {CMD_TEMPO, 0x21}},
        RowCase{"fine vibrato dropped", kNew, {.command = 21, .parameter = 0x11}, {}},
        RowCase{"global volume", kNew, {.command = 22, .parameter = 0x80}, {CMD_SET_GVOL, 0x80}},
        RowCase{"global slide", kNew, {.command = 23, .parameter = 0x01}, {CMD_GVOL_SLIDE_FINE, 1}},
        RowCase{"panning new", kNew, {.command = 24, .parameter = 0x80}, {CMD_SET_PAN, 0x80}},
        RowCase{"panning linear", kLinear, {.command = 24, .parameter = 0x80}, {CMD_SET_PAN, 0x80}},
        RowCase{"panning compatible 0x80",
                kOld,
                {.command = 24, .parameter = 0x80},
                {CMD_SET_PAN, 255}},
        RowCase{
            "panning compatible", kOld, {.command = 24, .parameter = 0x30}, {CMD_SET_PAN, 0x60}},
        RowCase{"panbrello dropped", kNew, {.command = 25, .parameter = 0x11}, {}},
        RowCase{"Z macro", kNew, {.command = 26, .parameter = 0x11}, {CMD_MIDI_MACRO, 0x11}},
        RowCase{
            "smooth macro as Z", kNew, {.command = 28, .parameter = 0x22}, {CMD_MIDI_MACRO, 0x22}},
        RowCase{"beyond dropped", kNew, {.command = 29, .parameter = 0x11}, {}},
        RowCase{"order of fields",
                kNew,
                {.note = 50, .instrument = 3, .volume = 20, .command = 1, .parameter = 2},
                {CMD_INSTR, 2, CMD_NOTE, 50, CMD_SET_VOL, 20, CMD_SPEED, 2}}),
    NameAfterWhat());

TEST_F(ItLoad, GoodCorpusLoadsWithTheHeadersCounts) {
  SKIP_WITHOUT_CORPUS();
  auto files = CorpusFiles("good", "it");
  ASSERT_FALSE(files.empty());
  for (const auto& path : files) {
    SCOPED_TRACE(path);
    Bytes file = ReadWholeFile(path);
    // Reads a 16-bit header field, low byte first, without checking the size; it is called after a
    // successful Load, which refuses files shorter than the header.
    auto u16 = [&](size_t at) { return file[at] | file[at + 1] << 8; };
    ASSERT_EQ(Load(file), 0);
    bool instruments = u16(44) & 0x04;
    EXPECT_EQ(module.numSamples, u16(36));
    EXPECT_EQ(module.numInstruments, instruments ? u16(34) : u16(36));
    EXPECT_GE(module.numPatterns, u16(38));
    // One extra pattern is allowed: the empty one that the loader appends when orders name
    // patterns the file does not hold.
    EXPECT_LE(module.numPatterns, u16(38) + 1);
    EXPECT_GT(module.numOrders, 0);
    // Every sample with data reaches the mixer with all its frames.
    for (int s = 0; s < module.numSamples; ++s) {
      const MODSAMPLE& smp = module.samples[s];
      if (smp.length == 0) continue;
      ASSERT_GE(smp.handle, 0);
      // Lengths are in frames but the device stores bytes, so 16-bit samples must take twice their
      // length.
      size_t width = (smp.flags & SMP_16BIT) ? 2 : 1;
      EXPECT_EQ(device.samples[smp.handle].bytes.size(), smp.length * width);
    }
  }
}

TEST_F(ItLoad, CompressedCorpusSamplesDecodeToSound) {
  SKIP_WITHOUT_CORPUS();
  for (const char* name : {"reverse_it.it", "play_it_extreme_filter.it"}) {
    for (const char* set : {"good", "bad"}) {
      std::string path = std::string(QX_CORPUS_DIR) + "/" + set + "/it/" + name;
      Bytes file = ReadWholeFile(path);
      // Each name is tried in both sets, and a path that gives no bytes is passed over.
      if (file.empty()) continue;
      SCOPED_TRACE(path);
      ASSERT_EQ(Load(file), 0);
      for (int s = 0; s < module.numSamples; ++s) {
        const MODSAMPLE& smp = module.samples[s];
        // Raw samples say nothing about the decoder and are skipped; so are empty ones, which have
        // no device entry to look up.
        if (!(smp.flags & SMP_PACKING) || smp.length == 0) continue;
        const Bytes& up = device.samples[smp.handle].bytes;
        // Decoded audio (after the mixer's sum for IT 2.15) swings both ways.
        int low = 0, high = 0;
        int8_t value = 0;
        for (uint8_t b : up) {
          // With SMP_DELTA the bytes are differences, and the sum must wrap at 8 bits to follow
          // the mixer. Otherwise each byte stands for itself, reread as signed so that 0xFF counts
          // as -1 and not 255.
          value = (smp.flags & SMP_DELTA) ? static_cast<int8_t>(value + static_cast<int8_t>(b))
                                          : static_cast<int8_t>(b);
          low = std::min(low, static_cast<int>(value));
          high = std::max(high, static_cast<int>(value));
        }
        // Silence or a stream that breaks off at once stays near 0 and fails both limits. The
        // check proves movement in both directions, not exact frames.
        EXPECT_LT(low, -8);
        EXPECT_GT(high, 8);
      }
    }
  }
}

TEST_F(ItLoad, BadCorpusLoadsOrFailsWithACode) {
  SKIP_WITHOUT_CORPUS();
  for (const auto& path : CorpusFiles("bad", "it")) {
    SCOPED_TRACE(path);
    int result = Load(ReadWholeFile(path));
    // A damaged file may still load, so the test accepts success as well as the two expected
    // errors. What it rules out is a crash or an unexpected code.
    EXPECT_TRUE(result == 0 || result == QX_ERR_CORRUPT || result == QX_ERR_NO_MEMORY) << result;
  }
}

TEST_F(ItLoad, InstrumentFilterBytesAndTheFilterEnvelope) {
  ItInstrumentSpec filtered;
  // Bit 7 marks the filter value as set and is kept in the module, so the reader of these fields
  // has to test and mask it. The second instrument's 50 is stored unchanged without the bit.
  filtered.filterCutoff = 0x80 | 40;
  filtered.filterResonance = 0x80 | 100;
  // 0x80 in the envelope flags turns the pitch envelope into a filter envelope; the points are
  // converted in the same way, with 32 added.
  filtered.pitch = {.flags = 0x81, .points = {{32, 0}, {-32, 20}}};
  ItInstrumentSpec plain;
  plain.filterCutoff = 50;  // bit 7 clear: not set
  plain.pitch = {.flags = 0x01, .points = {{4, 0}}};
  ASSERT_EQ(Load(ItWriter()
                     .flags(0x0D)
                     .sample(RawSample(8))
                     .instrument(filtered)
                     .instrument(plain)
                     .bytes()),
            0);
  const MODINSTR& a = module.instruments[0];
  EXPECT_EQ(a.filterCutoff, 0x80 | 40);
  EXPECT_EQ(a.filterResonance, 0x80 | 100);
  EXPECT_EQ(a.pitchEnv.flags, ENV_ON | ENV_FILTER);
  EXPECT_EQ(a.pitchEnv.points[0].value, 64);  // value + 32: full cutoff
  EXPECT_EQ(a.pitchEnv.points[1].value, 0);
  const MODINSTR& b = module.instruments[1];
  EXPECT_EQ(b.filterCutoff, 50);
  EXPECT_EQ(b.pitchEnv.flags, ENV_ON);
}

TEST_F(ItLoad, MacrosAreTheTrackersOwnUnlessTheFileEmbedsThem) {
  ASSERT_EQ(Load(ItWriter().bytes()), 0);
  // These are the defaults when the file embeds nothing. Parameter macro 0 sets the cutoff from
  // the effect's parameter, and the first 16 fixed macros set resonance in steps of 8, so number
  // 15 gives 15 x 8 = 120.
  EXPECT_EQ(module.paramMacros[0].kind, MACRO_CUTOFF);
  EXPECT_EQ(module.paramMacros[0].value, kMacroParameter);
  EXPECT_EQ(module.paramMacros[1].kind, MACRO_NONE);
  EXPECT_EQ(module.fixedMacros[0].kind, MACRO_RESONANCE);
  EXPECT_EQ(module.fixedMacros[0].value, 0);
  EXPECT_EQ(module.fixedMacros[15].value, 120);
  EXPECT_EQ(module.fixedMacros[16].kind, MACRO_NONE);

  // The embedded macros lie behind the edit history, so their position depends on its size. Both
  // settings must lead to the same macros.
  for (int history : {-1, 3}) {
    ItWriter w;
    // Numbers below 0x80 are parameter macros and those from 0x80 on are fixed ones. After F0F0,
    // 00 selects cutoff and 01 resonance; then comes z for the effect's parameter or two hex
    // digits for a fixed value, so F0F00140 is resonance 0x40. Spaces and lower case must make no
    // difference.
    w.editHistory(history).macro(0, "F0F000z").macro(1, "f0 f0 01 z").macro(0x80, "F0F00140");
    w.macro(0x81, "F0F0007F").macro(0x82, "FC").macro(0x83, "F0F001zz");
    ASSERT_EQ(Load(w.bytes()), 0);
    EXPECT_EQ(module.paramMacros[1].kind, MACRO_RESONANCE) << history;
    EXPECT_EQ(module.paramMacros[1].value, kMacroParameter);
    EXPECT_EQ(module.fixedMacros[0].kind, MACRO_RESONANCE);
    EXPECT_EQ(module.fixedMacros[0].value, 0x40);
    EXPECT_EQ(module.fixedMacros[1].kind, MACRO_CUTOFF);
    EXPECT_EQ(module.fixedMacros[1].value, 127);
    EXPECT_EQ(module.fixedMacros[2].kind, MACRO_NONE);  // other MIDI: nothing here
    EXPECT_EQ(module.fixedMacros[3].kind, MACRO_NONE);  // not a value
    EXPECT_EQ(module.fixedMacros[4].kind, MACRO_NONE);  // empty in the embedded set
  }
}

TEST_F(ItLoad, AnEmbeddedConfigurationBeyondTheFileLeavesTheTrackersMacros) {
  ItWriter w;
  // The embedded macro 0 sets resonance while the default sets cutoff, so the kind read afterwards
  // tells which of the two was used.
  w.editHistory(0).macro(0, "F0F001z").orders({0, 0xFF}).pattern(4);
  Bytes file = w.bytes();
  const size_t history = 192 + 2 + 4 * 1;  // after the order list and the one pattern offset
  // Confirms that the computed position really is the history's entry count, written as 0, before
  // the test overwrites it; a change in the writer's layout would stop the test here.
  ASSERT_EQ(file[history], 0);
  file[history] = file[history + 1] = 0xFF;  // 65535 entries: the configuration lies far beyond
  // The load must still succeed: a configuration out of reach costs the song its own macros and
  // nothing else.
  ASSERT_EQ(Load(file), 0);
  EXPECT_EQ(module.paramMacros[0].kind, MACRO_CUTOFF);
  EXPECT_EQ(module.fixedMacros[0].kind, MACRO_RESONANCE);
}

}  // namespace
