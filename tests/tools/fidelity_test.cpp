// qxfidelity's measures on synthesised renders whose differences are known.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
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

// A held tone whose level ripples by `rippleDb` at `hz`, and a decaying one.
Render HeldTone(double rippleDb, double hz, bool decays = false) {
  Render r;
  r.left.resize(kRate * 4);
  for (size_t i = 0; i < r.left.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double db = decays ? -10.0 * t : rippleDb * std::sin(2 * std::numbers::pi * hz * t);
    r.left[i] = static_cast<int16_t>(8000 * std::pow(10, db / 20) *
                                     std::sin(2 * std::numbers::pi * 440 * t));
  }
  r.right = r.left;
  return r;
}

TEST(Fidelity, SteadyLevelsMatchWhateverTheirRipples) {
  // Two held tones whose ripples run apart correlate by chance; both are steady, so they match.
  const Comparison held = Compare(HeldTone(0.3, 3.0), HeldTone(0.3, 1.7));
  EXPECT_EQ(held.loudnessR, 1.0);
  EXPECT_EQ(held.offsetSeconds, 0.0);  // nothing to line up by
  // A steady tone is not a decaying one.
  EXPECT_LT(Compare(HeldTone(0.3, 3.0), HeldTone(0, 0, true)).loudnessR, 0.5);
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

// bench/fidelity.sh over a folder of modules, with stand-ins for the three players that write
// prepared renders: the per-file verdicts and the totals it prints.
class FidelityScript : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    root_ = TempPath("fidelity_script");
    fs::remove_all(root_);
    fs::create_directories(root_ + "/bin");
    fs::create_directories(root_ + "/modules/mod");
    const std::string player = root_ + "/bin/qx";
    std::ofstream(player) << "#!/bin/sh\n"
                             "name=$(basename \"$0\"); out=; mod=\n"
                             "while [ $# -gt 0 ]; do\n"
                             "  if [ \"$1\" = -o ]; then out=$2; shift; elif [ -f \"$1\" ]; then "
                             "mod=$1; fi\n"
                             "  shift\n"
                             "done\n"
                             "src=\"$FAKE_WAVS/$name/$(basename \"$mod\").wav\"\n"
                             "[ -f \"$src\" ] || exit 1\n"
                             "cp \"$src\" \"$out\"\n";
    fs::permissions(player, fs::perms::owner_all);
    for (const char* other : {"openmpt123", "xmp"}) fs::copy_file(player, root_ + "/bin/" + other);
  }

  // The render `player` (qx, openmpt123, xmp) gives for `module`, which is made too.
  void Give(const std::string& player, const std::string& module, const Render& r) {
    std::filesystem::create_directories(root_ + "/wavs/" + player);
    std::ofstream(root_ + "/modules/mod/" + module) << "module";
    std::vector<int16_t> frames;
    for (size_t i = 0; i < r.Frames(); ++i)
      frames.push_back(r.left[i]), frames.push_back(r.right[i]);
    WaveWriter().channels(2).rate(r.rate).frames16(frames).save(root_ + "/wavs/" + player + "/" +
                                                                module + ".wav");
  }

  std::string Run() {
    const std::string out = root_ + "/out.txt";
    const std::string command =
        "FAKE_WAVS='" + root_ + "/wavs' PATH='" + root_ + "/bin':\"$PATH\" QXPLAY='" + root_ +
        "/bin/qx' QXFIDELITY='" + QXFIDELITY_PATH "' FIDELITY_JOBS=2 TMPDIR='" + root_ +
        "' bash '" QX_FIDELITY_SCRIPT "' '" + root_ + "/modules' >'" + out + "' 2>&1";
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << command;
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    return text.str();
  }

  static std::string LineOf(const std::string& text, const std::string& start) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(start, 0) == 0) return line;
    }
    return "";
  }

  std::string root_;
};

TEST_F(FidelityScript, VerdictsAndTotalsPerFormat) {
  const Render tune = Tune(1.0, 4.0), sharp = Tune(std::exp2(1.0 / 12), 4.0);
  for (const char* p : {"qx", "openmpt123", "xmp"}) Give(p, "same.mod", tune);
  Give("qx", "sharp.mod", sharp);  // a semitone too high
  Give("openmpt123", "sharp.mod", tune);
  Give("xmp", "sharp.mod", tune);
  Give("qx", "long.mod", Tune(1.0, 8.0));  // twice as long
  Give("openmpt123", "long.mod", tune);
  Give("xmp", "long.mod", tune);
  Give("qx", "split.mod", tune);  // the other two disagree: openmpt123 sounds as ours
  Give("openmpt123", "split.mod", tune);
  Give("xmp", "split.mod", sharp);
  Give("openmpt123", "broken.mod", tune);  // qxplay cannot play it
  Give("xmp", "broken.mod", tune);

  const std::string out = Run();
  EXPECT_NE(LineOf(out, "mod/same.mod").find("| len ox, sound ox"), std::string::npos) << out;
  EXPECT_NE(LineOf(out, "mod/sharp.mod").find("| len ox, SOUND DIFFERS"), std::string::npos);
  EXPECT_NE(LineOf(out, "mod/sharp.mod").find("+100"), std::string::npos);
  EXPECT_NE(LineOf(out, "mod/long.mod").find("| LENGTH DIFFERS, sound ox"), std::string::npos);
  EXPECT_NE(LineOf(out, "mod/split.mod").find("| len ox, sound o; OTHERS DISAGREE (sound)"),
            std::string::npos);
  EXPECT_NE(LineOf(out, "mod/broken.mod").find("QXPLAY FAILED (exit status 1)"), std::string::npos);
  // files, qx_fail, len_agree, sound_agree, both, width_agree, others_disagree, one_other, no_other
  std::istringstream totals(LineOf(out, "mod "));
  std::string format;
  int n[9] = {};
  totals >> format;
  for (int& v : n) totals >> v;
  EXPECT_EQ(std::vector<int>(n, n + 9), (std::vector<int>{5, 1, 3, 3, 2, 4, 1, 0, 0})) << out;
  EXPECT_NE(out.find("  mod/sharp.mod: "), std::string::npos);  // listed as differing
  EXPECT_EQ(out.find("  mod/same.mod: "), std::string::npos);
}

}  // namespace
