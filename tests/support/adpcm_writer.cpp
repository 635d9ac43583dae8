/*
 * The packer is a greedy encoder that follows the value a decoder would hold, so an error in one
 * frame is made up in the next instead of piling up.
 */
#include "support/adpcm_writer.h"

#include <cstdlib>

std::vector<uint8_t> PackAdpcm(const std::vector<int8_t>& frames) {
  std::vector<uint8_t> out(16 + (frames.size() + 1) / 2, 0);
  for (int n = 0; n < 16; ++n) out[n] = static_cast<uint8_t>(kAdpcmTestTable[n]);
  int8_t value = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    int best = 0;
    for (int n = 1; n < 16; ++n) {
      // The sum wraps to 8 bits like the running value: from 100, step 64 lands on -92, and the
      // distance is measured from there.
      auto after = [&](int k) { return static_cast<int8_t>(value + kAdpcmTestTable[k]); };
      if (std::abs(after(n) - frames[i]) < std::abs(after(best) - frames[i])) best = n;
    }
    value = static_cast<int8_t>(value + kAdpcmTestTable[best]);
    out[16 + i / 2] |= static_cast<uint8_t>((i & 1) ? best << 4 : best);
  }
  return out;
}

std::vector<int8_t> AdpcmExactWave(size_t n) {
  static constexpr int8_t kSteps[] = {16, 32, 8, -4, -64, -16, 2, 1, 0, 1, -1, 64, -64};
  std::vector<int8_t> wave(n);
  int8_t value = 0;
  for (size_t i = 0; i < n; ++i) {
    value = static_cast<int8_t>(value + kSteps[i % (sizeof kSteps)]);
    wave[i] = value;
  }
  return wave;
}
