/*
 * Turns a 5-5-5 picture into the bytes of a BMP file and writes them to disk. EncodeBmp counts the
 * distinct colours to choose between 24-bit rows and palette indexes, and lays indexes out both
 * plain and run-length coded to keep the shorter form. Header needs the size of the finished row
 * data, so the rows are built first and Join puts the two together. WriteBmp decodes the encoded
 * bytes in memory and opens the output path after the comparison has passed, so a failed
 * comparison leaves an existing file as it was.
 */
#include "bmp_file.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

#include "design/bitmap.h"

namespace {

// A 5-bit channel widened to 8 bits so that the decoder's >> 3 gives it back.
uint8_t Widen(int c5) {
  // Repeating the top three bits at the bottom spreads 0..31 over the full byte range: 31 becomes
  // 248 | 7 = 255 and 16 becomes 128 | 4 = 132.
  return static_cast<uint8_t>(c5 << 3 | c5 >> 2);
}

void Put16(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  f[at] = static_cast<uint8_t>(v);
  f[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  Put16(f, at, v & 0xFFFF);
  Put16(f, at + 2, v >> 16);
}

std::vector<uint8_t> Header(const Picture& p, int bits, int compression,
                            const std::vector<uint16_t>& palette, size_t dataSize) {
  // 14 bytes of file header, 40 of info header, then 4 per palette entry. The vector starts
  // zeroed, so reserved fields and the fourth byte of each entry need no store.
  std::vector<uint8_t> f(54 + 4 * palette.size());
  f[0] = 'B';
  f[1] = 'M';
  Put32(f, 2, static_cast<uint32_t>(f.size() + dataSize));
  // Pixel data starts right after the palette: with 16 colours at 54 + 64 = 118.
  Put32(f, 10, static_cast<uint32_t>(f.size()));
  Put32(f, 14, 40);
  Put32(f, 18, static_cast<uint32_t>(p.width));
  // A positive height declares bottom-up rows, the order in which both row writers emit them.
  Put32(f, 22, static_cast<uint32_t>(p.height));
  Put16(f, 26, 1);
  Put16(f, 28, static_cast<uint32_t>(bits));
  Put32(f, 30, static_cast<uint32_t>(compression));
  Put32(f, 34, static_cast<uint32_t>(dataSize));
  Put32(f, 38, 2835);  // 72 dpi
  Put32(f, 42, 2835);
  Put32(f, 46, static_cast<uint32_t>(palette.size()));
  for (size_t i = 0; i < palette.size(); ++i) {
    uint16_t c = palette[i];
    // Palette entries are stored blue, green, red, while the 5-5-5 value holds blue in its lowest
    // bits.
    f[54 + 4 * i] = Widen(c & 31);
    f[55 + 4 * i] = Widen(c >> 5 & 31);
    f[56 + 4 * i] = Widen(c >> 10 & 31);
  }
  return f;
}

// Stored rows go bottom-up, each padded to 4 bytes.
std::vector<uint8_t> PlainRows(const Picture& p, int bits, const std::vector<uint8_t>& indexes) {
  // Rounds the row up to whole 32-bit words: 5 pixels at 4 bits are 20 bits and take 4 bytes, at
  // 24 bits they are 120 bits and take 16.
  size_t stride = (static_cast<size_t>(p.width) * bits + 31) / 32 * 4;
  std::vector<uint8_t> data(stride * p.height, 0);
  for (int y = 0; y < p.height; ++y) {
    uint8_t* row = data.data() + static_cast<size_t>(p.height - 1 - y) * stride;
    for (int x = 0; x < p.width; ++x) {
      size_t i = static_cast<size_t>(y) * p.width + x;
      if (bits == 24) {
        uint16_t c = p.pixels[i];
        row[3 * x] = Widen(c & 31);
        row[3 * x + 1] = Widen(c >> 5 & 31);
        row[3 * x + 2] = Widen(c >> 10 & 31);
      } else if (bits == 8) {
        row[x] = indexes[i];
      } else {
        // The even pixel takes the high half of the byte. The OR relies on the zeroed buffer and
        // on indexes below 16.
        row[x / 2] |= static_cast<uint8_t>((x & 1) ? indexes[i] : indexes[i] << 4);
      }
    }
  }
  return data;
}

// RLE8 or RLE4: per row, runs of one index and literal stretches, each row closed by end of line.
std::vector<uint8_t> RunLengthRows(const Picture& p, bool fourBit,
                                   const std::vector<uint8_t>& indexes) {
  std::vector<uint8_t> out;
  auto literal = [&](const uint8_t* px, int n) {
    // After a zero byte the counts 0, 1 and 2 are escape codes, so one or two pixels are written
    // as runs of length one instead.
    if (n < 3) {  // absolute runs need at least 3 pixels
      for (int k = 0; k < n; ++k) out.insert(out.end(), {1, fourBit ? uint8_t(px[k] << 4) : px[k]});
      return;
    }
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(n));
    size_t start = out.size();
    if (fourBit) {
      for (int k = 0; k < n; k += 2)
        out.push_back(static_cast<uint8_t>(px[k] << 4 | (k + 1 < n ? px[k + 1] : 0)));
    } else {
      out.insert(out.end(), px, px + n);
    }
    // An absolute run must fill whole 16-bit words: three 8-bit pixels get one pad byte, and so do
    // five 4-bit pixels, which take three bytes.
    if ((out.size() - start) & 1) out.push_back(0);
  };
  for (int y = p.height - 1; y >= 0; --y) {
    const uint8_t* row = indexes.data() + static_cast<size_t>(y) * p.width;
    int x = 0;
    int literalStart = 0;
    while (x < p.width) {
      int run = 1;
      while (x + run < p.width && run < 255 && row[x + run] == row[x]) ++run;
      // A pair becomes a run only when no literal is pending. Splitting an open literal for two
      // pixels would cost as much as it saves, or more.
      if (run >= 3 || (run == 2 && x == literalStart)) {
        literal(row + literalStart, x - literalStart);
        uint8_t v = fourBit ? static_cast<uint8_t>(row[x] << 4 | row[x]) : row[x];
        out.insert(out.end(), {static_cast<uint8_t>(run), v});
        x += run;
        literalStart = x;
      } else {
        x += run;
        // The literal grows by one or two pixels at a time, so it is flushed at 251 at the latest
        // and its count still fits in a byte.
        if (x - literalStart >= 250) {
          literal(row + literalStart, x - literalStart);
          literalStart = x;
        }
      }
    }
    // Flushes the tail of the row; after a run that ended the row the length is 0 and nothing is
    // written.
    literal(row + literalStart, x - literalStart);
    out.insert(out.end(), {0, 0});
  }
  out.insert(out.end(), {0, 1});
  return out;
}

std::vector<uint8_t> Join(std::vector<uint8_t> header, const std::vector<uint8_t>& data) {
  header.insert(header.end(), data.begin(), data.end());
  return header;
}

}  // namespace

std::vector<uint8_t> EncodeBmp(const Picture& p) {
  std::map<uint16_t, uint8_t> colours;
  for (uint16_t c : p.pixels) {
    // Counting stops at 257 colours, which already rules out a palette.
    if (colours.size() > 256) break;
    colours.emplace(c, 0);
  }
  if (colours.size() > 256)
    return Join(Header(p, 24, 0, {}, PlainRows(p, 24, {}).size()), PlainRows(p, 24, {}));

  std::vector<uint16_t> palette;
  // The map iterates in ascending colour order, so the palette depends on the set of colours and
  // not on where they occur. With 256 entries the last index is 255 and still fits.
  for (auto& [colour, index] : colours) {
    index = static_cast<uint8_t>(palette.size());
    palette.push_back(colour);
  }
  std::vector<uint8_t> indexes(p.pixels.size());
  for (size_t i = 0; i < p.pixels.size(); ++i) indexes[i] = colours[p.pixels[i]];
  bool fourBit = palette.size() <= 16;
  int bits = fourBit ? 4 : 8;
  std::vector<uint8_t> plain = PlainRows(p, bits, indexes);
  std::vector<uint8_t> packed = RunLengthRows(p, fourBit, indexes);
  // On a tie the plain form wins. Compression 1 is RLE8 and 2 is RLE4.
  if (packed.size() < plain.size())
    return Join(Header(p, bits, fourBit ? 2 : 1, palette, packed.size()), packed);
  return Join(Header(p, bits, 0, palette, plain.size()), plain);
}

bool WriteBmp(const std::string& path, const Picture& picture) {
  std::vector<uint8_t> file = EncodeBmp(picture);
  bmpInfo16 info{};
  Pixels16 decoded = bmpDecode16(file, info);
  bool same = decoded != nullptr && info.width == uint32_t(picture.width) &&
              info.height == uint32_t(picture.height);
  // Decoded rows are bottom-up and the picture's are top-down, hence the mirrored row. Testing
  // same first keeps the loop from touching a null or differently sized result.
  for (int y = 0; same && y < picture.height; ++y)
    for (int x = 0; same && x < picture.width; ++x)
      same = decoded[static_cast<size_t>(picture.height - 1 - y) * picture.width + x] ==
             picture.pixels[static_cast<size_t>(y) * picture.width + x];
  if (!same) {
    std::fprintf(stderr, "mkdesign: %s does not decode back into its picture\n", path.c_str());
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!out) {
    std::fprintf(stderr, "mkdesign: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}
