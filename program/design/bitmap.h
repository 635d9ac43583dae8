// Bitmap decoding: a BMP file held in memory becomes the one pixel form all design drawing uses,
// pixels16: 16-bit 5-5-5 pixels (bits 10-14 red, 5-9 green, 0-4 blue), width x height of them, rows
// in file order (bottom row first) with no padding.
//
// Converted: 4- and 8-bit palette pictures, uncompressed or run-length compressed (RLE4, RLE8), and
// uncompressed 24-bit pictures, with a 40-byte information header (the palette begins at offset
// 54). Anything else, and any header whose sizes or offsets do not fit the file, yields no picture.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

// Laid out like the platform's 40-byte bitmap information header, with the file size first.
struct bmpInfo16 {
  uint32_t fileSize;  // from the file header
  uint32_t width;     // pixels
  uint32_t height;    // rows (bottom-up pictures only)
  uint16_t planes;
  uint16_t bitCount;     // as in the file
  uint32_t compression;  // as in the file: 0 none, 1 RLE8, 2 RLE4
  uint32_t imageSize;    // width x height x 2, the size of the output pixels
  uint32_t xPelsPerMeter;
  uint32_t yPelsPerMeter;
  uint32_t colorsUsed;
  uint32_t colorsImportant;
};
static_assert(sizeof(bmpInfo16) == 40);

using Pixels16 = std::unique_ptr<uint16_t[]>;

constexpr uint16_t PackPixel555(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint16_t>((red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3));
}

// Fills info from the header (zeros when there is none) and returns the converted picture, or
// null when the picture cannot be converted.
Pixels16 bmpDecode16(std::span<const uint8_t> file, bmpInfo16& info);

// Expand an RLE8 or RLE4 stream into width x height palette indexes, one per byte. Nothing is
// written outside dest nor read outside src; pixels the stream does not reach stay 0.
void rle8Decode(std::span<uint8_t> dest, std::span<const uint8_t> src, uint16_t width,
                uint16_t height);
void rle4Decode(std::span<uint8_t> dest, std::span<const uint8_t> src, uint16_t width,
                uint16_t height);
