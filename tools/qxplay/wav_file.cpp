#include "wav_file.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

uint32_t U32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

bool ReadWavInfo(const std::string& path, WavInfo& info) {
  std::ifstream in(path, std::ios::binary);
  uint8_t riff[12];
  if (!in.read(reinterpret_cast<char*>(riff), 12)) return false;
  if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return false;
  std::error_code ec;
  const uint64_t fileBytes = std::filesystem::file_size(path, ec);
  if (ec) return false;
  bool haveFormat = false;
  uint64_t at = 12;
  while (at + 8 <= fileBytes) {
    uint8_t chunk[8];
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(reinterpret_cast<char*>(chunk), 8)) return false;
    const uint32_t size = U32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
      uint8_t fmt[16];
      if (!in.read(reinterpret_cast<char*>(fmt), 16)) return false;
      if (U16(fmt) != 1) return false;  // PCM only
      info.channels = U16(fmt + 2);
      info.rate = U32(fmt + 4);
      info.bitsPerSample = U16(fmt + 14);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      info.dataOffset = at + 8;
      info.dataBytes = std::min<uint64_t>(size, fileBytes - info.dataOffset);
      return haveFormat && info.BlockAlign() != 0;
    }
    at += 8 + uint64_t{size} + (size & 1);
  }
  return false;
}

bool TrimWav(const std::string& path, uint64_t first, uint64_t count, std::string& error) {
  WavInfo info;
  if (!ReadWavInfo(path, info)) {
    error = "not a PCM WAVE file";
    return false;
  }
  const uint64_t frames = info.Frames();
  first = std::min(first, frames);
  count = std::min(count, frames - first);
  const uint64_t bytes = count * info.BlockAlign();
  constexpr uint64_t kHeaderBytes = 44;

  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  // The kept frames move to the front in place: the write position never passes the read position.
  std::vector<char> chunk(1 << 16);
  const uint64_t from = info.dataOffset + first * info.BlockAlign();
  for (uint64_t done = 0; done < bytes && f;) {
    const auto n = static_cast<std::streamsize>(std::min<uint64_t>(chunk.size(), bytes - done));
    f.seekg(static_cast<std::streamoff>(from + done));
    f.read(chunk.data(), n);
    f.seekp(static_cast<std::streamoff>(kHeaderBytes + done));
    f.write(chunk.data(), n);
    done += static_cast<uint64_t>(n);
  }
  const uint64_t pad = bytes & 1;  // chunks are padded to even sizes
  if (pad) {
    f.seekp(static_cast<std::streamoff>(kHeaderBytes + bytes));
    f.put(0);
  }
  uint8_t h[kHeaderBytes];
  std::memcpy(h, "RIFF", 4);
  PutU32(h + 4, static_cast<uint32_t>(kHeaderBytes - 8 + bytes + pad));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutU32(h + 16, 16);
  PutU16(h + 20, 1);
  PutU16(h + 22, info.channels);
  PutU32(h + 24, info.rate);
  PutU32(h + 28, info.rate * info.BlockAlign());
  PutU16(h + 32, static_cast<uint16_t>(info.BlockAlign()));
  PutU16(h + 34, info.bitsPerSample);
  std::memcpy(h + 36, "data", 4);
  PutU32(h + 40, static_cast<uint32_t>(bytes));
  f.seekp(0);
  f.write(reinterpret_cast<const char*>(h), sizeof h);
  f.close();
  if (!f) {
    error = "cannot rewrite the WAVE file";
    return false;
  }
  std::error_code ec;
  std::filesystem::resize_file(path, kHeaderBytes + bytes + pad, ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  return true;
}
