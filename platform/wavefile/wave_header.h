// The RIFF WAVE header of a PCM file as every writer of ours lays it out: "RIFF", "WAVE", a 16-byte
// "fmt " chunk, then straight away the "data" chunk, 44 bytes in all.
#pragma once

#include <array>
#include <cstdint>

namespace wavefile {

struct PcmFormat {
  uint16_t channels = 1;
  uint32_t rate = 44100;        // frames per second
  uint16_t bitsPerSample = 16;  // 8: unsigned; 16: signed little-endian
  uint16_t BlockAlign() const { return static_cast<uint16_t>(channels * (bitsPerSample / 8)); }
};

constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kRiffSizeAt = 4;     // bytes of the file after the RIFF size field
constexpr uint32_t kFormatSizeAt = 16;  // bytes of the format chunk's body
constexpr uint32_t kDataChunkAt = 36;   // where the data chunk starts, behind the format
constexpr uint32_t kDataSizeAt = 40;    // bytes of the data chunk

using PcmHeaderBytes = std::array<uint8_t, kHeaderBytes>;

// The header of a file whose data chunk holds dataBytes, followed by padBytes (1 after odd data:
// chunks end on even offsets).
PcmHeaderBytes PcmHeader(const PcmFormat& format, uint32_t dataBytes, uint32_t padBytes = 0);

// A size field, little-endian, as a writer brings the header up to date.
void PutU32(uint8_t* at, uint32_t value);

}  // namespace wavefile
