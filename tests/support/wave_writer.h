// A small RIFF WAVE writer for sound-effect fixtures:
//   WaveWriter().rate(22050).frames16({100, -100}).bytes()
// PCM with one channel by default; the odd parts (extra chunks, a wrong data size, a short file)
// are there to build damaged files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class WaveWriter {
 public:
  WaveWriter& channels(uint16_t n);
  WaveWriter& rate(uint32_t hz);
  // 16-bit little-endian frames (block align 2 x channels, 16 bits).
  WaveWriter& frames16(const std::vector<int16_t>& frames);
  // 8-bit unsigned frames (block align 1 x channels, 8 bits).
  WaveWriter& frames8(const std::vector<uint8_t>& frames);
  // Data bytes as they stand, of samples `bits` wide.
  WaveWriter& pcm(uint16_t bits, const std::vector<uint8_t>& data);
  // Bytes appended to the format chunk beyond its 16 (the chunk size counts them).
  WaveWriter& formatExtra(uint32_t bytes);
  // A chunk written between the format and the data chunk.
  WaveWriter& chunkBeforeData(const std::string& id, uint32_t bytes);
  // What the data chunk's size field says (default: the data's size).
  WaveWriter& dataSizeField(uint32_t size);
  // Drops this many bytes from the end of the file.
  WaveWriter& truncate(size_t bytes);

  std::vector<uint8_t> bytes() const;
  // Writes the file; returns the path.
  std::string save(const std::string& path) const;

 private:
  uint16_t channels_ = 1;
  uint32_t rate_ = 22050;
  uint16_t bits_ = 16;
  std::vector<uint8_t> data_;
  uint32_t formatExtra_ = 0;
  std::string extraId_;
  uint32_t extraBytes_ = 0;
  bool sizeGiven_ = false;
  uint32_t sizeField_ = 0;
  size_t truncate_ = 0;
};
