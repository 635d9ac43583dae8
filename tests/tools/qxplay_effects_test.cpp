// qxplay's --echo (render and play) and play's --sfx with the f key.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "echo_option.h"
#include "support/corpus.h"
#include "support/mod_writer.h"
#include "support/wave_writer.h"
#include "wavefile/wave_reader.h"

namespace {

struct Result {
  int status = -1;
  std::string err;
};

std::string Quote(const std::string& s) {
  return "'" + s + "'";
}

std::string UniqueName(const std::string& suffix) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(test->test_suite_name()) + "_" + test->name() + suffix;
}

// Runs qxplay with `keys` as its standard input.
Result Qxplay(const std::string& args, const std::string& keys = "", const std::string& env = "") {
  const std::string err = TempPath(UniqueName(".err"));
  const std::string command = "printf '" + keys + "' | " + env + " '" QXPLAY_PATH "' " + args +
                              " >/dev/null 2>" + Quote(err);
  Result r;
  const int raw = std::system(command.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(err);
  std::stringstream s;
  s << in.rdbuf();
  r.err = s.str();
  return r;
}

// Interleaved 16-bit frames of a WAVE file qxplay wrote.
std::vector<int16_t> Pcm16(const std::string& path, uint16_t channels) {
  wavefile::WaveInfo info;
  std::vector<int16_t> pcm;
  if (!wavefile::ReadWaveSamples16(path, info, pcm) || info.format.channels != channels) return {};
  return pcm;
}

// A short plucked note: a non-looping sample, then silence.
ModWriter Pluck() {
  std::vector<int8_t> data(2000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<int8_t>((i % 40 < 20 ? 90 : -90));
  ModWriter w;
  w.sample(1, ModSampleSpec().Data(data));
  w.row(0, {Note(48, 1)}).row(16, {{}, Note(55, 1)});
  return w;
}

TEST(QxplayEchoOption, ParsesTheAmplificationAndUpToTenTaps) {
  EchoOption echo;
  std::string error;
  ASSERT_TRUE(ParseEchoOption("-6,1000,64,250,-32", echo, error)) << error;
  EXPECT_EQ(echo.amplify, -6);
  ASSERT_EQ(echo.taps.size(), 2u);
  EXPECT_EQ(echo.taps[0], std::make_pair(1000, 64));
  EXPECT_EQ(echo.taps[1], std::make_pair(250, -32));
  ASSERT_TRUE(ParseEchoOption("12,1,-64,2,64,3,0,4,1,5,1,6,1,7,1,8,1,9,1,9999,1", echo, error));
  EXPECT_EQ(echo.taps.size(), 10u);
  EXPECT_TRUE(ParseEchoOption("-36,+9999,64", echo, error));

  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"13,1000,10", "--echo amplification must be from -36 to 12 dB, not 13"},
      {"-37,1000,10", "amplification must be from -36 to 12 dB, not -37"},
      {"0,0,10", "--echo delay 1 must be from 1 to 9999 (1/10000 s), not 0"},
      {"0,100,10,10000,10", "--echo delay 2 must be from 1 to 9999 (1/10000 s), not 10000"},
      {"0,100,65", "--echo feedback 1 must be from -64 to 64, not 65"},
      {"0,100,10,200,-65", "--echo feedback 2 must be from -64 to 64, not -65"},
      {"0,1,1,2,2,3,3,4,4,5,5,6,6,7,7,8,8,9,9,10,10,11,11", "at most 10 DELAY,FEEDBACK pairs"},
      {"0", "--echo needs AMP,DELAY,FEEDBACK"},
      {"0,100", "--echo needs AMP,DELAY,FEEDBACK"},
      {"0,100,10,200", "--echo needs AMP,DELAY,FEEDBACK"},
      {"", "--echo needs"},
      {"0,,10", "--echo needs"},
      {"0,100,10,", "--echo needs"},
      {"0,1e3,10", "--echo needs"},
      {"0, 100,10", "--echo needs"},
      {"0,-,10", "--echo needs"},
      {"0,99999999999999,10", "--echo needs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EchoOption parsed;
    parsed.amplify = 99;
    EXPECT_FALSE(ParseEchoOption(c.text, parsed, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(parsed.amplify, 99);  // untouched on failure
  }
}

TEST(QxplayEffects, BadEchoAndSfxOptionsAreUsageErrors) {
  const std::string song = Quote(Pluck().save(TempPath("effects_usage.mod")));
  const std::string out = Quote(TempPath("effects_usage.wav"));
  const std::string cases[] = {
      "render " + song + " -o " + out + " --echo",
      "render " + song + " -o " + out + " --echo 20,1000,64",
      "render " + song + " -o " + out + " --echo 0,1000",
      "play --echo 0,0,64 " + song,
      "play " + song + " --echo",
      "play " + song + " --sfx",
  };
  for (const std::string& args : cases) {
    Result r = Qxplay(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find("qxplay: --"), std::string::npos) << args << ": " << r.err;
    EXPECT_NE(r.err.find("--help"), std::string::npos) << args;
  }
}

// Every output frame is the dry frame plus each tap's copy of the dry output its delay earlier,
// halved; the taps count from the first frame the device wrote, the start ticks included.
TEST(QxplayEffects, RenderWithEchoAddsEachTapAtItsDelay) {
  const std::string song = Quote(Pluck().save(TempPath("echo.mod")));
  const std::string dryPath = TempPath("echo_dry.wav"), wetPath = TempPath("echo_wet.wav");
  ASSERT_EQ(Qxplay("render " + song + " -o " + Quote(dryPath) + " --seconds 1.5").status, 0);
  Result r = Qxplay("render " + song + " -o " + Quote(wetPath) +
                    " --seconds 1.5 --echo -6,1000,64,250,-32");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<int16_t> dry = Pcm16(dryPath, 2), wet = Pcm16(wetPath, 2);
  ASSERT_EQ(dry.size(), wet.size());
  ASSERT_GT(dry.size(), 2u * 44100);
  struct Tap {
    int64_t frames;
    int volume;
  } taps[] = {{4410, 64}, {1102, -32}};  // 1000 and 250 at 44100 Hz
  int64_t echoed = 0;
  for (int64_t k = 0; k < static_cast<int64_t>(dry.size() / 2); ++k) {
    for (int ch = 0; ch < 2; ++ch) {
      int32_t sum = 0;
      for (const Tap& t : taps)
        if (k >= t.frames) sum += (dry[2 * (k - t.frames) + ch] * t.volume) >> 6;
      const auto expected = static_cast<int16_t>((dry[2 * k + ch] + sum) >> 1);
      ASSERT_EQ(wet[2 * k + ch], expected) << "frame " << k << " channel " << ch;
      echoed += sum != 0;
    }
  }
  EXPECT_GT(echoed, 1000);  // the taps were heard
}

TEST(QxplayEffects, PlayWithEchoPlays) {
  const std::string song = Quote(Pluck().save(TempPath("echo_play.mod")));
  const std::string out = TempPath("echo_play.wav");
  Result r = Qxplay("play --echo 0,500,40 " + song, "", "QX_AUDIO=wav:" + Quote(out));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(Pcm16(out, 2).empty());
}

TEST(QxplayEffects, AnUnusableSoundEffectExitsWithOne) {
  const std::string song = Quote(Pluck().save(TempPath("sfx_bad.mod")));
  const std::string stereo =
      WaveWriter().channels(2).frames16(std::vector<int16_t>(100, 5)).save(TempPath("stereo.wav"));
  const std::string audio = "QX_AUDIO=wav:" + Quote(TempPath("sfx_bad.wav"));
  Result r = Qxplay("play --sfx /nonexistent/fx.wav " + song, "", audio);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("qxplay: /nonexistent/fx.wav: cannot open the sound effect"),
            std::string::npos)
      << r.err;
  r = Qxplay("play --sfx " + Quote(stereo) + " " + song, "", audio);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(stereo + ": not a mono 8- or 16-bit PCM WAVE file"), std::string::npos)
      << r.err;
}

// The f key over a silent song: the only sound in the output is the effect, from a tick boundary
// to its last frame. qxplay reads the key right after Play, but the wav device renders as fast as
// it can: on a machine busy enough the whole short song may be rendered before the key is read,
// and an effect started after the song's end is never heard. Such a run is tried again.
TEST(QxplayEffects, TheFKeyPlaysTheSoundEffectOverTheMusic) {
  ModWriter silent;
  silent.sample(1, ModSampleSpec().Length(64));
  const std::string song = Quote(silent.save(TempPath("sfx_song.mod")));
  constexpr size_t kFrames = 2000;
  std::vector<int16_t> fx(kFrames);
  for (size_t i = 0; i < kFrames; ++i) fx[i] = static_cast<int16_t>(-3000 - int(i % 100) * 50);
  const std::string effect = WaveWriter().rate(44100).frames16(fx).save(TempPath("sfx.wav"));
  const std::string out = TempPath("sfx_out.wav");
  std::vector<int16_t> pcm;
  size_t first = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    Result r =
        Qxplay("play --sfx " + Quote(effect) + " " + song, "f", "QX_AUDIO=wav:" + Quote(out));
    ASSERT_EQ(r.status, 0) << r.err;
    pcm = Pcm16(out, 2);
    ASSERT_GT(pcm.size(), 2 * 44100u);
    first = 0;
    while (first < pcm.size() / 2 && pcm[2 * first] == 0 && pcm[2 * first + 1] == 0) ++first;
    if (first < pcm.size() / 2) break;  // heard
  }
  ASSERT_LT(first + kFrames, pcm.size() / 2) << "the effect was not heard";
  EXPECT_EQ(first % 882, 0u);
  for (size_t k = 0; k < kFrames; ++k) {
    // Volume 255 in the middle: multipliers 1008 and 1024 of 1024, shift 12.
    ASSERT_EQ(pcm[2 * (first + k)], fx[k] * 1008 >> 12) << "frame " << k;
    ASSERT_EQ(pcm[2 * (first + k) + 1], fx[k] * 1024 >> 12) << "frame " << k;
  }
  for (size_t at = first + kFrames; at < pcm.size() / 2; ++at) {
    ASSERT_EQ(pcm[2 * at], 0) << "frame " << at - first;
    ASSERT_EQ(pcm[2 * at + 1], 0) << "frame " << at - first;
  }
}

}  // namespace
