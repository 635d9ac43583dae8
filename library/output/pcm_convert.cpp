#include "output/pcm_convert.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The saturating packs of SSE2 clamp exactly as the scalar code does, eight or sixteen samples at
// a time.

void AccumToPcm16(const int32_t* accum, uint32_t count, int shift, uint8_t* out) {
  uint32_t k = 0;
#if defined(__SSE2__)
  const __m128i by = _mm_cvtsi32_si128(shift);
  for (; k + 8 <= count; k += 8) {
    const __m128i a =
        _mm_sra_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(accum + k)), by);
    const __m128i b =
        _mm_sra_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(accum + k + 4)), by);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k), _mm_packs_epi32(a, b));
  }
#endif
  for (; k < count; ++k) {
    const auto v = static_cast<int16_t>(std::clamp(accum[k] >> shift, -32768, 32767));
    std::memcpy(out + 2 * k, &v, sizeof v);
  }
}

void AccumToPcm8(const int32_t* accum, uint32_t count, int shift, uint8_t* out) {
  uint32_t k = 0;
#if defined(__SSE2__)
  const __m128i by = _mm_cvtsi32_si128(shift);
  const __m128i offset = _mm_set1_epi8(static_cast<char>(0x80));
  const auto load = [&](uint32_t at) {
    return _mm_sra_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(accum + at)), by);
  };
  for (; k + 16 <= count; k += 16) {
    const __m128i low = _mm_packs_epi32(load(k), load(k + 4));
    const __m128i high = _mm_packs_epi32(load(k + 8), load(k + 12));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                     _mm_xor_si128(_mm_packs_epi16(low, high), offset));
  }
#endif
  for (; k < count; ++k)
    out[k] = static_cast<uint8_t>(std::clamp(accum[k] >> shift, -128, 127) + 128);
}
