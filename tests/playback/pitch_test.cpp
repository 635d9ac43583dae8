// The pitch model: note to period by the three rules, period to frequency by the two.
#include "playback/pitch.h"

#include <gtest/gtest.h>

#include "support/command_harness.h"

namespace {

// One conversion there and back: songFlags pick the rule, note and c4Speed give the period, and
// that period must give hz. Under the table and linear rules c4Speed carries a finetune centred on
// 128 instead of a sample rate.
struct PitchCase {
  const char* name;
  uint32_t songFlags;
  uint8_t note;
  int32_t c4Speed;
  uint16_t period;
  uint32_t hz;
};

// The middle C rule scales 1712 by 8363 / c4Speed, and 14317456 is 1712 x 8363. In the linear rule
// an octave is 768 units and a semitone 64, so finetune 192 lowers the period by (192 - 128) / 2 =
// 32. Finetunes below 0 count as 0, which is a semitone under the centre: note 49 then equals note
// 48 at 128.
const PitchCase kPitchCases[] = {
    {"middle C rule, middle C", 0, 48, 8363, 1712, 8363},
    {"middle C rule, an octave up", 0, 60, 8363, 856, 16726},
    {"middle C rule, a faster sample", 0, 48, 16726, 856, 16726},
    {"middle C rule plus 8", SONG_PERIOD_PLUS8, 48, 8363, 1720, 14317456 / 1720},
    {"middle C rule without a rate", 0, 48, 0, 4242, 14317456 / 4242},
    {"linear rule, middle C", SONG_PERIOD_TABLES | SONG_LINEAR_FREQ, 48, 128, 4608, 8363},
    {"linear rule, an octave up", SONG_PERIOD_TABLES | SONG_LINEAR_FREQ, 60, 128, 3840, 16726},
    {"linear rule, finetune up", SONG_PERIOD_TABLES | SONG_LINEAR_FREQ, 48, 192, 4576, 8608},
    // Finetune table: no finetune (128) is step k = 8 exactly: 32 * 856 >> 4 = 1712, middle C.
    {"finetune table, middle C", SONG_PERIOD_TABLES, 48, 128, 1712, 8363},
    // Between steps: k = 8, p = 27392 + 8 * (27200 - 27392) / 15 = 27290, >> 4.
    {"finetune table, half a step up", SONG_PERIOD_TABLES, 48, 136, 1705, 14317456 / 1705},
    {"finetune table, lowest finetune", SONG_PERIOD_TABLES, 49, 0, 1712, 8363},
    {"finetune table, last entry", SONG_PERIOD_TABLES, 11, 255, 32 * 431, 14317456 / (32 * 431)},
    {"finetune table, finetune below range", SONG_PERIOD_TABLES, 49, -40, 1712, 8363},
};

class PitchTest : public ::testing::TestWithParam<PitchCase> {};

TEST_P(PitchTest, NoteToPeriodToFrequency) {
  const PitchCase& c = GetParam();
  CommandHarness h(1, c.songFlags);
  h.Start();
  uint16_t period = NotePeriod(h.s, c.note, c.c4Speed);
  EXPECT_EQ(period, c.period);
  EXPECT_EQ(PeriodToFreq(h.s, period), c.hz);
}

// GoogleTest takes only letters, digits and underscores in these names. The cast matters because
// isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Rules, PitchTest, ::testing::ValuesIn(kPitchCases), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

// The period splits into an entry (period % 768) and an octave shift (period / 768). Entry 767 is
// the last before the halving.
TEST(PitchTest, LinearTableShiftsByOctaves) {
  CommandHarness h(1, SONG_PERIOD_TABLES | SONG_LINEAR_FREQ);
  h.Start();
  EXPECT_EQ(PeriodToFreq(h.s, 0), 535232u);
  EXPECT_EQ(PeriodToFreq(h.s, 767), 267857u);
  EXPECT_EQ(PeriodToFreq(h.s, 768 * 3), 535232u >> 3);
  EXPECT_EQ(PeriodToFreq(h.s, 768 * 32), 535232u);  // the shift wraps at 32
}

TEST(PitchTest, PeriodZeroHasNoFrequency) {
  CommandHarness h(1, 0);
  h.Start();
  EXPECT_EQ(PeriodToFreq(h.s, 0), 0u);
}

// Nothing is compared here: each note byte meets rates that are negative, zero, at the finetune
// edges and huge, and the test passes by getting through all lookups.
TEST(PitchTest, EveryNoteByteAndFinetuneStaysInTheTables) {
  for (uint32_t flags : {0u, uint32_t{SONG_PERIOD_TABLES}, SONG_PERIOD_TABLES | SONG_LINEAR_FREQ,
                         uint32_t{SONG_PERIOD_PLUS8}}) {
    CommandHarness h(1, flags);
    h.Start();
    for (int note = 0; note < 256; ++note)
      for (int32_t c4 : {-100000, -1, 0, 1, 127, 128, 255, 256, 8363, 1 << 30}) {
        uint16_t p = NotePeriod(h.s, static_cast<uint8_t>(note), c4);
        (void)PeriodToFreq(h.s, p);
      }
  }
}

}  // namespace
