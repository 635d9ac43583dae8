// The oscillator: waveforms, phase stepping, depth sweep and fade-in, and the random source.
#include "playback/oscillator.h"

#include <gtest/gtest.h>

#include "playback/voices.h"
#include "support/command_harness.h"

namespace {

// The tests fill an OSCSTATE by hand, run OscStep once per call and compare the value and phase it
// leaves behind. SetUp gives the record a period and a held key because a zero period stops the
// step altogether and a released key silences a depth that fades in.
class OscillatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.Start();
    rec.period = 1712;
    rec.keyOn = 1;
  }
  int Step(OSCSTATE& osc, uint16_t tick) {
    h.s.seq.tick = tick;
    OscStep(h.s, rec, osc);
    return osc.value;
  }
  CommandHarness h;
  CHANREC rec{};
};

struct WaveCase {
  uint16_t waveform;
  uint8_t phase;
  uint16_t depth;
  int value;
};

// The value comes from the phase before the step; the phase then moves on by speed, even for the
// waveforms that yield 0. The wave is scaled by depth / 64 and rounded down, so the ramp at phase
// 255 gives 127 x 8 / 64 = 15.
TEST_F(OscillatorTest, Waveforms) {
  const WaveCase cases[] = {
      {0, 0, 64, 0},    {0, 64, 64, 64},   {0, 192, 64, -64}, {0, 32, 8, 5},  // sine[32] = 45
      {1, 0, 64, -128}, {1, 128, 64, 0},   {1, 255, 8, 15},   {1, 1, 3, -6},  // floor(-381/64)
      {2, 0, 64, 128},  {2, 127, 64, 128}, {2, 128, 64, 0},   {4, 0, 64, 0}, {7, 64, 64, 0},
  };
  for (const WaveCase& c : cases) {
    OSCSTATE osc{};
    osc.oscFlags = c.waveform;
    osc.phase = c.phase;
    osc.depth = c.depth;
    osc.speed = 10;
    EXPECT_EQ(Step(osc, 1), c.value) << "waveform " << c.waveform << " phase " << int{c.phase};
    EXPECT_EQ(osc.phase, static_cast<uint8_t>(c.phase + 10));
  }
}

TEST_F(OscillatorTest, PhaseHoldsOnFirstTickUnlessAsked) {
  OSCSTATE osc{};
  osc.depth = 8;
  osc.speed = 200;
  Step(osc, 0);
  EXPECT_EQ(osc.phase, 0);
  Step(osc, 1);
  EXPECT_EQ(osc.phase, 200);
  Step(osc, 2);
  EXPECT_EQ(osc.phase, 144);  // 8-bit wrap
  // With this flag tick 0 moves the phase as well: 144 + 200 - 256 = 88.
  osc.oscFlags = OSC_ON_FIRST_TICK;
  Step(osc, 0);
  EXPECT_EQ(osc.phase, 88);
}

// A zero period must leave the old value standing, here 99, as well as the phase.
TEST_F(OscillatorTest, NothingWithoutPeriodOrDepth) {
  OSCSTATE osc{};
  osc.depth = 8;
  osc.speed = 4;
  osc.phase = 64;
  osc.value = 99;
  rec.period = 0;
  Step(osc, 1);
  EXPECT_EQ(osc.value, 99);
  EXPECT_EQ(osc.phase, 64);
  rec.period = 1712;
  osc.depth = 0;
  Step(osc, 1);
  EXPECT_EQ(osc.phase, 64);
}

// The sweep adds up in 1/256 of a depth step before it is used: 128, 256, 384, 512 give depths 0,
// 1, 1, 2, and the set depth caps the rest.
TEST_F(OscillatorTest, DepthSweepsUp) {
  OSCSTATE osc{};
  osc.oscFlags = OSC_SWEEP | 2;  // square: value = 2 x effective depth at phase 0
  osc.depth = 2;
  osc.sweep = 128;  // half a depth step per tick
  std::vector<int> values;
  for (int t = 0; t < 6; ++t) values.push_back(Step(osc, 0));
  EXPECT_EQ(values, (std::vector<int>{0, 2, 2, 4, 4, 4}));
}

// The depth is depth x sweepPos / sweep, taken before sweepPos advances. Releasing the key holds
// the position instead of restarting it, so the fade resumes at 32 x 3 / 4 = 24.
TEST_F(OscillatorTest, DepthFadesInWhileKeyHeld) {
  OSCSTATE osc{};
  osc.oscFlags = OSC_FADE_IN | 2;
  osc.depth = 32;
  osc.sweep = 4;
  std::vector<int> values;
  for (int t = 0; t < 3; ++t) values.push_back(Step(osc, 0));
  rec.keyOn = 0;
  values.push_back(Step(osc, 0));
  rec.keyOn = 1;
  for (int t = 0; t < 3; ++t) values.push_back(Step(osc, 0));
  // depth 0, 8, 16 (x2), then 0 while released, then 24 and full depth once sweepPos reaches 4
  EXPECT_EQ(values, (std::vector<int>{0, 16, 32, 0, 48, 64, 64}));
}

TEST_F(OscillatorTest, RandomWaveRepeatsAfterRecordReset) {
  auto run = [&] {
    ResetRecords(h.s);
    OSCSTATE osc{};
    osc.oscFlags = 3;
    osc.depth = 64;
    std::vector<int> v;
    for (int t = 0; t < 64; ++t) v.push_back(Step(osc, 1));
    return v;
  };
  std::vector<int> first = run();
  EXPECT_EQ(run(), first);
  int distinct = 0;
  // This counts changes between neighbours, 63 at most, not different values.
  for (int i = 1; i < 64; ++i) distinct += first[i] != first[i - 1];
  EXPECT_GT(distinct, 50);
  for (int v : first) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 255);
  }
}

}  // namespace
