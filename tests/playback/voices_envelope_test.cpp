// Envelopes: interpolation, end flags, sustain loop while the key is held, and loops.
#include <gtest/gtest.h>

#include <vector>

#include "playback/envelope.h"

namespace {

// Zero initialisation leaves the sustain and loop points at index 0, so tests that use them set
// them afterwards. The list may hold at most as many points as env.points.
MODENV Envelope(std::initializer_list<ENVPOINT> points, uint8_t flags = ENV_ON) {
  MODENV env{};
  env.flags = flags;
  int i = 0;
  for (const ENVPOINT& p : points) env.points[i++] = p;
  env.numPoints = static_cast<uint8_t>(i);
  return env;
}

// Advances e one tick per value and passes 256 as the default, which an envelope that is off
// returns. The position stays in e, so a second call with another keyOn carries on where the first
// stopped.
std::vector<int> Steps(ENVSTATE& e, int ticks, bool keyOn) {
  std::vector<int> out;
  for (int t = 0; t < ticks; ++t) out.push_back(EnvStep(e, 256, keyOn));
  return out;
}

TEST(EnvelopeTest, OffGivesTheDefault) {
  MODENV env = Envelope({{0, 10}, {4, 20}}, 0);
  ENVSTATE e{};
  EnvRestart(e, env);
  EXPECT_EQ(Steps(e, 3, true), (std::vector<int>{256, 256, 256}));
}

// The value moves 16 a tick on both segments: 64 over four ticks up, then 32 over two ticks down.
TEST(EnvelopeTest, InterpolatesAndEndsAtTheLastPoint) {
  MODENV env = Envelope({{0, 0}, {4, 64}, {6, 32}});
  ENVSTATE e{};
  EnvRestart(e, env);
  EXPECT_EQ(Steps(e, 9, true), (std::vector<int>{0, 16, 32, 48, 64, 48, 32, 32, 32}));
  EXPECT_TRUE(e.flags & ENV_ENDED);
  EXPECT_FALSE(e.flags & ENV_ENDED_ZERO);
  EXPECT_EQ(e.cur, e.lastPoint);
}

TEST(EnvelopeTest, EndingAtZeroIsMarked) {
  MODENV env = Envelope({{0, 64}, {2, 0}});
  ENVSTATE e{};
  EnvRestart(e, env);
  EXPECT_EQ(Steps(e, 4, true), (std::vector<int>{64, 32, 0, 0}));
  EXPECT_TRUE(e.flags & ENV_ENDED_ZERO);
}

// Sustain points are indexes, not ticks: index 2 is the point at tick 4. The first step after key
// off still returns 64, which then falls to 0 over two ticks, 32 a tick.
TEST(EnvelopeTest, SustainPointHoldsUntilKeyOff) {
  MODENV env = Envelope({{0, 0}, {2, 32}, {4, 64}, {6, 0}}, ENV_ON | ENV_SUSTAIN);
  env.susStart = env.susEnd = 2;
  ENVSTATE e{};
  EnvRestart(e, env);
  EXPECT_EQ(Steps(e, 9, true), (std::vector<int>{0, 16, 32, 48, 64, 64, 64, 64, 64}));
  EXPECT_FALSE(e.flags & ENV_ENDED);
  EXPECT_EQ(Steps(e, 5, false), (std::vector<int>{64, 32, 0, 0, 0}));
  EXPECT_TRUE(e.flags & ENV_ENDED);
  EXPECT_TRUE(e.flags & ENV_ENDED_ZERO);
}

// Points 1 and 2 lie at ticks 1 and 3, so the held loop is 10, 20, 30 and goes straight from 30
// back to 10.
TEST(EnvelopeTest, SustainRangeLoopsWhileHeld) {
  MODENV env = Envelope({{0, 0}, {1, 10}, {3, 30}, {4, 0}}, ENV_ON | ENV_SUSTAIN);
  env.susStart = 1;
  env.susEnd = 2;
  ENVSTATE e{};
  EnvRestart(e, env);
  EXPECT_EQ(Steps(e, 9, true), (std::vector<int>{0, 10, 20, 30, 10, 20, 30, 10, 20}));
}

// After 0 at tick 4 the loop jumps to 64 at tick 2, a cycle of three ticks. Ten steps stop at 32,
// so the next call opens with 0.
TEST(EnvelopeTest, LoopRepeatsWithoutEnding) {
  MODENV env = Envelope({{0, 0}, {2, 64}, {4, 0}}, ENV_ON | ENV_LOOP);
  env.loopStart = 1;
  env.loopEnd = 2;
  ENVSTATE e{};
  EnvRestart(e, env);
  EXPECT_EQ(Steps(e, 10, true), (std::vector<int>{0, 32, 64, 32, 0, 64, 32, 0, 64, 32}));
  EXPECT_FALSE(e.flags & ENV_ENDED);
  EXPECT_EQ(Steps(e, 3, false), (std::vector<int>{0, 64, 32}));  // the key does not matter
}

TEST(EnvelopeTest, LoopOfOnePointHolds) {
  MODENV env = Envelope({{0, 0}, {2, 40}, {4, 0}}, ENV_ON | ENV_LOOP);
  env.loopStart = env.loopEnd = 1;
  ENVSTATE e{};
  EnvRestart(e, env);
  EXPECT_EQ(Steps(e, 6, true), (std::vector<int>{0, 20, 40, 40, 40, 40}));
}

// While the key is held, the sustain point wins over the loop. After key off the envelope runs on
// to point 3 at 48, then jumps back to point 2 at 16.
TEST(EnvelopeTest, SustainThenLoopAfterKeyOff) {
  MODENV env = Envelope({{0, 64}, {2, 32}, {4, 16}, {6, 48}}, ENV_ON | ENV_SUSTAIN | ENV_LOOP);
  env.susStart = env.susEnd = 1;
  env.loopStart = 2;
  env.loopEnd = 3;
  ENVSTATE e{};
  EnvRestart(e, env);
  EXPECT_EQ(Steps(e, 5, true), (std::vector<int>{64, 48, 32, 32, 32}));
  EXPECT_EQ(Steps(e, 7, false), (std::vector<int>{32, 24, 16, 32, 48, 16, 32}));
}

TEST(EnvelopeTest, DamagedEnvelopesStayInsideTheirPoints) {
  // No points at all: the envelope stays off.
  MODENV none = Envelope({}, ENV_ON | ENV_LOOP);
  ENVSTATE e{};
  EnvRestart(e, none);
  EXPECT_EQ(Steps(e, 3, true), (std::vector<int>{256, 256, 256}));
  // Loop and sustain points beyond the last point, falling ticks, a re-pressed key past sustain.
  MODENV bad = Envelope({{5, 10}, {2, 20}, {0, 30}}, ENV_ON | ENV_SUSTAIN | ENV_LOOP);
  bad.susStart = 1;
  bad.susEnd = 200;
  bad.loopStart = 100;
  bad.loopEnd = 250;
  bad.numPoints = 3;
  EnvRestart(e, bad);
  EXPECT_LE(e.loopEnd, e.lastPoint);
  for (int t = 0; t < 100; ++t) {
    int v = EnvStep(e, 256, (t / 7) % 2 == 0);
    EXPECT_GE(v, 0);
    EXPECT_LE(e.next, e.lastPoint);
  }
  bad.numPoints = 200;  // more points than an envelope holds
  EnvRestart(e, bad);
  // The limit here is the array's size, not numPoints, so the last index stays inside env.points.
  EXPECT_EQ(e.lastPoint, kMaxEnvPoints - 1);
  for (int t = 0; t < 100; ++t) EnvStep(e, 256, false);
  EXPECT_LE(e.next, e.lastPoint);
}

}  // namespace
