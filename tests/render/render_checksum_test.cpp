// The output guard: every fixture song, rendered by the real player and mixer in a set of output
// settings, must give exactly the checksum recorded in render_checksums.inc. Speed work on the
// mixer, the sequencer, the voices or the loaders must leave every frame as it was.
//
// When a change is meant to change the output (a fixed effect, a new loader rule, a fixture
// added), regenerate the table deliberately, review which entries changed and why, and commit the
// table on its own with that reason:
//   QX_RENDER_CHECKSUMS_OUT=tests/render/render_checksums.inc build/bin/qx_render_tests
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "output/device_options.h"
#include "support/offline_render.h"
#include "support/render_fixtures.h"

namespace {

struct Expected {
  const char* fixture;
  const char* setting;
  uint32_t songMs;
  uint64_t checksum;
};

constexpr Expected kExpected[] = {
#include "render_checksums.inc"
};

struct OutputSetting {
  const char* name;
  uint32_t rate;
  bool mono, eightBit, interpolation, quality, echo;
};

// The default setting first: fixtures rendered in one setting only use it.
constexpr OutputSetting kSettings[] = {
    {"stereo16", 44100, false, false, true, true, false},
    {"no_interpolation", 44100, false, false, false, true, false},
    {"mono", 44100, true, false, true, true, false},
    {"8bit", 44100, false, true, true, true, false},
    {"low_quality", 44100, false, false, true, false, false},
    {"mono_8bit_22050", 22050, true, true, false, true, false},
    {"echo", 44100, false, false, true, true, true},
};

// Songs are rendered up to this much of their length (every fixture is shorter).
constexpr uint32_t kMaxSongMs = 12000;

uint64_t OptionWord(const OutputSetting& s) {
  uint64_t word = (QX_DEFAULT_DEVICE_OPTIONS & ~uint64_t{QX_OPT_RATE_MASK}) | s.rate;
  if (s.mono) word = (word & ~uint64_t{QX_OPT_STEREO}) | QX_OPT_MONO;
  if (s.eightBit) word = (word & ~uint64_t{QX_OPT_16BIT}) | QX_OPT_8BIT;
  if (!s.interpolation) word &= ~uint64_t{QX_OPT_INTERPOLATION};
  if (!s.quality) word &= ~uint64_t{QX_OPT_QUALITY};
  return word;
}

REVERBVALUES EchoRecord() {
  REVERBVALUES r{};
  r.echo[0] = {1200, 40};
  r.echo[1] = {2700, -24};
  r.echo[2] = {4100, 18};
  return r;
}

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

struct Rendered {
  int loadResult = 0;
  uint32_t songMs = 0;
  uint64_t checksum = 0;
  bool audible = false;
};

Rendered Render(const std::vector<uint8_t>& song, const OutputSetting& setting,
                bool portableLoops = false) {
  const REVERBVALUES echo = EchoRecord();
  OfflinePlayer p(OptionWord(setting), setting.echo ? &echo : nullptr);
  p.device.mixer.SetPortableLoops(portableLoops);
  Rendered out;
  out.loadResult = p.Load(song.data(), static_cast<uint32_t>(song.size()));
  if (out.loadResult != 0) return out;
  out.songMs = p.songMs;
  p.Play();
  std::vector<uint8_t> pcm;
  p.Render(p.SongFrames(kMaxSongMs), pcm);
  out.checksum = Fnv1a(pcm);
  const uint8_t silence = setting.eightBit ? 0x80 : 0;
  for (uint8_t b : pcm) out.audible |= b != silence;
  return out;
}

std::string Key(const std::string& fixture, const std::string& setting) {
  return fixture + "/" + setting;
}

TEST(RenderChecksums, EveryFixtureRendersAsRecorded) {
  std::map<std::string, const Expected*> expected;
  for (const Expected& e : kExpected) expected[Key(e.fixture, e.setting)] = &e;

  std::string table;
  for (const RenderFixture& fixture : RenderFixtures()) {
    const std::vector<uint8_t> song = fixture.make();
    for (const OutputSetting& setting : kSettings) {
      if (!fixture.everySetting && &setting != &kSettings[0]) continue;
      const std::string key = Key(fixture.name, setting.name);
      SCOPED_TRACE(key);
      const Rendered r = Render(song, setting);
      ASSERT_EQ(r.loadResult, 0);
      EXPECT_TRUE(r.audible) << "the fixture plays nothing: it guards nothing";
      char line[160];
      std::snprintf(line, sizeof line, "{\"%s\", \"%s\", %u, 0x%016llxull},\n", fixture.name,
                    setting.name, r.songMs, static_cast<unsigned long long>(r.checksum));
      table += line;
      auto it = expected.find(key);
      if (it == expected.end()) {
        ADD_FAILURE() << "no recorded checksum: regenerate the table (see the top of this file)";
        continue;
      }
      EXPECT_EQ(r.songMs, it->second->songMs) << "the song length changed";
      EXPECT_EQ(r.checksum, it->second->checksum) << "the output changed";
      // Where the processor has faster mix loops, the portable ones must render the same bytes.
      if (&setting == &kSettings[0]) {
        EXPECT_EQ(Render(song, setting, true).checksum, r.checksum) << "portable loops differ";
      }
    }
  }

  if (const char* path = std::getenv("QX_RENDER_CHECKSUMS_OUT")) {
    std::FILE* f = std::fopen(path, "w");
    ASSERT_NE(f, nullptr) << path;
    std::fputs(
        "// fixture, output setting, song length in ms, FNV-1a 64 of the rendered bytes.\n"
        "// Generated by qx_render_tests with QX_RENDER_CHECKSUMS_OUT set; never edit by hand.\n",
        f);
    std::fputs(table.c_str(), f);
    std::fclose(f);
    std::printf("checksums written to %s\n", path);
  }
}

}  // namespace
