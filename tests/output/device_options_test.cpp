// The option word, buffer sizes, capability fallbacks and open error codes.
#include "output/device_options.h"

#include <gtest/gtest.h>

#include "output/waveout_device.h"
#include "output_probes.h"

namespace {

// In the expected values, stereo, sixteenBit and functionCallback have three states: 1 or 0 when a
// bit of the pair is set, and -1 when neither is, which leaves the choice open.
struct OptionCase {
  uint64_t options;
  DeviceOptions expect;
};

class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, DecodeEveryField) {
  const OptionCase& c = GetParam();
  DeviceOptions d = DecodeOptions(c.options);
  EXPECT_EQ(d.rate, c.expect.rate);
  EXPECT_EQ(d.stereo, c.expect.stereo);
  EXPECT_EQ(d.sixteenBit, c.expect.sixteenBit);
  EXPECT_EQ(d.functionCallback, c.expect.functionCallback);
  EXPECT_EQ(d.interpolation, c.expect.interpolation);
  EXPECT_EQ(d.quality, c.expect.quality);
  EXPECT_EQ(d.bufferMs, c.expect.bufferMs);
  EXPECT_EQ(d.bufferCount, c.expect.bufferCount);
}

// The rate fills the low 18 bits, the buffer milliseconds take 12 bits from bit 28, and the buffer
// count starts at bit 40. The last row fills the first two fields, giving 0x3FFFF and 4095, to
// show that neither spills into its neighbours.
INSTANTIATE_TEST_SUITE_P(
    Table, Options,
    ::testing::Values(
        // The words as raw numbers, so that a name standing for the wrong bit shows here.
        OptionCase{QX_DEFAULT_DEVICE_OPTIONS, {44100, 1, 1, 1, true, true, 200, 6}},
        OptionCase{QxOptionBuffers(100, 15) | 1000, {1000, -1, -1, -1, false, false, 100, 15}},
        OptionCase{0x3A8AC44, {44100, 1, 1, 1, false, true, 0, 0}},  // both refill bits
        // Both bits of a pair: stereo, 16-bit and the callback function win.
        OptionCase{0x1FC0000 | 22050, {22050, 1, 1, 1, true, false, 0, 0}},
        OptionCase{0x940000 | 8000 | (50ull << 28) | (15ull << 40),
                   {8000, 0, 0, 0, false, false, 50, 15}},
        OptionCase{0x3FFFF | (0xFFFull << 28), {0x3FFFF, -1, -1, -1, false, false, 4095, 0}}));

struct BufferCase {
  uint32_t ms, rate;
  bool stereo, sixteenBit;
  uint32_t bytes;
};

class Buffers : public ::testing::TestWithParam<BufferCase> {};

TEST_P(Buffers, MillisecondsToBytesInMultiplesOfEight) {
  const BufferCase& c = GetParam();
  // At 50 ms and 22050 Hz, mono 8-bit gives 1102 whole frames of one byte, which becomes 1104. At
  // 1 ms and 44100 Hz the fraction is dropped first: 44 frames of two bytes are 88, already a
  // multiple of eight.
  EXPECT_EQ(BufferBytes(c.ms, c.rate, c.stereo, c.sixteenBit), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Table, Buffers,
                         ::testing::Values(BufferCase{200, 44100, true, true, 35280},
                                           BufferCase{50, 22050, false, false, 1104},
                                           BufferCase{1, 44100, false, true, 88},
                                           BufferCase{0, 44100, true, true, 0}));

TEST(Caps, OneChannelPlaysMonoAndNoSixteenBitFormatsPlay8Bit) {
  bool stereo = true, sixteen = true;
  ApplyDeviceCaps({"", waveout::kAllFormats, 1}, stereo, sixteen);
  EXPECT_FALSE(stereo);
  EXPECT_TRUE(sixteen);
  // Only stereo is set again. The first call must have left sixteen true, so the false expected
  // below comes from the second call.
  stereo = true;
  ApplyDeviceCaps({"", 0x333, 2}, stereo, sixteen);
  EXPECT_TRUE(stereo);
  EXPECT_FALSE(sixteen);
}

TEST(OpenErrors, LayerResultsBecomeEngineCodes) {
  EXPECT_EQ(OpenErrorCode(waveout::kBadFormat), 3);
  EXPECT_EQ(OpenErrorCode(waveout::kAllocated), 9);
  // A general failure and a bad device id share code 10; only a bad format and a device already in
  // use are told apart.
  EXPECT_EQ(OpenErrorCode(waveout::kError), 10);
  EXPECT_EQ(OpenErrorCode(waveout::kBadDeviceId), 10);
}

TEST(Configure, AppliesTheOptionsToTheMixer) {
  WaveOutDevice device;
  const WaveOutDeviceProbe probe{device};
  EXPECT_EQ(probe.Options(), 0x3A8AC44u);  // before any Configure
  // One device configured again and again: interpolation and quality follow their bit every time,
  // a pair left clear keeps its setting, and the rate keeps 16 bits.
  const struct Step {
    uint64_t options;
    MixerOutput output;
    int functionCallback;
    uint16_t bufferMs, bufferCount;
  } steps[] = {
      {QX_DEFAULT_DEVICE_OPTIONS, {44100, true, true, true, true}, 1, 200, 6},
      {22050 | (50ull << 28) | (4ull << 40), {22050, true, true, false, false}, 1, 50, 4},
      {8000 | 0x40000 | 0x100000 | 0x800000, {8000, false, false, false, false}, 0, 0, 0},
      {11025 | 0x2000000 | 0x400000, {11025, false, false, true, true}, 0, 0, 0},
      {0x20000 | 100, {100, false, false, false, false}, 0, 0, 0},
  };
  // The steps depend on their order. The second names no stereo or 16-bit bit and so keeps the
  // first one's true values, while the last inherits mono and 8-bit from the third. Its rate
  // field, 0x20000 + 100, is cut to 100 by the 16-bit rate.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.options);
    device.Configure(s.options, nullptr);
    // The kept word is only 32 bits wide, so the buffer count at bit 40 is lost from it and is
    // checked through its own field below.
    EXPECT_EQ(probe.Options(), static_cast<uint32_t>(s.options));
    EXPECT_TRUE(probe.Mixer().Output() == s.output);
    EXPECT_EQ(probe.FunctionCallback(), s.functionCallback);
    EXPECT_EQ(probe.BufferMs(), s.bufferMs);
    EXPECT_EQ(probe.BufferCount(), s.bufferCount);
  }
}

TEST(Configure, PassesTheEchoRecordOn) {
  WaveOutDevice device;
  const ChannelMixerProbe mixer{WaveOutDeviceProbe{device}.Mixer()};
  REVERBVALUES r{};
  r.echo[0] = {1000, 32};
  device.Configure(QX_DEFAULT_DEVICE_OPTIONS, &r);
  // Delays are in tenths of a millisecond: 1000 * 44100 / 10000 is 4410 frames.
  EXPECT_EQ(mixer.EchoStage().echoCount, 1u);
  EXPECT_EQ(mixer.EchoStage().echoDelay[0], 4410u);
  // Configuring with a null record must remove the earlier tap, not keep it.
  device.Configure(QX_DEFAULT_DEVICE_OPTIONS, nullptr);
  EXPECT_EQ(mixer.EchoStage().echoCount, 0u);
}

}  // namespace
