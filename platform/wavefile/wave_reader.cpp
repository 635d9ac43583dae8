/*
 * Walks a RIFF file chunk by chunk to find the PCM format and the sample data, then loads the data
 * as bytes or 16-bit samples. The readers build on one another: the sample reader calls the data
 * reader, which runs the walk first and then reopens the file at the offset found. The caller's
 * info is filled in along the way, so it may be partly changed when the result is false.
 */
#include "wavefile/wave_reader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace wavefile {
namespace {

uint32_t U32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

bool ReadWaveInfo(const std::string& path, WaveInfo& info) {
  std::ifstream in(path, std::ios::binary);
  uint8_t riff[12];
  if (!in.read(reinterpret_cast<char*>(riff), 12)) return false;
  if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return false;
  std::error_code ec;
  const uint64_t fileBytes = std::filesystem::file_size(path, ec);
  if (ec) return false;
  info.riffSize = U32(riff + 4);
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
      info.format.channels = U16(fmt + 2);
      info.format.rate = U32(fmt + 4);
      info.format.bitsPerSample = U16(fmt + 14);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      info.dataOffset = at + 8;
      // The loop condition keeps dataOffset within the file, so the subtraction cannot wrap.
      info.dataBytes = std::min<uint64_t>(size, fileBytes - info.dataOffset);
      // The walk ends at the first data chunk, so the format must come before it. A zero
      // BlockAlign, from no channels or under 8 bits, is refused.
      return haveFormat && info.format.BlockAlign() != 0;
    }
    // A 5-byte chunk at 36 puts the next at 36 + 8 + 5 + 1 = 50. The 64-bit sum cannot wrap on a
    // huge size.
    at += 8 + uint64_t{size} + (size & 1);  // chunks are padded to even sizes
  }
  return false;
}

bool ReadWaveData(const std::string& path, WaveInfo& info, std::vector<uint8_t>& data) {
  if (!ReadWaveInfo(path, info)) return false;
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(info.dataOffset));
  data.resize(static_cast<size_t>(info.dataBytes));
  return static_cast<bool>(
      in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size())));
}

bool ReadWaveSamples16(const std::string& path, WaveInfo& info, std::vector<int16_t>& samples) {
  std::vector<uint8_t> data;
  if (!ReadWaveData(path, info, data) || info.format.bitsPerSample != 16) return false;
  // An odd last byte is dropped.
  samples.resize(data.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(U16(&data[2 * i]));
  return true;
}

}  // namespace wavefile
