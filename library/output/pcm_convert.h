// The last stage of a chunk: accumulator sums to output samples, shifted right (arithmetically) and
// saturated to the output width.
#pragma once

#include <cstdint>

// count signed 16-bit samples, clamp(accum >> shift, -32768, 32767), in host order; out needs no
// alignment.
void AccumToPcm16(const int32_t* accum, uint32_t count, int shift, uint8_t* out);
// count unsigned 8-bit samples, clamp(accum >> shift, -128, 127) + 128.
void AccumToPcm8(const int32_t* accum, uint32_t count, int shift, uint8_t* out);

// The same, one sample at a time (the reference the vector forms are held to).
void AccumToPcm16Portable(const int32_t* accum, uint32_t count, int shift, uint8_t* out);
void AccumToPcm8Portable(const int32_t* accum, uint32_t count, int shift, uint8_t* out);
