// The option word, buffer sizes, capability fallbacks and open error codes.
#include "output/device_options.h"

#include <gtest/gtest.h>

#include "output/waveout_device.h"
#include "output_probes.h"

namespace {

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

INSTANTIATE_TEST_SUITE_P(
    Table, Options,
    ::testing::Values(
        OptionCase{QX_DEFAULT_DEVICE_OPTIONS, {44100, 1, 1, 1, true, true, 200, 6}},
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
  stereo = true;
  ApplyDeviceCaps({"", 0x333, 2}, stereo, sixteen);
  EXPECT_TRUE(stereo);
  EXPECT_FALSE(sixteen);
}

TEST(OpenErrors, LayerResultsBecomeEngineCodes) {
  EXPECT_EQ(OpenErrorCode(waveout::kBadFormat), 3);
  EXPECT_EQ(OpenErrorCode(waveout::kAllocated), 9);
  EXPECT_EQ(OpenErrorCode(waveout::kError), 10);
  EXPECT_EQ(OpenErrorCode(waveout::kBadDeviceId), 10);
}

TEST(Configure, AppliesTheOptionsToTheMixer) {
  WaveOutDevice device;
  const WaveOutDeviceProbe probe{device};
  EXPECT_EQ(probe.Options(), 0x3A8AC44u);  // before any Configure
  device.Configure(QX_DEFAULT_DEVICE_OPTIONS, nullptr);
  EXPECT_EQ(probe.Options(), static_cast<uint32_t>(QX_DEFAULT_DEVICE_OPTIONS));
  MixerOutput out = probe.Mixer().Output();
  EXPECT_EQ(out.rate, 44100);
  EXPECT_TRUE(out.stereo);
  EXPECT_TRUE(out.sixteenBit);
  EXPECT_TRUE(out.interpolation);
  EXPECT_TRUE(out.quality);
  EXPECT_EQ(probe.FunctionCallback(), 1);
  EXPECT_EQ(probe.BufferMs(), 200);
  EXPECT_EQ(probe.BufferCount(), 6);
  // Interpolation and quality follow their bit every time; unset pairs keep their setting.
  device.Configure(22050 | (50ull << 28) | (4ull << 40), nullptr);
  out = probe.Mixer().Output();
  EXPECT_EQ(out.rate, 22050);
  EXPECT_FALSE(out.interpolation);
  EXPECT_FALSE(out.quality);
  EXPECT_TRUE(out.stereo);
  EXPECT_TRUE(out.sixteenBit);
  EXPECT_EQ(probe.FunctionCallback(), 1);
  // The rate keeps 16 bits.
  device.Configure(0x20000 | 100, nullptr);
  EXPECT_EQ(probe.Mixer().Output().rate, 100);
}

TEST(Configure, PassesTheEchoRecordOn) {
  WaveOutDevice device;
  const ChannelMixerProbe mixer{WaveOutDeviceProbe{device}.Mixer()};
  REVERBVALUES r{};
  r.echo[0] = {1000, 32};
  device.Configure(QX_DEFAULT_DEVICE_OPTIONS, &r);
  EXPECT_EQ(mixer.EchoStage().echoCount, 1u);
  EXPECT_EQ(mixer.EchoStage().echoDelay[0], 4410u);
  device.Configure(QX_DEFAULT_DEVICE_OPTIONS, nullptr);
  EXPECT_EQ(mixer.EchoStage().echoCount, 0u);
}

}  // namespace
