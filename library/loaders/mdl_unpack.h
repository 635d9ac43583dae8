// DigiTrakker's bit-packed sample data.
//
// Bits are read least significant first within each byte. One 8-bit value is: a sign bit; then
// either a 1 bit and 3 value bits (0..7), or a 0 bit, one 16 added for every further 0 bit up to a
// closing 1 bit, and 4 value bits added to 8; a set sign bit inverts the value. 8-bit samples store
// each value as a frame (differences the mixer sums); 16-bit frames are 8 raw low bits followed by
// a value added to the running high byte.
#pragma once

#include <cstdint>
#include <span>

// The most frames packedBytes can yield (a value takes at least 5 bits, a 16-bit frame 13).
uint32_t MdlPackedFrameLimit(uint32_t packedBytes, bool sixteenBit);

// Unpacks into out until the packed bytes or out run out; returns the frames written. Reads nothing
// outside packed.
uint32_t MdlUnpack8(std::span<const uint8_t> packed, std::span<uint8_t> out);
uint32_t MdlUnpack16(std::span<const uint8_t> packed, std::span<uint16_t> out);
