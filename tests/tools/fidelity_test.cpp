// qxfidelity's measures on synthesised renders whose differences are known.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "comparison.h"
#include "render_file.h"
#include "support/corpus.h"
#include "support/wave_writer.h"

namespace {

constexpr uint32_t kRate = 44100;

// A little tune: notes of a few harmonics, each with its own level, attack and decay, and rests
// between phrases; `ratio` scales every pitch, `seconds` how long it plays, `delay` leading
// silence.
Render Tune(double ratio = 1.0, double seconds = 12.0, double delay = 0.0) {
  static const double kNotes[] = {220.0, 261.63, 329.63, 293.66, 392.0, 349.23, 246.94, 440.0};
  Render r;
  r.rate = kRate;
  const size_t lead = static_cast<size_t>(delay * kRate);
  const size_t frames = lead + static_cast<size_t>(seconds * kRate);
  r.left.assign(frames, 0);
  r.right.assign(frames, 0);
  const size_t noteFrames = kRate / 4;
  for (size_t i = lead; i < frames; ++i) {
    const size_t t = i - lead, note = t / noteFrames, inNote = t % noteFrames;
    if (note % 8 == 7) continue;  // a rest at the end of each phrase
    const double f = kNotes[(note * 5) % 8] * ratio;
    const double env = std::exp(-6.0 * inNote / noteFrames) * (0.3 + 0.7 * ((note * 3) % 4) / 3.0);
    const double x = static_cast<double>(t) / kRate;
    double v = 0;
    for (int h = 1; h <= 4; ++h) v += std::sin(2 * std::numbers::pi * f * h * x) / h;
    r.left[i] = static_cast<int16_t>(9000 * env * v);
    r.right[i] = static_cast<int16_t>(7000 * env * v);
  }
  return r;
}

TEST(Fidelity, IdenticalRendersMatchExactly) {
  const Render a = Tune();
  const Comparison c = Compare(a, a);
  EXPECT_DOUBLE_EQ(c.oursSeconds, 12.0);
  EXPECT_DOUBLE_EQ(c.refSeconds, 12.0);
  EXPECT_EQ(c.offsetSeconds, 0.0);
  EXPECT_EQ(c.windows, 240u);
  EXPECT_NEAR(c.loudnessR, 1.0, 1e-9);
  EXPECT_NEAR(c.brightnessR, 1.0, 1e-9);
  EXPECT_NEAR(c.cents, 0.0, 1e-9);
  EXPECT_NEAR(c.levelDb, 0.0, 1e-9);
  EXPECT_NEAR(c.oursWidth, c.refWidth, 1e-12);
}

TEST(Fidelity, PitchShiftsAreMeasuredInCents) {
  // Ours played `semitones` higher than the reference; an octave is told apart from no shift.
  for (const int semitones : {1, -1, 7, -12, 12}) {
    const Comparison c = Compare(Tune(std::exp2(semitones / 12.0)), Tune());
    EXPECT_NEAR(c.cents, 100.0 * semitones, 5.0) << semitones;
    EXPECT_GT(c.loudnessR, 0.9) << semitones;  // the same notes at the same times
  }
}

TEST(Fidelity, AnInvertedChannelKeepsLoudnessAndBrightness) {
  const Render a = Tune();
  Render inverted = a;
  for (int16_t& v : inverted.right) v = static_cast<int16_t>(-v);
  const Comparison c = Compare(inverted, a);
  EXPECT_NEAR(c.loudnessR, 1.0, 1e-9);
  EXPECT_NEAR(c.brightnessR, 1.0, 1e-9);
  EXPECT_NEAR(c.cents, 0.0, 1e-9);
  EXPECT_NEAR(c.levelDb, 0.0, 1e-9);
  EXPECT_LT(c.refWidth, 0.02);   // both channels in phase (9000 and 7000)
  EXPECT_GT(c.oursWidth, 0.95);  // one the other inverted
}

TEST(Fidelity, DifferentLengthsAndALateStartAreReportedAndLinedUp) {
  // Ours begins 0.3 s late and plays 5 s more of the tune.
  const Comparison c = Compare(Tune(1.0, 17.0, 0.3), Tune(1.0, 12.0));
  EXPECT_NEAR(c.oursSeconds, 17.3, 1e-9);
  EXPECT_NEAR(c.refSeconds, 12.0, 1e-9);
  EXPECT_NEAR(c.offsetSeconds, 0.3, 1e-9);
  EXPECT_EQ(c.windows, 240u);  // all of the shorter one
  EXPECT_GT(c.loudnessR, 0.999);
  EXPECT_NEAR(c.cents, 0.0, 1.0);
  // And the other way round.
  const Comparison early = Compare(Tune(1.0, 12.0), Tune(1.0, 12.0, 0.45));
  EXPECT_NEAR(early.offsetSeconds, -0.45, 1e-9);
  EXPECT_GT(early.loudnessR, 0.999);
}

TEST(Fidelity, SilenceMatchesSilenceOnly) {
  Render silence;
  silence.left.assign(kRate * 3, 0);
  silence.right = silence.left;
  const Comparison both = Compare(silence, silence);
  EXPECT_EQ(both.loudnessR, 1.0);
  EXPECT_EQ(both.cents, 0.0);
  EXPECT_TRUE(std::isnan(both.oursWidth));
  const Comparison one = Compare(silence, Tune(1.0, 3.0));
  EXPECT_EQ(one.loudnessR, 0.0);
  EXPECT_TRUE(std::isnan(one.cents));
}

TEST(Fidelity, ReadsStereoAndMonoWaveFilesAndRefusesOthers) {
  const std::string stereo = WaveWriter()
                                 .channels(2)
                                 .rate(kRate)
                                 .frames16({1, -1, 2, -2, 300, -300})
                                 .save(TempPath("fidelity_stereo.wav"));
  Render r;
  std::string error;
  ASSERT_TRUE(ReadRender(stereo, r, error)) << error;
  EXPECT_EQ(r.rate, kRate);
  EXPECT_EQ(r.left, (std::vector<int16_t>{1, 2, 300}));
  EXPECT_EQ(r.right, (std::vector<int16_t>{-1, -2, -300}));

  const std::string mono =
      WaveWriter().rate(22050).frames16({5, 6}).save(TempPath("fidelity_mono.wav"));
  ASSERT_TRUE(ReadRender(mono, r, error)) << error;
  EXPECT_EQ(r.rate, 22050u);
  EXPECT_EQ(r.left, r.right);
  EXPECT_EQ(r.left, (std::vector<int16_t>{5, 6}));

  const std::string eight = WaveWriter().frames8({1, 2}).save(TempPath("fidelity_8bit.wav"));
  EXPECT_FALSE(ReadRender(eight, r, error));
  EXPECT_EQ(error, "not 16-bit mono or stereo");
  EXPECT_FALSE(ReadRender(TempPath("fidelity_missing.wav"), r, error));
}

}  // namespace
