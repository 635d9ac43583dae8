// The vector forms of the mixer's per-frame work must give exactly what the portable forms give:
// the AVX2 mix loops for every routine, step and position a voice can have, and the output
// conversion for every sum.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "output/mix_routines.h"
#include "output/mixvoice.h"
#include "output/pcm_convert.h"

namespace {

constexpr int kFrames = 3000;
constexpr int kGuard = 64;  // the stored block: the sample, its guard and the slack behind

TEST(MixLoops, Avx2AddsWhatThePortableLoopsAdd) {
  if (!Avx2Available()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 random(2024);
  std::vector<int16_t> wide(kFrames + kGuard);
  std::vector<int8_t> narrow(kFrames + kGuard);
  for (int i = 0; i < kFrames + kGuard; ++i) {
    wide[i] = static_cast<int16_t>(random());
    narrow[i] = static_cast<int8_t>(random());
  }
  for (int routine = 0; routine < 8; ++routine) {
    const MixRoutineEntry& portable = kMixRoutines[routine];
    const MixRoutine avx2 = kAvx2MixRoutines[routine];
    ASSERT_NE(avx2, nullptr);
    const void* data = portable.wideFrames ? static_cast<const void*>(wide.data()) : narrow.data();
    const int32_t maxMul = portable.wideFrames ? 1024 : 262144;
    for (int trial = 0; trial < 1000; ++trial) {
      SCOPED_TRACE(testing::Message() << portable.name << " trial " << trial);
      // Steps around the one- and two-frame limits of the eight-frame blocks, and beyond.
      const int32_t magnitudes[] = {1, 97, 388, 2047, 2048, 2049, 4095, 4096, 4097, 9000};
      int32_t step = magnitudes[random() % 10] + static_cast<int32_t>(random() % 3) - 1;
      if (step == 0) step = 1;
      if (random() % 2) step = -step;
      const int64_t last = (int64_t{kFrames - 1} << kFractionBits) + 0x7FF;
      const int64_t position = static_cast<int64_t>(random() % static_cast<uint32_t>(last + 1));
      // As many frames as stay inside the sample, as the mixer's runs do, at most a chunk.
      const int64_t room = step > 0 ? (last - position) / step + 1 : position / -step + 1;
      const auto count = static_cast<uint32_t>(std::min<int64_t>(room, random() % 520));
      const auto mulLeft = static_cast<int32_t>(random() % (2 * maxMul + 1)) - maxMul;
      const auto mulRight = static_cast<int32_t>(random() % (2 * maxMul + 1)) - maxMul;
      std::vector<int32_t> expected(1040), actual;
      for (int32_t& e : expected) e = static_cast<int32_t>(random());
      actual = expected;
      portable.mix(data, static_cast<uint32_t>(position), step, expected.data(), count, mulLeft,
                   mulRight);
      avx2(data, static_cast<uint32_t>(position), step, actual.data(), count, mulLeft, mulRight);
      ASSERT_EQ(actual, expected) << "step " << step << " position " << position << " count "
                                  << count;
    }
  }
}

// Every accumulator sum, from silence to far beyond the clamp, becomes the same output sample.
TEST(MixLoops, OutputConversionMatchesTheSampleBySampleForm) {
  std::mt19937 random(7);
  std::vector<int32_t> accum(1024);
  for (int trial = 0; trial < 400; ++trial) {
    const int shift = trial % 2 ? 12 : 20;  // 16-bit and 8-bit output with 64 voices
    for (int32_t& a : accum) {
      const uint32_t kind = random() % 4;
      // Anything; small sums; sums around the clamp (2^27 for both widths at these shifts).
      a = kind == 0   ? static_cast<int32_t>(random())
          : kind == 1 ? static_cast<int32_t>(random() % 65536) - 32768
                      : static_cast<int32_t>(random() % (1u << 29)) - (1 << 28);
    }
    const auto count = static_cast<uint32_t>(random() % 1025);
    std::vector<uint8_t> fast(2 * 1024 + 1, 0xAA), slow(fast);
    AccumToPcm16(accum.data(), count, shift, fast.data() + 1);  // unaligned, as a device may ask
    AccumToPcm16Portable(accum.data(), count, shift, slow.data() + 1);
    ASSERT_EQ(fast, slow) << "16-bit, count " << count;
    AccumToPcm8(accum.data(), count, shift, fast.data());
    AccumToPcm8Portable(accum.data(), count, shift, slow.data());
    ASSERT_EQ(fast, slow) << "8-bit, count " << count;
  }
}

}  // namespace
