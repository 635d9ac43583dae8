// The voices' resonant low-pass filter: what passes, what it cuts, the resonance peak, and that a
// voice without a filter renders exactly as before.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "mixer_rig.h"
#include "output/voice_filter.h"
#include "output_probes.h"
#include "qx.h"

namespace {

constexpr uint32_t kFrames = 64;  // one cycle of the test sine

std::vector<int16_t> Sine(int16_t amplitude) {
  std::vector<int16_t> v(kFrames);
  for (uint32_t i = 0; i < kFrames; ++i)
    v[i] =
        static_cast<int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * i / kFrames)));
  return v;
}

// RMS of the mono output of one looped sine at hz through a filter (cutoff QX_FILTER_OFF: none),
// after the filter has settled.
double SineLevel(double hz, uint16_t cutoff, uint8_t resonance, MixerFormat format = {},
                 int16_t amplitude = 8000) {
  MixerRig rig(format);
  rig.mixer.Prepare();
  const int16_t h = rig.Load16(Sine(amplitude), 0, kFrames, 0x13);
  rig.Play(0, h, kFrames, static_cast<uint32_t>(hz * kFrames), 0, kFrames, 0x10);
  if (cutoff != QX_FILTER_OFF) rig.mixer.SetVoiceFilter(0, cutoff, resonance);
  rig.Render16(8820);  // settling
  const std::vector<int16_t> out = rig.Render16(8820);
  double sum = 0;
  for (size_t i = 0; i < out.size(); i += rig.Channels())
    sum += static_cast<double>(out[i]) * out[i];
  return std::sqrt(sum / (out.size() / rig.Channels()));
}

double Db(double level, double reference) {
  return 20 * std::log10(level / reference);
}

// Cutoff 96: 110 x 2^(0.25 + 4) Hz.
constexpr uint16_t kCutoff96 = 96 * 64;

TEST(VoiceFilter, FrequencyFollowsTheFilterScale) {
  EXPECT_NEAR(FilterFrequency(0), 130.8, 0.1);
  EXPECT_NEAR(FilterFrequency(kCutoff96), 2093.0, 1.0);
  EXPECT_NEAR(FilterFrequency(127 * 64), 5124.0, 2.0);
}

TEST(VoiceFilter, PassesLowFrequenciesAndCutsHighOnes) {
  const double fc = FilterFrequency(kCutoff96);
  const double low = SineLevel(fc / 8, QX_FILTER_OFF, 0);
  const double high = SineLevel(fc * 4, QX_FILTER_OFF, 0);
  EXPECT_NEAR(Db(SineLevel(fc / 8, kCutoff96, 0), low), 0.0, 0.5);
  EXPECT_LT(Db(SineLevel(fc * 4, kCutoff96, 0), high), -20.0);  // two poles: 12 dB per octave
}

TEST(VoiceFilter, ResonanceRaisesTheLevelNearTheCutoff) {
  const double fc = FilterFrequency(kCutoff96);
  // Quiet enough that even the strongest resonance stays within the sample range.
  const double open = SineLevel(fc, QX_FILTER_OFF, 0, {}, 1000);
  const double none = Db(SineLevel(fc, kCutoff96, 0, {}, 1000), open);
  const double some = Db(SineLevel(fc, kCutoff96, 64, {}, 1000), open);
  const double most = Db(SineLevel(fc, kCutoff96, 127, {}, 1000), open);
  EXPECT_LT(none, 0.0);
  EXPECT_GT(some, none + 3);
  EXPECT_GT(most, some + 3);
  EXPECT_GT(most, 6.0);
}

TEST(VoiceFilter, FiltersInEveryOutputAndStoreFormat) {
  const double fc = FilterFrequency(kCutoff96);
  for (bool stereo : {false, true}) {
    for (bool quality : {false, true}) {
      for (bool interpolation : {false, true}) {
        MixerFormat f{.stereo = stereo, .interpolation = interpolation, .quality = quality};
        const double open = SineLevel(fc * 4, QX_FILTER_OFF, 0, f);
        EXPECT_LT(Db(SineLevel(fc * 4, kCutoff96, 0, f), open), -20.0)
            << stereo << quality << interpolation;
      }
    }
  }
}

// The whole output of two voices for 3000 frames, voice 1 with the given filter call.
std::vector<int16_t> TwoVoices(bool filterCall, uint16_t cutoff) {
  MixerRig rig({.stereo = true, .interpolation = true});
  rig.mixer.Prepare();
  const int16_t h = rig.Load16(Sine(12000), 0, kFrames, 0x13);
  rig.Play(0, h, kFrames, 440 * kFrames, 0, kFrames, 0x10);
  rig.Play(1, h, kFrames, 3000 * kFrames, 0, kFrames, 0x10);
  if (filterCall) rig.mixer.SetVoiceFilter(1, cutoff, 0);
  return rig.Render16(3000);
}

TEST(VoiceFilter, OffIsTheUnfilteredMixExactly) {
  const std::vector<int16_t> plain = TwoVoices(false, 0);
  EXPECT_EQ(TwoVoices(true, QX_FILTER_OFF), plain);
  EXPECT_NE(TwoVoices(true, kCutoff96), plain);
}

TEST(VoiceFilter, ClearingTheVoiceRemovesItsFilterAndAStartClearsItsMemory) {
  MixerRig rig;
  rig.mixer.Prepare();
  const int16_t h = rig.Load16(Sine(8000), 0, kFrames, 0x13);
  rig.Play(0, h, kFrames, 440 * kFrames, 0, kFrames, 0x10);
  rig.mixer.SetVoiceFilter(0, kCutoff96, 100);
  rig.Render16(2000);
  EXPECT_NE(ChannelMixerProbe{rig.mixer}.Filter(0).y1, 0.0f);
  rig.mixer.StartVoice(0, h, 0, kFrames, 0, kFrames, 0x10);
  EXPECT_EQ(ChannelMixerProbe{rig.mixer}.Filter(0).y1, 0.0f);
  EXPECT_EQ(ChannelMixerProbe{rig.mixer}.Filter(0).cutoff, kCutoff96);
  rig.mixer.ClearVoice(0);
  EXPECT_EQ(ChannelMixerProbe{rig.mixer}.Filter(0).cutoff, QX_FILTER_OFF);
}

}  // namespace
