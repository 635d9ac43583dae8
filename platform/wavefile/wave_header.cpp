/*
 * Builds the 44-byte PCM header in a zeroed array, storing each number at its fixed offset, lowest
 * byte first whatever the host's order.
 */
#include "wavefile/wave_header.h"

#include <cstring>

namespace wavefile {
namespace {

void PutU16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

void PutU32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

PcmHeaderBytes PcmHeader(const PcmFormat& format, uint32_t dataBytes, uint32_t padBytes) {
  PcmHeaderBytes h{};
  uint8_t* p = h.data();
  std::memcpy(p, "RIFF", 4);
  // Leaves out the first 8 bytes of the file but counts the padding: 3 data bytes and 1 pad byte
  // give 36 + 3 + 1 = 40.
  PutU32(p + kRiffSizeAt, kHeaderBytes - 8 + dataBytes + padBytes);
  std::memcpy(p + 8, "WAVEfmt ", 8);
  PutU32(p + kFormatSizeAt, 16);
  PutU16(p + 20, 1);  // PCM
  PutU16(p + 22, format.channels);
  PutU32(p + 24, format.rate);
  PutU32(p + 28, format.rate * format.BlockAlign());
  PutU16(p + 32, format.BlockAlign());
  PutU16(p + 34, format.bitsPerSample);
  std::memcpy(p + kDataChunkAt, "data", 4);
  PutU32(p + kDataSizeAt, dataBytes);
  return h;
}

}  // namespace wavefile
