// The loop rule every loader shares: a loop lies inside its sample, or the sample has none and no
// loop points or loop flags are left behind, in the model and at the device.
#include "loaders/sample_bounds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "support/loader_fixture.h"
#include "support/mtm_writer.h"
#include "support/stm_writer.h"
#include "support/ult_writer.h"

namespace {

constexpr uint32_t kNoCut = UINT32_MAX;

TEST(SampleBounds, LoopsAreKeptInsideOrDropped) {
  struct Case {
    const char* what;
    uint32_t length, loopStart, loopEnd;
    uint16_t flags;
    uint32_t cutTo;  // kNoCut: KeepLoopInside alone
    uint32_t wantLength, wantStart, wantEnd;
    uint16_t wantFlags;
  };
  const uint16_t looped = SMP_SIGNED | SMP_LOOP, bidi = SMP_16BIT | SMP_LOOP | SMP_PINGPONG;
  const Case cases[] = {
      {"inside", 100, 10, 50, looped, kNoCut, 100, 10, 50, looped},
      {"end past the sample", 100, 10, 500, looped, kNoCut, 100, 10, 100, looped},
      {"start at the end", 100, 100, 200, bidi, kNoCut, 100, 0, 0, SMP_16BIT},
      {"empty", 100, 20, 20, bidi, kNoCut, 100, 0, 0, SMP_16BIT},
      {"no loop, points inside", 100, 10, 50, SMP_SIGNED, kNoCut, 100, 10, 50, SMP_SIGNED},
      {"no loop, ping-pong left", 100, 0, 0, SMP_PINGPONG, kNoCut, 100, 0, 0, 0},
      {"cut through the loop", 100, 10, 50, bidi, 30, 30, 10, 30, bidi},
      {"cut before the loop", 100, 10, 50, bidi, 10, 10, 0, 0, SMP_16BIT},
      {"cut to nothing", 100, 0, 100, looped, 0, 0, 0, 0, SMP_SIGNED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MODSAMPLE smp{};
    smp.length = c.length;
    smp.loopStart = c.loopStart;
    smp.loopEnd = c.loopEnd;
    smp.flags = c.flags;
    if (c.cutTo == kNoCut)
      KeepLoopInside(smp);
    else
      CutSample(smp, c.cutTo);
    EXPECT_EQ(smp.length, c.wantLength);
    EXPECT_EQ(smp.loopStart, c.wantStart);
    EXPECT_EQ(smp.loopEnd, c.wantEnd);
    EXPECT_EQ(smp.flags, c.wantFlags);
  }
}

class LoopBounds : public LoaderFixture {};

// A loop that starts past the end of a 20-frame sample, in the formats whose loaders once kept
// such points (the loop flag cleared, the points outside the sample).
TEST_F(LoopBounds, ALoopPastTheSampleReachesTheDeviceAsNone) {
  const std::vector<uint8_t> data(20, 7);
  struct Case {
    const char* format;
    std::function<Bytes()> file;
  };
  const Case cases[] = {
      {"MTM",
       [&] { return MtmWriter().sample({.loopStart = 30, .loopEnd = 40, .data = data}).Bytes(); }},
      {"STM",
       [&] {
         StmWriter w;
         w.patterns(1).instrument(0, {.loopStart = 30, .loopEnd = 40, .data = data});
         return w.Bytes();
       }},
      {"ULT",
       [&] {
         return UltWriter()
             .sample({.loopStart = 30, .loopEnd = 40, .flags = 0x08, .data = data})
             .Bytes();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    ASSERT_EQ(Load(c.file()), 0);
    const MODSAMPLE& smp = module.samples[0];
    EXPECT_EQ(smp.length, 20u);
    EXPECT_EQ(smp.loopStart, 0u);
    EXPECT_EQ(smp.loopEnd, 0u);
    EXPECT_EQ(smp.flags & (SMP_LOOP | SMP_PINGPONG), 0);
    ASSERT_GT(smp.handle, 0);
    const RecordingDevice::Sample& uploaded = device.samples[smp.handle];
    EXPECT_EQ(uploaded.length, 20u);
    EXPECT_EQ(uploaded.loopStart, 0u);
    EXPECT_EQ(uploaded.loopEnd, 0u);
    EXPECT_EQ(uploaded.flags & (SMP_LOOP | SMP_PINGPONG), 0);
  }
}

}  // namespace
