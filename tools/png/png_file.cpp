/*
 * Builds a complete PNG in memory and writes it in one go. Both public functions pass their
 * channel count to Write, which puts a filter byte before each row, wraps the rows in a zlib
 * stream of stored blocks and closes it with a checksum. Chunk then frames the header, the stream
 * and the end mark, each with its length and CRC.
 */
#include "png_file.h"

#include <array>
#include <fstream>

namespace {

// CRC-32 by table, built on the first call. The result is not yet inverted; Chunk does the final
// XOR.
uint32_t Crc(const uint8_t* data, size_t n, uint32_t crc = 0xFFFFFFFF) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320 ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

void Be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The length counts the data alone, while the CRC covers the type and the data. type must have at
// least four characters.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Be32(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  Be32(out, Crc(body.data(), body.size()) ^ 0xFFFFFFFF);
}

// channels 3: RGB (colour type 2); 4: RGBA (colour type 6).
bool Write(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels,
           int channels) {
  // pixels must hold at least height * row bytes; the copy below doesn't check.
  std::vector<uint8_t> raw;
  const long row = static_cast<long>(width) * channels;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), pixels.begin() + y * row, pixels.begin() + (y + 1) * row);
  }
  std::vector<uint8_t> z{0x78, 0x01};
  // A stored block holds at most 65535 bytes: 100000 bytes become a block of 65535 with flag 0 and
  // one of 34465 with flag 1. The test for at == 0 lets empty data still produce its one final
  // block.
  for (size_t at = 0; at < raw.size() || at == 0;) {
    size_t n = std::min<size_t>(65535, raw.size() - at);
    bool last = at + n >= raw.size();
    z.push_back(last ? 1 : 0);
    // Length and complement go low byte first, unlike the big-endian numbers elsewhere in the
    // file.
    z.push_back(static_cast<uint8_t>(n));
    z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n));
    z.push_back(static_cast<uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
    at += n;
    if (last) break;
  }
  // Adler-32 of the uncompressed bytes. Reducing at each step keeps both sums below 65536, so they
  // pack into one 32-bit word.
  uint32_t a = 1, b = 0;
  for (uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  Be32(z, b << 16 | a);

  std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  Be32(ihdr, static_cast<uint32_t>(width));
  Be32(ihdr, static_cast<uint32_t>(height));
  ihdr.insert(ihdr.end(), {8, static_cast<uint8_t>(channels == 4 ? 6 : 2), 0, 0, 0});
  Chunk(out, "IHDR", ihdr);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", {});
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  return Write(path, width, height, rgb, 3);
}

bool WritePngRgba(const std::string& path, int width, int height,
                  const std::vector<uint8_t>& rgba) {
  return Write(path, width, height, rgba, 4);
}
