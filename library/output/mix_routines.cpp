#include "output/mix_routines.h"

#include "output/mixvoice.h"

namespace {

template <class Frame, bool kInterpolate, bool kStereo>
void MixRun(const void* data, uint32_t position, int32_t step, int32_t* accum, uint32_t count,
            int32_t mulLeft, int32_t mulRight) {
  const Frame* frames = static_cast<const Frame*>(data);
  // The accumulator sums wrap on overflow; unsigned adds make that well defined.
  uint32_t* sum = reinterpret_cast<uint32_t*>(accum);
  const uint32_t advance = static_cast<uint32_t>(step);
  for (uint32_t k = 0; k < count; ++k) {
    const int32_t i = static_cast<int32_t>(position) >> kFractionBits;
    int32_t v = frames[i];
    if constexpr (kInterpolate) {
      const int32_t f = static_cast<int32_t>(position & 0x7FF);
      v += ((frames[i + 1] - v) * f) >> kFractionBits;
    }
    if constexpr (kStereo) {
      sum[2 * k] += static_cast<uint32_t>(v * mulLeft);
      sum[2 * k + 1] += static_cast<uint32_t>(v * mulRight);
    } else {
      sum[k] += static_cast<uint32_t>(v * mulLeft);
    }
    position += advance;
  }
}

}  // namespace

const std::array<MixRoutineEntry, 8> kMixRoutines = {{
    {"MonoNormal", MixRun<int8_t, false, false>, false, false},
    {"StereoNormal", MixRun<int8_t, false, true>, false, true},
    {"MonoInterpolation", MixRun<int8_t, true, false>, false, false},
    {"StereoInterpolation", MixRun<int8_t, true, true>, false, true},
    {"MonoNormalQuality", MixRun<int16_t, false, false>, true, false},
    {"StereoNormalQuality", MixRun<int16_t, false, true>, true, true},
    {"MonoInterpolationQuality", MixRun<int16_t, true, false>, true, false},
    {"StereoInterpolationQuality", MixRun<int16_t, true, true>, true, true},
}};
