/*
 * Turns a packed sample block into frames: both unpackers draw bits through a BitReader, whose
 * position only moves forward, and stop at the first frame that cannot be completed. A short block
 * shows only in the returned count; the rest of out stays untouched.
 */
#include "loaders/mdl_unpack.h"

namespace {

constexpr uint32_t kShortestValueBits = 5;  // sign, form bit, 3 value bits

class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool Has(uint32_t bits) const { return bit_ + bits <= uint64_t{bytes_.size()} * 8; }

  // n bits, the first one read being the least significant; the caller checks Has(n) first.
  uint32_t Take(uint32_t n) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < n; ++i, ++bit_) value |= ((bytes_[bit_ >> 3] >> (bit_ & 7)) & 1u) << i;
    return value;
  }

 private:
  std::span<const uint8_t> bytes_;
  uint64_t bit_ = 0;
};

// One packed value; false when the bits run out before it is complete.
bool ReadValue(BitReader& bits, uint8_t* value) {
  if (!bits.Has(2)) return false;
  uint32_t sign = bits.Take(1);
  uint32_t v;
  if (bits.Take(1) != 0) {
    if (!bits.Has(3)) return false;
    v = bits.Take(3);
  } else {
    // Each further 0 bit skips a range of 16: 8..23, 24..39 and so on. Bits 0, 1 and then value
    // bits of 5 give 8 + 16 + 5 = 29.
    v = 8;
    for (;;) {
      if (!bits.Has(1)) return false;
      if (bits.Take(1) != 0) break;
      v += 16;
    }
    if (!bits.Has(4)) return false;
    v += bits.Take(4);
  }
  // As a signed byte this is -v - 1: 29 becomes 226, or -30, and 0 becomes -1.
  if (sign != 0) v ^= 0xFF;
  *value = static_cast<uint8_t>(v);
  return true;
}

}  // namespace

uint32_t MdlPackedFrameLimit(uint32_t packedBytes, bool sixteenBit) {
  uint64_t bits = uint64_t{packedBytes} * 8;
  return static_cast<uint32_t>(bits / (sixteenBit ? kShortestValueBits + 8 : kShortestValueBits));
}

uint32_t MdlUnpack8(std::span<const uint8_t> packed, std::span<uint8_t> out) {
  BitReader bits(packed);
  uint32_t frames = 0;
  while (frames < out.size() && ReadValue(bits, &out[frames])) ++frames;
  return frames;
}

uint32_t MdlUnpack16(std::span<const uint8_t> packed, std::span<uint16_t> out) {
  BitReader bits(packed);
  uint8_t high = 0;
  uint32_t frames = 0;
  while (frames < out.size()) {
    if (!bits.Has(8)) break;
    uint32_t low = bits.Take(8);
    uint8_t step;
    if (!ReadValue(bits, &step)) break;
    // Wraps modulo 256, which lets a step go down: 2 + 0xFF gives 1.
    high = static_cast<uint8_t>(high + step);
    out[frames++] = static_cast<uint16_t>(high << 8 | low);
  }
  return frames;
}
