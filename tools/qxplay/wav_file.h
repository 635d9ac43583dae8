// Trimming a rendered RIFF WAVE file to a span of frames.
#pragma once

#include <cstdint>
#include <string>

struct WavInfo {
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t bitsPerSample = 0;
  uint64_t dataOffset = 0;  // file offset of the sample data
  uint64_t dataBytes = 0;
  uint32_t BlockAlign() const { return channels * (bitsPerSample / 8u); }
  uint64_t Frames() const { return BlockAlign() ? dataBytes / BlockAlign() : 0; }
};

// Reads the format and the data chunk's place; false when the file is not a PCM RIFF WAVE file.
bool ReadWavInfo(const std::string& path, WavInfo& info);
// Keeps `count` frames from frame `first` on (fewer when the file holds fewer) and rewrites the
// header to match. Returns false with a reason in `error` when the file cannot be read or written.
bool TrimWav(const std::string& path, uint64_t first, uint64_t count, std::string& error);
