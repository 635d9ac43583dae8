// The echo stage: tap setup from the record, delays in frames, halving, inversion, clamping, the
// formats it skips and the out-of-memory path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mixer_rig.h"
#include "output_probes.h"

namespace {

// Entries that are not given stay zero, and a zero delay ends the list, so a record with fewer
// than ten taps terminates itself.
REVERBVALUES Record(std::initializer_list<std::pair<int16_t, int16_t>> taps, int16_t amplify = 0) {
  REVERBVALUES r{};
  r.amplify = amplify;
  int i = 0;
  for (auto [delay, volume] : taps) {
    r.echo[i].delay = delay;
    r.echo[i].feedback = volume;
    ++i;
  }
  return r;
}

TEST(EchoSetup, TapsInFramesUpToTheFirstZeroDelay) {
  Echo e;
  REVERBVALUES r = Record({{1000, 32}, {9999, -64}, {0, 10}, {500, 5}}, -12);
  e.Setup(&r, 44100);
  EXPECT_EQ(e.echoCount, 2u);
  // Delays are tenths of a millisecond and the fraction of a frame is dropped: 9999 * 44100 /
  // 10000 = 44095.59 gives 44095. The pair after the zero delay is never reached, so the count
  // above is 2.
  EXPECT_EQ(e.echoDelay[0], 4410u);
  EXPECT_EQ(e.echoDelay[1], 44095u);
  EXPECT_EQ(e.echoVolume[1], -64);
  EXPECT_EQ(e.maxDelay, 44095u);
  EXPECT_EQ(e.echoAmplify, -12);
  e.Setup(nullptr, 44100);
  EXPECT_EQ(e.echoCount, 0u);
}

TEST(EchoSetup, ReadsTenTapsAtMostAndStopsAtANegativeDelay) {
  Echo e;
  REVERBVALUES full{};
  for (auto& tap : full.echo) tap = {100, 10};
  e.Setup(&full, 10000);  // no terminator after the tenth pair: reading stops at the record's end
  EXPECT_EQ(e.echoCount, 10u);
  REVERBVALUES negative = Record({{100, 10}, {-5, 10}, {100, 10}});
  e.Setup(&negative, 10000);
  EXPECT_EQ(e.echoCount, 1u);
}

// Stereo 16-bit at 44100 Hz; voice 0 plays a one-frame impulse hard left: 8191 on frame 0.
class EchoRender : public ::testing::Test {
 protected:
  explicit EchoRender(MixerFormat f = {44100, true, true}) : rig(f) {}

  // The sample is a single frame played at the output rate, so it fills exactly one output frame,
  // and everything heard later must come from the echo.
  void Impulse(int16_t value = 32767) {
    impulse = rig.Load16({value});
    rig.client.onTick = [this](int t) {
      if (t == 0) {
        rig.Play(0, impulse, 1, 44100);
        rig.mixer.SetVoicePan(0, 0);
      }
    };
  }
  std::vector<int16_t> Run(const REVERBVALUES* record, uint32_t frames) {
    rig.mixer.SetupEcho(record);
    // The handler starts the voice only on tick 0, so without this reset a second Run in the same
    // test would render silence.
    rig.client.ticks = 0;
    rig.mixer.Prepare();
    return rig.Render16(frames);
  }

  MixerRig rig;
  int16_t impulse = 0;
};

TEST_F(EchoRender, FirstDelayZeroIsBitIdenticalToNoEcho) {
  Impulse();
  std::vector<int16_t> dry = Run(nullptr, 6000);
  // The usable second tap sits behind a zero delay and must stay unread. The output is then equal
  // to the dry run, without even the halving that an active echo applies.
  REVERBVALUES off = Record({{0, 64}, {1000, 64}});
  EXPECT_EQ(Run(&off, 6000), dry);
  EXPECT_EQ(dry[0], 8191);
}

TEST_F(EchoRender, OneTapReturnsTheImpulseItsDelayLaterAndHalvesTheOutput) {
  Impulse();
  REVERBVALUES r = Record({{1000, 32}});
  std::vector<int16_t> out = Run(&r, 6000);
  for (uint32_t f = 0; f < 6000; ++f) {
    // Volume 64 is full level, so a tap scales by volume / 64. Frame 0 is 8191 >> 1 = 4095, and
    // the echo is 8191 * 32 >> 6 = 4095, halved to 2047.
    int16_t left = f == 0 ? 8191 >> 1 : f == 4410 ? (8191 * 32 >> 6) >> 1 : 0;
    ASSERT_EQ(out[2 * f], left) << "frame " << f;
    ASSERT_EQ(out[2 * f + 1], 0) << "frame " << f;
  }
}

TEST_F(EchoRender, TwoTapsEachAtItsOwnDelay) {
  Impulse();
  // The longer delay comes first, so the taps need not be sorted. At 44100 Hz they land on frames
  // 4410 and 2205.
  REVERBVALUES r = Record({{1000, 64}, {500, 64}});
  std::vector<int16_t> out = Run(&r, 6000);
  std::vector<uint32_t> heard;
  for (uint32_t f = 0; f < 6000; ++f)
    if (out[2 * f] != 0) heard.push_back(f);
  EXPECT_EQ(heard, (std::vector<uint32_t>{0, 2205, 4410}));
  EXPECT_EQ(out[2 * 2205], 8191 >> 1);
}

TEST_F(EchoRender, NegativeVolumeInverts) {
  Impulse();
  REVERBVALUES r = Record({{1000, -64}});
  std::vector<int16_t> out = Run(&r, 5000);
  // The minus binds before the shift, and shifting a negative number rounds down, so the expected
  // value is -4096 and not -4095.
  EXPECT_EQ(out[2 * 4410], -8191 >> 1);
}

TEST_F(EchoRender, LoudSumsClampInsteadOfWrapping) {
  // Four voices at full scale: 32764 on the left, and three taps adding it again.
  int16_t s = rig.Load16(std::vector<int16_t>(20000, 32767));
  rig.client.onTick = [&](int t) {
    if (t != 0) return;
    for (uint8_t v = 0; v < 4; ++v) {
      rig.Play(v, s, 20000, 44100);
      rig.mixer.SetVoicePan(v, 0);
    }
  };
  // These delays are 4, 8 and 13 frames, so by frame 50 all taps are sounding. The sum is 4 *
  // 32764 = 131056, and its half, 65528, is still beyond the 16-bit limit.
  REVERBVALUES r = Record({{1, 64}, {2, 64}, {3, 64}});
  std::vector<int16_t> out = Run(&r, 100);
  EXPECT_EQ(out[2 * 50], 32767);
}

TEST_F(EchoRender, StopThenStartWaitsTheFullDelayAgain) {
  Impulse();
  REVERBVALUES r = Record({{1000, 64}});
  Run(&r, 3000);  // the first run's echo is still in the line when it stops
  // The pending echo was due at frame 4410 of the first run. If the line survived, it would come
  // out at frame 4410 - 3000 = 1410 of the second run, which the loop below would catch.
  rig.mixer.ReleaseOnStop();
  std::vector<int16_t> out = Run(&r, 6000);
  for (uint32_t f = 1; f < 6000; ++f)
    if (f != 4410) {
      ASSERT_EQ(out[2 * f], 0) << "frame " << f;
    }
  EXPECT_EQ(out[2 * 4410], 8191 >> 1);
}

TEST_F(EchoRender, WithoutLineMemoryItSaysSoOnceAndPlaysDry) {
  Impulse();
  std::vector<int16_t> dry = Run(nullptr, 6000);
  REVERBVALUES r = Record({{1000, 64}});
  // Replaces the line allocator with one that always fails. The setup still accepts the tap, so
  // the failure only shows when Run prepares and renders.
  ChannelMixerProbe{rig.mixer}.EchoStage().allocateLine = [](size_t) -> void* { return nullptr; };
  testing::internal::CaptureStderr();
  std::vector<int16_t> out = Run(&r, 6000);
  std::string said = testing::internal::GetCapturedStderr();
  // Compared as a whole, so a second copy of the message would fail as well.
  EXPECT_EQ(said, "QX.DLL termination: Not enough memory to allocate buffer for reverb.\n");
  EXPECT_EQ(ChannelMixerProbe{rig.mixer}.EchoStage().echoCount, 0u);
  EXPECT_EQ(out, dry);
}

struct SkipCase {
  const char* what;
  MixerFormat format;
};

class EchoSkips : public ::testing::TestWithParam<SkipCase> {};

TEST_P(EchoSkips, MonoAnd8BitOutputNeverRunTheEcho) {
  MixerRig rig(GetParam().format);
  int16_t s = rig.Load16({32767});
  rig.client.onTick = [&](int t) {
    if (t == 0) rig.Play(0, s, 1, 44100);
  };
  REVERBVALUES r = Record({{1000, 64}});
  rig.mixer.SetupEcho(nullptr);
  rig.mixer.Prepare();
  std::vector<uint8_t> dry8;
  std::vector<int16_t> dry16;
  // The sample width decides which renderer fits, so only one of the two dry buffers is filled;
  // the same choice is made again for the comparison.
  if (GetParam().format.sixteenBit)
    dry16 = rig.Render16(5000);
  else
    dry8 = rig.Render8(5000);
  rig.mixer.SetupEcho(&r);
  // Makes the handler see tick 0 again, so the voice also plays in the run with the echo record.
  rig.client.ticks = 0;
  rig.mixer.Prepare();
  if (GetParam().format.sixteenBit)
    EXPECT_EQ(rig.Render16(5000), dry16);
  else
    EXPECT_EQ(rig.Render8(5000), dry8);
}

INSTANTIATE_TEST_SUITE_P(Table, EchoSkips,
                         ::testing::Values(SkipCase{"mono 16-bit", {44100, false, true}},
                                           SkipCase{"stereo 8-bit", {44100, true, false}},
                                           SkipCase{"mono 8-bit", {44100, false, false}}));

}  // namespace
