#include "output/mix_routines.h"

#include "output/mixvoice.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QX_MIX_AVX2 1
#endif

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

#ifdef QX_MIX_AVX2

// Eight frames from p on, widened to 32 bits.
template <class Frame>
__attribute__((target("avx2"))) inline __m256i LoadEight(const Frame* p) {
  if constexpr (sizeof(Frame) == 2)
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  else
    return _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// frames[base + d] for each lane's d in 0..15, from the sixteen frames at base.
template <class Frame, bool kWide>
__attribute__((target("avx2"))) inline __m256i Pick(const Frame* at, __m256i d) {
  const __m256i low = _mm256_permutevar8x32_epi32(LoadEight(at), d);
  if constexpr (!kWide) return low;
  const __m256i high = _mm256_permutevar8x32_epi32(LoadEight(at + 8), d);
  return _mm256_blendv_epi8(low, high, _mm256_cmpgt_epi32(d, _mm256_set1_epi32(7)));
}

// Eight output frames at a time, without gathers: with a step of at most one frame (kWide: two)
// per output frame, the frames the eight positions read lie within 8 (16) frames of the lowest,
// which one or two loads bring in and a permutation hands out. The arithmetic is the portable
// loop's, lane by lane, so the sums are the same. The loads reach up to 8 frames past the last
// frame the portable loop reads, which stays inside the sample's 32-frame guard.
template <class Frame, bool kInterpolate, bool kStereo, bool kWide>
__attribute__((target("avx2"))) uint32_t MixEights(const Frame* frames, uint32_t position,
                                                   int32_t step, int32_t* accum, uint32_t count,
                                                   int32_t mulLeft, int32_t mulRight) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i pos = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(position)),
                                 _mm256_mullo_epi32(lane, _mm256_set1_epi32(step)));
  const __m256i eightSteps =
      _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(step) * 8));
  const __m256i fraction = _mm256_set1_epi32(0x7FF);
  const __m256i left = _mm256_set1_epi32(mulLeft), right = _mm256_set1_epi32(mulRight);
  uint32_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256i index = _mm256_srai_epi32(pos, kFractionBits);
    // The lowest index is the first lane's moving forwards, the last lane's moving backwards.
    const int32_t base = step >= 0 ? _mm256_cvtsi256_si32(index) : _mm256_extract_epi32(index, 7);
    const __m256i d = _mm256_sub_epi32(index, _mm256_set1_epi32(base));
    __m256i v = Pick<Frame, kWide>(frames + base, d);
    if constexpr (kInterpolate) {
      const __m256i next = Pick<Frame, kWide>(frames + base + 1, d);
      const __m256i f = _mm256_and_si256(pos, fraction);
      v = _mm256_add_epi32(
          v, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(next, v), f), kFractionBits));
    }
    if constexpr (kStereo) {
      const __m256i l = _mm256_mullo_epi32(v, left), r = _mm256_mullo_epi32(v, right);
      const __m256i lo = _mm256_unpacklo_epi32(l, r);  // frames 0, 1 | 4, 5
      const __m256i hi = _mm256_unpackhi_epi32(l, r);  // frames 2, 3 | 6, 7
      __m256i* out = reinterpret_cast<__m256i*>(accum + 2 * k);
      _mm256_storeu_si256(
          out, _mm256_add_epi32(_mm256_loadu_si256(out), _mm256_permute2x128_si256(lo, hi, 0x20)));
      _mm256_storeu_si256(out + 1, _mm256_add_epi32(_mm256_loadu_si256(out + 1),
                                                    _mm256_permute2x128_si256(lo, hi, 0x31)));
    } else {
      __m256i* out = reinterpret_cast<__m256i*>(accum + k);
      _mm256_storeu_si256(out,
                          _mm256_add_epi32(_mm256_loadu_si256(out), _mm256_mullo_epi32(v, left)));
    }
    pos = _mm256_add_epi32(pos, eightSteps);
  }
  return k;
}

// Blocks of eight frames where the step allows, the remaining frames with the portable loop.
template <class Frame, bool kInterpolate, bool kStereo>
__attribute__((target("avx2"))) void MixRunAvx2(const void* data, uint32_t position, int32_t step,
                                                int32_t* accum, uint32_t count, int32_t mulLeft,
                                                int32_t mulRight) {
  const Frame* frames = static_cast<const Frame*>(data);
  constexpr int32_t kOneFrame = 1 << kFractionBits;
  uint32_t done = 0;
  if (count >= 8) {
    if (step >= -kOneFrame && step <= kOneFrame)
      done = MixEights<Frame, kInterpolate, kStereo, false>(frames, position, step, accum, count,
                                                            mulLeft, mulRight);
    else if (step >= -2 * kOneFrame && step <= 2 * kOneFrame)
      done = MixEights<Frame, kInterpolate, kStereo, true>(frames, position, step, accum, count,
                                                           mulLeft, mulRight);
  }
  MixRun<Frame, kInterpolate, kStereo>(data, position + done * static_cast<uint32_t>(step), step,
                                       accum + (kStereo ? 2 : 1) * done, count - done, mulLeft,
                                       mulRight);
}

#endif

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

#ifdef QX_MIX_AVX2
const std::array<MixRoutine, 8> kAvx2MixRoutines = {
    MixRunAvx2<int8_t, false, false>,  MixRunAvx2<int8_t, false, true>,
    MixRunAvx2<int8_t, true, false>,   MixRunAvx2<int8_t, true, true>,
    MixRunAvx2<int16_t, false, false>, MixRunAvx2<int16_t, false, true>,
    MixRunAvx2<int16_t, true, false>,  MixRunAvx2<int16_t, true, true>,
};

bool Avx2Available() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
#else
const std::array<MixRoutine, 8> kAvx2MixRoutines = {};

bool Avx2Available() {
  return false;
}
#endif

MixRoutine SelectMixRoutine(int routine) {
  static const bool avx2 = Avx2Available();
  return avx2 ? kAvx2MixRoutines[routine] : kMixRoutines[routine].mix;
}
