/*
 * Converts accumulator sums to output samples in vector blocks and leaves the remainder to the
 * scalar loops. AccumToPcm16 and AccumToPcm8 settle on a vector form at their first call and keep
 * that pointer, while the portable functions go to the scalar loops directly. Each vector form has
 * to give the same bytes as the scalar code. In a build without SSE2 the functions named for it
 * still work, since their vector part drops out and the scalar loop does the whole count.
 */
#include "output/pcm_convert.h"

#include <algorithm>
#include <cstring>

#include "output/mix_routines.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QX_PCM_AVX2 1
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The saturating packs of SSE2 and AVX2 clamp exactly as the scalar code does, many samples at a
// time.

namespace {

// Starts at k rather than 0 so that a vector form can hand over its tail; accum and out still
// point to the start of the chunk.
uint32_t Pcm16Scalar(const int32_t* accum, uint32_t k, uint32_t count, int shift, uint8_t* out) {
  for (; k < count; ++k) {
    const auto v = static_cast<int16_t>(std::clamp(accum[k] >> shift, -32768, 32767));
    // Copied as bytes because out may be at an odd address, where a direct 16-bit store would be
    // undefined.
    std::memcpy(out + 2 * k, &v, sizeof v);
  }
  return k;
}

uint32_t Pcm8Scalar(const int32_t* accum, uint32_t k, uint32_t count, int shift, uint8_t* out) {
  for (; k < count; ++k)
    out[k] = static_cast<uint8_t>(std::clamp(accum[k] >> shift, -128, 127) + 128);
  return k;
}

void Pcm16Sse2(const int32_t* accum, uint32_t count, int shift, uint8_t* out) {
  uint32_t k = 0;
#if defined(__SSE2__)
  const __m128i by = _mm_cvtsi32_si128(shift);
  const auto load = [&](uint32_t at) {
    return _mm_sra_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(accum + at)), by);
  };
  // With 21 samples this runs twice, to k = 16, and the scalar call below does the last five.
  for (; k + 8 <= count; k += 8)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k),
                     _mm_packs_epi32(load(k), load(k + 4)));
#endif
  Pcm16Scalar(accum, k, count, shift, out);
}

void Pcm8Sse2(const int32_t* accum, uint32_t count, int shift, uint8_t* out) {
  uint32_t k = 0;
#if defined(__SSE2__)
  const __m128i by = _mm_cvtsi32_si128(shift);
  const __m128i offset = _mm_set1_epi8(static_cast<char>(0x80));
  const auto load = [&](uint32_t at) {
    return _mm_sra_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(accum + at)), by);
  };
  for (; k + 16 <= count; k += 16) {
    // Saturating to 16 bits first does not alter the 8-bit result: a value outside -128..127 is
    // still outside it afterwards.
    const __m128i low = _mm_packs_epi32(load(k), load(k + 4));
    const __m128i high = _mm_packs_epi32(load(k + 8), load(k + 12));
    // Flipping the top bit adds 128 modulo 256, so -128 becomes 0 and 127 becomes 255.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                     _mm_xor_si128(_mm_packs_epi16(low, high), offset));
  }
#endif
  Pcm8Scalar(accum, k, count, shift, out);
}

#ifdef QX_PCM_AVX2
// The target attribute lets this compile in a build without AVX2 enabled, so it may run only after
// Avx2Available has returned true.
__attribute__((target("avx2"))) inline __m256i LoadShifted(const int32_t* at, __m128i by) {
  return _mm256_sra_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), by);
}

__attribute__((target("avx2"))) void Pcm16Avx2(const int32_t* accum, uint32_t count, int shift,
                                               uint8_t* out) {
  const __m128i by = _mm_cvtsi32_si128(shift);
  uint32_t k = 0;
  for (; k + 16 <= count; k += 16) {
    // The pack works within 128-bit lanes; the permutation puts the quarters back in order.
    const __m256i packed =
        _mm256_packs_epi32(LoadShifted(accum + k, by), LoadShifted(accum + k + 8, by));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * k),
                        _mm256_permute4x64_epi64(packed, 0xD8));
  }
  Pcm16Scalar(accum, k, count, shift, out);
}

__attribute__((target("avx2"))) void Pcm8Avx2(const int32_t* accum, uint32_t count, int shift,
                                              uint8_t* out) {
  const __m128i by = _mm_cvtsi32_si128(shift);
  const __m256i offset = _mm256_set1_epi8(static_cast<char>(0x80));
  // Both packs work per lane and leave the eight groups of four samples as 0, 2, 4, 6, 1, 3, 5, 7;
  // these indices put them back in sequence.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  uint32_t k = 0;
  for (; k + 32 <= count; k += 32) {
    const __m256i low =
        _mm256_packs_epi32(LoadShifted(accum + k, by), LoadShifted(accum + k + 8, by));
    const __m256i high =
        _mm256_packs_epi32(LoadShifted(accum + k + 16, by), LoadShifted(accum + k + 24, by));
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packs_epi16(low, high), order);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_xor_si256(bytes, offset));
  }
  Pcm8Scalar(accum, k, count, shift, out);
}
#endif

using Convert = void (*)(const int32_t*, uint32_t, int, uint8_t*);

Convert Choose(Convert sse2, [[maybe_unused]] Convert avx2) {
#ifdef QX_PCM_AVX2
  if (Avx2Available()) return avx2;
#endif
  return sse2;
}

}  // namespace

void AccumToPcm16(const int32_t* accum, uint32_t count, int shift, uint8_t* out) {
#ifdef QX_PCM_AVX2
  // A static local is initialised once, even when first calls coincide, so the processor test is
  // not repeated for each chunk.
  static const Convert convert = Choose(Pcm16Sse2, Pcm16Avx2);
#else
  static const Convert convert = Pcm16Sse2;
#endif
  convert(accum, count, shift, out);
}

void AccumToPcm8(const int32_t* accum, uint32_t count, int shift, uint8_t* out) {
#ifdef QX_PCM_AVX2
  static const Convert convert = Choose(Pcm8Sse2, Pcm8Avx2);
#else
  static const Convert convert = Pcm8Sse2;
#endif
  convert(accum, count, shift, out);
}

void AccumToPcm16Portable(const int32_t* accum, uint32_t count, int shift, uint8_t* out) {
  Pcm16Scalar(accum, 0, count, shift, out);
}

void AccumToPcm8Portable(const int32_t* accum, uint32_t count, int shift, uint8_t* out) {
  Pcm8Scalar(accum, 0, count, shift, out);
}
