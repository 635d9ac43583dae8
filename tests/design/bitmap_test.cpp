// Bitmap decoding: palette and true-colour pictures into 5-5-5 pixels, RLE8 and RLE4 streams, and
// headers that do not fit their file.
#include "design/bitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Rgb {
  uint8_t r, g, b;
};

// A BMP with a 40-byte information header, the palette right behind it and the given pixel data.
struct BmpBuilder {
  // The defaults describe one uncompressed 24-bit pixel, so a test sets just what it varies.
  uint32_t width = 1;
  uint32_t height = 1;
  uint16_t bits = 24;
  uint32_t compression = 0;
  std::vector<Rgb> palette;
  Bytes data;

  Bytes Build() const {
    // 14 bytes of file header and 40 of information header, zero-filled: fields not written below,
    // such as the image size, stay 0.
    Bytes f(54);
    auto put32 = [&](size_t at, uint32_t v) {
      // Little-endian, lowest byte first: 54 becomes 36 00 00 00 in hex.
      for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    // Palette entries take four bytes each, so with 16 colours the pixels start at 54 + 64 = 118.
    uint32_t offset = static_cast<uint32_t>(54 + 4 * palette.size());
    put32(2, static_cast<uint32_t>(offset + data.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    // Planes and bit count are 16-bit fields; writing the low byte is enough for values below 256.
    f[26] = 1;
    f[28] = static_cast<uint8_t>(bits);
    put32(30, compression);
    put32(46, static_cast<uint32_t>(palette.size()));
    for (const Rgb& c : palette) f.insert(f.end(), {c.b, c.g, c.r, 0});
    f.insert(f.end(), data.begin(), data.end());
    return f;
  }
};

// Returns the pixels in the decoder's order, bottom row first, or an empty vector when there is no
// picture. The information record is handed out in both cases.
std::vector<uint16_t> Decode(const Bytes& file, bmpInfo16* infoOut = nullptr) {
  bmpInfo16 info{};
  Pixels16 pixels = bmpDecode16(file, info);
  if (infoOut) *infoOut = info;
  if (!pixels) return {};
  return std::vector<uint16_t>(pixels.get(), pixels.get() + info.width * info.height);
}

// Sixteen distinct colours; entry i packs to PackPixel555(8 * i, 0, 255 - 8 * i).
std::vector<Rgb> Ramp(int count) {
  // Steps of 8 survive the cut to five bits per channel, so the entries stay distinct: entry 1 is
  // (8, 0, 247), packed as red 1 and blue 30, 0x041E.
  std::vector<Rgb> palette;
  for (int i = 0; i < count; ++i)
    palette.push_back({static_cast<uint8_t>(8 * i), 0, static_cast<uint8_t>(255 - 8 * i)});
  return palette;
}

// Expected values use PackPixel555 directly, so the picture tests check which palette index was
// picked, while the packing itself is pinned by literal values in the Pixel555 test.
uint16_t RampPixel(int i) {
  return PackPixel555(static_cast<uint8_t>(8 * i), 0, static_cast<uint8_t>(255 - 8 * i));
}

std::vector<uint16_t> RampPixels(std::initializer_list<int> indexes) {
  std::vector<uint16_t> out;
  for (int i : indexes) out.push_back(RampPixel(i));
  return out;
}

TEST(Pixel555, KeyColoursAndPacking) {
  struct Case {
    Rgb colour;
    uint16_t packed;
  };
  // Packing drops the low three bits of each channel, so neighbouring colours fall together: (15,
  // 7, 7) gives the same 0x0400 as (8, 0, 0).
  const Case cases[] = {
      {{255, 255, 255}, 0x7FFF}, {{0, 8, 0}, 0x0020},  // see-through key colour
      {{8, 0, 0}, 0x0400},                             // hole key colour
      {{15, 7, 7}, 0x0400},      {{0, 0, 7}, 0x0000}, {{255, 0, 0}, 0x7C00}, {{0, 0, 255}, 0x001F},
  };
  for (const Case& c : cases) {
    BmpBuilder bmp;
    // One pixel takes three bytes; the fourth pads the row to a multiple of four.
    bmp.data = {c.colour.b, c.colour.g, c.colour.r, 0};
    EXPECT_EQ(Decode(bmp.Build()), std::vector<uint16_t>{c.packed})
        << int(c.colour.r) << "," << int(c.colour.g) << "," << int(c.colour.b);
  }
}

TEST(BmpDecode, InformationRecordFollowsTheHeader) {
  BmpBuilder bmp;
  bmp.width = 2;
  bmp.height = 3;
  // Two 24-bit pixels are 6 bytes, padded to 8, for three rows.
  bmp.data.assign(3 * 8, 0);
  Bytes file = bmp.Build();
  file[38] = 0x13;  // horizontal resolution
  bmpInfo16 info{};
  ASSERT_EQ(Decode(file, &info).size(), 6u);
  EXPECT_EQ(info.fileSize, file.size());
  EXPECT_EQ(info.width, 2u);
  EXPECT_EQ(info.height, 3u);
  EXPECT_EQ(info.planes, 1);
  EXPECT_EQ(info.bitCount, 24);
  // The size of the decoded picture, not of the 24 data bytes in the file: 2 x 3 pixels of two
  // bytes each.
  EXPECT_EQ(info.imageSize, 12u);
  EXPECT_EQ(info.xPelsPerMeter, 0x13u);
}

TEST(BmpDecode, OddWidthFourBitRowsDoNotShift) {
  BmpBuilder bmp;
  bmp.width = 3;
  bmp.height = 2;
  bmp.bits = 4;
  bmp.palette = Ramp(16);
  // Three pixels use a byte and a half, so the low nibble of 0x30 is unused and two bytes of
  // padding follow. A decoder that took either for pixels would put colour 0 or 10 into the next
  // row.
  bmp.data = {0x12, 0x30, 0xAA, 0xAA,   // bottom row 1 2 3, padding
              0x45, 0x60, 0xAA, 0xAA};  // top row 4 5 6
  EXPECT_EQ(Decode(bmp.Build()), RampPixels({1, 2, 3, 4, 5, 6}));
}

TEST(BmpDecode, EightAndTwentyFourBitRowsWithPadding) {
  BmpBuilder eight;
  eight.width = 2;
  eight.height = 2;
  eight.bits = 8;
  eight.palette = Ramp(4);
  // Each row holds two indexes and two padding bytes; 0xEE lies outside the four-colour palette
  // and must not turn up as a pixel.
  eight.data = {3, 1, 0xEE, 0xEE, 2, 0, 0xEE, 0xEE};
  EXPECT_EQ(Decode(eight.Build()), RampPixels({3, 1, 2, 0}));

  BmpBuilder rgb;
  rgb.width = 1;
  rgb.height = 2;
  rgb.data = {255, 0, 0, 0xEE, 0, 255, 0, 0xEE};  // blue, then green; rows of 4 bytes
  EXPECT_EQ(Decode(rgb.Build()), (std::vector<uint16_t>{0x001F, 0x03E0}));
}

TEST(BmpDecode, PaletteEntryBeyondTheFileIsBlack) {
  BmpBuilder bmp;
  bmp.width = 2;
  bmp.bits = 8;
  bmp.palette = Ramp(1);
  // Entry 255 would start at 54 + 4 * 255 = 1074, while the file is only 62 bytes long.
  bmp.data = {0, 255, 0, 0};  // entry 255 would lie far behind the end of the file
  EXPECT_EQ(Decode(bmp.Build()), (std::vector<uint16_t>{RampPixel(0), 0}));
}

TEST(BmpDecode, CompressedPicturesExpandThroughTheirDecoder) {
  BmpBuilder rle8;
  rle8.width = 4;
  rle8.height = 2;
  rle8.bits = 8;
  rle8.compression = 1;
  rle8.palette = Ramp(16);
  // Count and value pairs: four 7s, end of line (0, 0), two 1s, two 2s, end of bitmap (0, 1).
  rle8.data = {4, 7, 0, 0, 2, 1, 2, 2, 0, 1};
  EXPECT_EQ(Decode(rle8.Build()), RampPixels({7, 7, 7, 7, 1, 1, 2, 2}));

  // The copy keeps the size and the palette; only the depth, the compression and the stream
  // change.
  BmpBuilder rle4 = rle8;
  rle4.bits = 4;
  rle4.compression = 2;
  // The run 4, 0x9A alternates its nibbles as 9 10 9 10. After the end of line, 0, 4 starts an
  // absolute run whose four pixels sit in two bytes, an even number that needs no padding.
  rle4.data = {4, 0x9A, 0, 0, 0, 4, 0x12, 0x34, 0, 1};
  EXPECT_EQ(Decode(rle4.Build()), RampPixels({9, 10, 9, 10, 1, 2, 3, 4}));
}

TEST(BmpDecode, HeadersThatDoNotFitTheFileGiveNoPicture) {
  // Rebuilt for each case, so one mutation cannot leak into the next. The file is 54 + 8 + 8 = 70
  // bytes long.
  auto valid = [] {
    BmpBuilder bmp;
    bmp.width = 2;
    bmp.height = 2;
    bmp.bits = 8;
    bmp.palette = Ramp(2);
    bmp.data.assign(8, 1);
    return bmp;
  };
  auto put32 = [](Bytes& f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  // Lambdas without captures convert to a plain function pointer, which is why put32 is passed in
  // rather than captured.
  struct Case {
    const char* what;
    void (*mutate)(Bytes&, decltype(put32)&);
  };
  // Each case changes as little as it can. Width 5 needs two rows of 8 bytes where 8 bytes exist
  // in all. The last two set RLE8 first, since an uncompressed picture of that width would already
  // fail for missing rows; in the huge one both sides stay below 65535, and only their product,
  // 3.6 billion pixels, is too much.
  const Case cases[] = {
      {"shorter than the headers", [](Bytes& f, auto&) { f.erase(f.begin() + 40, f.end()); }},
      {"pixel data offset beyond the file", [](Bytes& f, auto& p) { p(f, 10, 5000); }},
      {"pixel data offset at the end", [](Bytes& f, auto& p) { p(f, 10, uint32_t(f.size())); }},
      {"rows missing", [](Bytes& f, auto&) { f.erase(f.end() - 5, f.end()); }},
      {"height 0", [](Bytes& f, auto& p) { p(f, 22, 0); }},
      {"width 0", [](Bytes& f, auto& p) { p(f, 18, 0); }},
      {"top-down (negative height)", [](Bytes& f, auto& p) { p(f, 22, 0xFFFFFFFE); }},
      {"width too large for the rows", [](Bytes& f, auto& p) { p(f, 18, 5); }},
      {"16 bits per pixel", [](Bytes& f, auto&) { f[28] = 16; }},
      {"1 bit per pixel", [](Bytes& f, auto&) { f[28] = 1; }},
      {"bit-field compression", [](Bytes& f, auto& p) { p(f, 30, 3); }},
      {"compressed, wider than 65535", [](Bytes& f, auto& p) { p(f, 30, 1), p(f, 18, 70000); }},
      {"huge picture", [](Bytes& f, auto& p) { p(f, 30, 1), p(f, 18, 60000), p(f, 22, 60000); }},
  };
  for (const Case& c : cases) {
    Bytes file = valid().Build();
    c.mutate(file, put32);
    bmpInfo16 info{};
    EXPECT_EQ(bmpDecode16(file, info), nullptr) << c.what;
  }
  // The unchanged file must decode, or the cases above could pass for an unrelated reason.
  EXPECT_EQ(Decode(valid().Build()).size(), 4u);
}

// A destination with guard bytes on both sides, to see that the expansion stays inside.
struct Guarded {
  static constexpr size_t kGuard = 16;
  Bytes buffer;
  size_t size;
  explicit Guarded(size_t n) : buffer(n + 2 * kGuard, 0xCC), size(n) {}
  // A view into buffer, not a copy, so what the decoder writes shows up in Pixels and
  // GuardsIntact.
  std::span<uint8_t> Inside() { return std::span<uint8_t>(buffer).subspan(kGuard, size); }
  Bytes Pixels() const { return Bytes(buffer.begin() + kGuard, buffer.begin() + kGuard + size); }
  bool GuardsIntact() const {
    for (size_t i = 0; i < kGuard; ++i)
      if (buffer[i] != 0xCC || buffer[buffer.size() - 1 - i] != 0xCC) return false;
    return true;
  }
};

struct RleCase {
  const char* what;
  bool fourBit;
  uint16_t width, height;
  // The stream is the bare RLE data; expected holds one palette index per byte, also for four-bit
  // streams, with rows in stream order.
  Bytes stream;
  Bytes expected;
};

void RunRle(const RleCase& c) {
  SCOPED_TRACE(c.what);
  Guarded dest(size_t{c.width} * c.height);
  // No case expects 0x55, so a pixel the decoder neither clears nor writes shows up as a mismatch.
  std::fill(dest.Inside().begin(), dest.Inside().end(), 0x55);  // the decoder clears it first
  Bytes src = c.stream;  // exactly sized: a read past it is caught by the sanitizer
  if (c.fourBit)
    rle4Decode(dest.Inside(), src, c.width, c.height);
  else
    rle8Decode(dest.Inside(), src, c.width, c.height);
  EXPECT_EQ(dest.Pixels(), c.expected);
  EXPECT_TRUE(dest.GuardsIntact());
}

TEST(Rle8, Streams) {
  // In the delta case the first pixel leaves the position at column 1 of row 0; moving 2 right and
  // 1 row on gives column 3 of row 1, index 1 * 4 + 3 = 7. Broken streams must keep what was
  // decoded so far and leave the rest at 0.
  const RleCase cases[] = {
      {"full rows, each ended by end of line",
       false,
       3,
       2,
       {3, 5, 0, 0, 1, 6, 2, 7, 0, 0, 0, 1},
       {5, 5, 5, 6, 7, 7}},
      {"early end of line leaves the rest of the row at 0",
       false,
       4,
       2,
       {1, 9, 0, 0, 4, 8, 0, 1},
       {9, 0, 0, 0, 8, 8, 8, 8}},
      {"delta leaves skipped pixels at 0",
       false,
       4,
       3,
       {1, 1, 0, 2, 2, 1, 1, 2, 0, 1},
       {1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0}},
      {"odd absolute run is followed by a padding byte",
       false,
       4,
       1,
       {0, 3, 4, 5, 6, 0xFF, 1, 7, 0, 1},
       {4, 5, 6, 7}},
      {"even absolute run has no padding", false, 4, 1, {0, 4, 1, 2, 3, 4, 0, 1}, {1, 2, 3, 4}},
      {"end of bitmap stops", false, 2, 1, {1, 3, 0, 1, 1, 4}, {3, 0}},
      {"run past the row end goes on in the next row", false, 2, 2, {3, 1, 0, 1}, {1, 1, 1, 0}},
      {"run past the last pixel is dropped", false, 2, 2, {255, 4, 0, 1}, {4, 4, 4, 4}},
      {"delta beyond the picture", false, 2, 2, {0, 2, 9, 9, 1, 1}, {0, 0, 0, 0}},
      {"stream ending inside an absolute run", false, 4, 1, {0, 6, 1, 2}, {1, 2, 0, 0}},
      {"stream ending inside a delta", false, 2, 1, {1, 1, 0, 2, 1}, {1, 0}},
      {"stream ending after a count", false, 2, 1, {2}, {0, 0}},
  };
  for (const RleCase& c : cases) RunRle(c);
}

TEST(Rle4, Streams) {
  // Absolute runs are padded to an even number of bytes, not pixels: 5 pixels take 3 bytes plus
  // one of padding, 3 pixels take 2 bytes and none. A wrong count would misread the run that
  // follows.
  const RleCase cases[] = {
      {"encoded run alternates the two nibbles", true, 5, 1, {5, 0x12, 0, 1}, {1, 2, 1, 2, 1}},
      {"absolute run of 5 pixels occupies 4 bytes",
       true,
       6,
       1,
       {0, 5, 0x12, 0x34, 0x50, 0xFF, 1, 0x77, 0, 1},
       {1, 2, 3, 4, 5, 7}},
      {"absolute run of 3 pixels occupies 2 bytes",
       true,
       4,
       1,
       {0, 3, 0xAB, 0xC0, 1, 0x99, 0, 1},
       {10, 11, 12, 9}},
      {"end of line and delta as in RLE8",
       true,
       3,
       3,
       {1, 0x40, 0, 0, 0, 2, 1, 1, 1, 0x50, 0, 1},
       {4, 0, 0, 0, 0, 0, 0, 5, 0}},
      {"stream ending inside an absolute run", true, 4, 1, {0, 4, 0x12}, {1, 2, 0, 0}},
      {"run past the last pixel is dropped", true, 2, 1, {9, 0x12, 0, 1}, {1, 2}},
  };
  for (const RleCase& c : cases) RunRle(c);
}

TEST(Rle8, DestinationSmallerThanThePictureIsNotOverrun) {
  // The run of 8 would fill the 4 x 2 picture, but the span's own size of 3 has to be the limit.
  Guarded dest(3);
  Bytes src{8, 1, 0, 1};
  rle8Decode(dest.Inside(), src, 4, 2);  // the caller's buffer holds fewer than 4 x 2 bytes
  EXPECT_EQ(dest.Pixels(), (Bytes{1, 1, 1}));
  EXPECT_TRUE(dest.GuardsIntact());
}

}  // namespace
