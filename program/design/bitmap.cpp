/*
 * Turns a BMP file in memory into 5-5-5 pixels. The header is read and checked first, run-length
 * data is then expanded to one palette index per byte, and a single row loop converts the result.
 * Compressed pictures thus take the same path as plain 8-bit ones. The header fields reach the
 * caller even when the picture is refused.
 */
#include "design/bitmap.h"

#include <array>
#include <new>
#include <vector>

namespace {

constexpr size_t kPaletteOffset = 54;        // right behind a 40-byte information header
constexpr uint64_t kMaxPixels = 1ull << 26;  // far beyond any window picture

// Little-endian and without a bounds check, like U32: the caller makes sure that the bytes exist.
uint16_t U16(std::span<const uint8_t> f, size_t at) {
  return static_cast<uint16_t>(f[at] | f[at + 1] << 8);
}

uint32_t U32(std::span<const uint8_t> f, size_t at) {
  return uint32_t{f[at]} | uint32_t{f[at + 1]} << 8 | uint32_t{f[at + 2]} << 16 |
         uint32_t{f[at + 3]} << 24;
}

bmpInfo16 ReadInfo(std::span<const uint8_t> file) {
  bmpInfo16 info{};
  if (file.size() < kPaletteOffset) return info;
  info.fileSize = U32(file, 2);
  info.width = U32(file, 18);
  info.height = U32(file, 22);
  info.planes = U16(file, 26);
  info.bitCount = U16(file, 28);
  info.compression = U32(file, 30);
  // Pictures that pass the kMaxPixels check need at most 2^27 bytes, which fits 32 bits.
  info.imageSize = info.width * info.height * 2;
  info.xPelsPerMeter = U32(file, 38);
  info.yPelsPerMeter = U32(file, 42);
  info.colorsUsed = U32(file, 46);
  info.colorsImportant = U32(file, 50);
  return info;
}

// The palette as 5-5-5 pixels; entries that would lie beyond the file stay black.
std::array<uint16_t, 256> ReadPalette(std::span<const uint8_t> file) {
  std::array<uint16_t, 256> palette{};
  for (size_t i = 0; i < palette.size(); ++i) {
    size_t at = kPaletteOffset + 4 * i;
    if (at + 4 > file.size()) break;
    // Entries are stored as blue, green, red and an unused byte. The last one, 255, starts at 54 +
    // 1020 = 1074.
    palette[i] = PackPixel555(file[at + 2], file[at + 1], file[at]);
  }
  return palette;
}

// With 4 bits the high half of a byte is the left pixel: 0x2F gives index 2, then 15.
void ConvertRows(const uint8_t* rows, size_t stride, uint32_t bitCount, const bmpInfo16& info,
                 const std::array<uint16_t, 256>& palette, uint16_t* out) {
  for (uint32_t y = 0; y < info.height; ++y) {
    const uint8_t* p = rows + y * stride;
    for (uint32_t x = 0; x < info.width; ++x) {
      switch (bitCount) {
        case 4:
          *out++ = palette[(x & 1) ? p[x / 2] & 0x0F : p[x / 2] >> 4];
          break;
        case 8:
          *out++ = palette[p[x]];
          break;
        default:
          *out++ = PackPixel555(p[3 * x + 2], p[3 * x + 1], p[3 * x]);
          break;
      }
    }
  }
}

}  // namespace

Pixels16 bmpDecode16(std::span<const uint8_t> file, bmpInfo16& info) {
  info = ReadInfo(file);
  if (file.size() < kPaletteOffset) return nullptr;
  // Multiplied in 64 bits, since 65536 x 65536 would wrap to 0 in 32. A negative (top-down) height
  // reads as at least 2^31 and is refused as too large.
  uint64_t pixels = uint64_t{info.width} * info.height;
  if (pixels == 0 || pixels > kMaxPixels) return nullptr;
  uint32_t bitCount = info.bitCount;
  if (bitCount != 4 && bitCount != 8 && bitCount != 24) return nullptr;
  uint32_t dataOffset = U32(file, 10);
  if (dataOffset >= file.size()) return nullptr;
  std::span<const uint8_t> data = file.subspan(dataOffset);

  std::vector<uint8_t> expanded;
  const uint8_t* rows = data.data();
  size_t stride = 0;
  if (info.compression == 1 || info.compression == 2) {
    // The RLE decoders take 16-bit sizes; a larger one would be cut off by the casts below.
    if (info.width > 0xFFFF || info.height > 0xFFFF) return nullptr;
    try {
      expanded.resize(pixels);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    auto w = static_cast<uint16_t>(info.width);
    auto h = static_cast<uint16_t>(info.height);
    if (info.compression == 1)
      rle8Decode(expanded, data, w, h);
    else
      rle4Decode(expanded, data, w, h);
    rows = expanded.data();
    // The expanded rows have no padding.
    stride = info.width;
    bitCount = 8;
  } else if (info.compression == 0) {
    // The stored rows fill the pixel data, which runs to the end of the file.
    stride = data.size() / info.height;
    // Rounded up to whole bytes: 5 pixels of 4 bits need (20 + 7) / 8 = 3. A shorter stride would
    // let ConvertRows read past the data.
    if (stride < (uint64_t{info.width} * bitCount + 7) / 8) return nullptr;
  } else {
    return nullptr;
  }

  Pixels16 out(new (std::nothrow) uint16_t[pixels]);
  if (!out) return nullptr;
  ConvertRows(rows, stride, bitCount, info, ReadPalette(file), out.get());
  return out;
}
