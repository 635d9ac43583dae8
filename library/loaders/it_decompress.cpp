#include "loaders/it_decompress.h"

#include <algorithm>
#include <cstring>

namespace {

// Bits least significant first from a byte area; bits beyond its end read as 0.
class BitReader {
 public:
  BitReader(std::span<const uint8_t> data, size_t startByte) : data_(data), bit_(startByte * 8) {}

  // n is 1..17: at most 24 bits of window are needed from the current byte on.
  uint32_t Read(int n) {
    size_t byte = bit_ >> 3;
    uint32_t window = 0;
    for (size_t i = 0; i < 4 && byte + i < data_.size(); ++i)
      window |= uint32_t{data_[byte + i]} << (8 * i);
    uint32_t value = (window >> (bit_ & 7)) & ((1u << n) - 1);
    bit_ += static_cast<size_t>(n);
    return value;
  }

 private:
  std::span<const uint8_t> data_;
  size_t bit_;
};

int32_t SignExtend(uint32_t v, int width) {
  int shift = 32 - width;
  return static_cast<int32_t>(v << shift) >> shift;
}

// A width code names a width n: the current width is skipped, so n at or above it means n + 1.
int NewWidth(int n, int width) {
  return n < width ? n : n + 1;
}

// One width scheme per sample width: the widest code is a plain value with a change flag in its top
// bit.
struct Scheme {
  int maxWidth;    // starting width, 9 or 17
  int lowBits;     // bits of the width read after a low-width escape
  uint32_t mask;   // frame value mask
  int borderSpan;  // half the range of width codes at middle widths
};

constexpr Scheme kScheme8{9, 3, 0xFF, 4};
constexpr Scheme kScheme16{17, 4, 0xFFFF, 8};

// Decodes one block; returns the sum of its frames (the second sum at its end) modulo the frame
// width.
template <class Frame>
uint32_t DecodeBlock(BitReader& bits, Frame* out, uint32_t frames, const Scheme& s) {
  int width = s.maxWidth;
  uint32_t value = 0, sum = 0;
  uint32_t produced = 0;
  while (produced < frames) {
    uint32_t v = bits.Read(width);
    int32_t difference;
    if (width < 7) {
      if (v == 1u << (width - 1)) {
        width = NewWidth(static_cast<int>(bits.Read(s.lowBits)) + 1, width);
        continue;
      }
      difference = SignExtend(v, width);
    } else if (width < s.maxWidth) {
      uint32_t border = (s.mask >> (s.maxWidth - width)) - static_cast<uint32_t>(s.borderSpan);
      if (v > border && v <= border + 2 * static_cast<uint32_t>(s.borderSpan)) {
        width = NewWidth(static_cast<int>(v - border), width);
        continue;
      }
      difference = SignExtend(v, width);
    } else {
      if (v & (1u << (s.maxWidth - 1))) {
        int n = static_cast<int>(v & 0xFF) + 1;
        // The 8-bit scheme skips the current width here; the 16-bit one takes n as it is.
        width = s.maxWidth == 9 ? NewWidth(n, width) : n;
        if (width > s.maxWidth) return sum;  // no such width: the stream is damaged
        continue;
      }
      difference = SignExtend(v & s.mask, s.maxWidth - 1);
    }
    value = (value + static_cast<uint32_t>(difference)) & s.mask;
    sum = (sum + value) & s.mask;
    out[produced++] = static_cast<Frame>(value);
  }
  return sum;
}

}  // namespace

void It214Decompress(std::span<const uint8_t> data, void* out, uint32_t frames, bool sixteenBit,
                     bool it215) {
  const uint32_t blockFrames = sixteenBit ? kIt214Block16 : kIt214Block8;
  std::memset(out, 0, size_t{frames} * (sixteenBit ? 2 : 1));
  size_t at = 0;       // start of the current block
  uint32_t carry = 0;  // the mixer's running sum at the end of the blocks so far (IT 2.15)
  for (uint32_t done = 0; done < frames;) {
    uint32_t count = 0;
    if (at + 2 <= data.size()) count = data[at] | uint32_t{data[at + 1]} << 8;
    uint32_t n = std::min(frames - done, blockFrames);
    BitReader bits(data, at + 2);
    if (sixteenBit) {
      auto* block = static_cast<int16_t*>(out) + done;
      uint32_t sum = DecodeBlock(bits, block, n, kScheme16);
      if (it215) block[0] = static_cast<int16_t>(static_cast<uint32_t>(block[0]) - carry);
      carry = sum;
    } else {
      auto* block = static_cast<int8_t*>(out) + done;
      uint32_t sum = DecodeBlock(bits, block, n, kScheme8);
      if (it215) block[0] = static_cast<int8_t>(static_cast<uint32_t>(block[0]) - carry);
      carry = sum;
    }
    done += n;
    at += 2 + size_t{count};
  }
}

uint64_t It214MaxFrames(std::span<const uint8_t> data, bool sixteenBit) {
  const uint64_t blockFrames = sixteenBit ? kIt214Block16 : kIt214Block8;
  uint64_t frames = 0;
  for (size_t at = 0; at + 2 <= data.size();) {
    size_t count = data[at] | size_t{data[at + 1]} << 8;
    size_t present = std::min(count, data.size() - at - 2);
    frames += std::min<uint64_t>(blockFrames, uint64_t{present} * 8);
    at += 2 + count;
  }
  return frames;
}
