// The BMP format's run-length compression: byte pairs (count, value) with escapes 0,0 end of line,
// 0,1 end of bitmap, 0,2 delta and 0,n (n >= 3) an absolute run of n pixels.
#include <algorithm>

#include "design/bitmap.h"

namespace {

// Pixel position within the expanded picture. A run that passes the end of a row goes on into the
// next one, as in the linear array; positions beyond the picture are dropped.
class Cursor {
 public:
  Cursor(std::span<uint8_t> dest, uint16_t width, uint16_t height)
      : dest_(dest.first(std::min<size_t>(dest.size(), size_t{width} * height))), width_(width) {}

  void Put(uint8_t index) {
    size_t at = y_ * width_ + x_;
    if (at < dest_.size()) dest_[at] = index;
    ++x_;
  }
  void NextLine() {
    x_ = 0;
    ++y_;
  }
  void Move(uint8_t dx, uint8_t dy) {
    x_ += dx;
    y_ += dy;
  }
  // Nothing the stream still holds can land in the picture.
  bool Past() const { return y_ * width_ >= dest_.size(); }

 private:
  std::span<uint8_t> dest_;
  size_t width_;
  size_t x_ = 0;
  size_t y_ = 0;
};

// The loop and the escapes both formats share; run and absolute expand their own pixel packing.
template <class AbsoluteRun>
void Expand(std::span<uint8_t> dest, std::span<const uint8_t> src, uint16_t width, uint16_t height,
            void (*run)(Cursor&, uint8_t count, uint8_t value), AbsoluteRun absolute) {
  std::fill(dest.begin(), dest.end(), uint8_t{0});
  Cursor cursor(dest, width, height);
  size_t i = 0;
  while (i + 1 < src.size() && !cursor.Past()) {
    uint8_t count = src[i];
    uint8_t value = src[i + 1];
    i += 2;
    if (count > 0) {
      run(cursor, count, value);
    } else if (value == 0) {
      cursor.NextLine();
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      if (i + 1 >= src.size()) return;
      cursor.Move(src[i], src[i + 1]);
      i += 2;
    } else {
      i = absolute(cursor, src, i, value);
    }
  }
}

void Run8(Cursor& cursor, uint8_t count, uint8_t value) {
  for (int k = 0; k < count; ++k) cursor.Put(value);
}

void Run4(Cursor& cursor, uint8_t count, uint8_t value) {
  for (int k = 0; k < count; ++k) cursor.Put((k & 1) ? value & 0x0F : value >> 4);
}

}  // namespace

void rle8Decode(std::span<uint8_t> dest, std::span<const uint8_t> src, uint16_t width,
                uint16_t height) {
  Expand(dest, src, width, height, Run8,
         [](Cursor& cursor, std::span<const uint8_t> s, size_t i, uint8_t count) {
           for (int k = 0; k < count && i + k < s.size(); ++k) cursor.Put(s[i + k]);
           return i + count + (count & 1);  // runs stay on a 16-bit boundary
         });
}

void rle4Decode(std::span<uint8_t> dest, std::span<const uint8_t> src, uint16_t width,
                uint16_t height) {
  Expand(dest, src, width, height, Run4,
         [](Cursor& cursor, std::span<const uint8_t> s, size_t i, uint8_t count) {
           for (int k = 0; k < count && i + k / 2 < s.size(); ++k) {
             uint8_t byte = s[i + k / 2];
             cursor.Put((k & 1) ? byte & 0x0F : byte >> 4);
           }
           return i + ((count + 3u) & ~3u) / 2;  // nibble bytes rounded up to 16 bits
         });
}
