// Reading PCM RIFF WAVE files from disk, for the tools and the tests: the format and the place of
// the data chunk, stepping over any other chunk. (The library reads its sound effects from the
// module image with rules of its own.)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wavefile/wave_header.h"

namespace wavefile {

struct WaveInfo {
  PcmFormat format;
  uint32_t riffSize = 0;    // what the RIFF size field says
  uint64_t dataOffset = 0;  // file offset of the sample data
  uint64_t dataBytes = 0;   // the data chunk's size, cut to what the file holds
  uint64_t Frames() const { return format.BlockAlign() ? dataBytes / format.BlockAlign() : 0; }
};

// False when the file cannot be read or is not a PCM WAVE file with a format and a data chunk.
bool ReadWaveInfo(const std::string& path, WaveInfo& info);

// The info and the data chunk's bytes.
bool ReadWaveData(const std::string& path, WaveInfo& info, std::vector<uint8_t>& data);

// The info and the interleaved samples of a 16-bit file; false for other widths.
bool ReadWaveSamples16(const std::string& path, WaveInfo& info, std::vector<int16_t>& samples);

}  // namespace wavefile
