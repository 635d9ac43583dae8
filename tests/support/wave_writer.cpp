/*
 * Keeps the format, the sample bytes and the wanted oddities, and puts them together in bytes().
 * That starts from a standard PCM header, inserts the odd parts before the data chunk, then sets
 * the sizes that this changed. The frame setters replace each other's data and bit width, so the
 * last call counts.
 */
#include "support/wave_writer.h"

#include <fstream>

#include "wavefile/wave_header.h"

namespace {

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutId(std::vector<uint8_t>& out, const std::string& id) {
  // Short ids are filled up with spaces.
  for (int i = 0; i < 4; ++i) out.push_back(i < static_cast<int>(id.size()) ? id[i] : ' ');
}

}  // namespace

WaveWriter& WaveWriter::channels(uint16_t n) {
  channels_ = n;
  return *this;
}

WaveWriter& WaveWriter::rate(uint32_t hz) {
  rate_ = hz;
  return *this;
}

WaveWriter& WaveWriter::frames16(const std::vector<int16_t>& frames) {
  bits_ = 16;
  data_.clear();
  // Goes through the unsigned type, so -100 is stored as 9C FF.
  for (int16_t f : frames) PutU16(data_, static_cast<uint16_t>(f));
  return *this;
}

WaveWriter& WaveWriter::frames8(const std::vector<uint8_t>& frames) {
  return pcm(8, frames);
}

WaveWriter& WaveWriter::pcm(uint16_t bits, const std::vector<uint8_t>& data) {
  bits_ = bits;
  data_ = data;
  return *this;
}

WaveWriter& WaveWriter::formatExtra(uint32_t bytes) {
  formatExtra_ = bytes;
  return *this;
}

WaveWriter& WaveWriter::chunkBeforeData(const std::string& id, uint32_t bytes) {
  extraId_ = id;
  extraBytes_ = bytes;
  return *this;
}

WaveWriter& WaveWriter::dataSizeField(uint32_t size) {
  // A flag of its own, so that a size of 0 can be given too.
  sizeGiven_ = true;
  sizeField_ = size;
  return *this;
}

WaveWriter& WaveWriter::truncate(size_t bytes) {
  truncate_ = bytes;
  return *this;
}

std::vector<uint8_t> WaveWriter::bytes() const {
  const uint32_t dataSize = sizeGiven_ ? sizeField_ : static_cast<uint32_t>(data_.size());
  const wavefile::PcmHeaderBytes header = wavefile::PcmHeader({channels_, rate_, bits_}, dataSize);
  std::vector<uint8_t> file(header.begin(), header.end());
  // The odd parts stand between the format chunk's 16 bytes and the data chunk.
  std::vector<uint8_t> between(formatExtra_, 0);
  if (!extraId_.empty()) {
    PutId(between, extraId_);
    PutU32(between, extraBytes_);
    between.insert(between.end(), extraBytes_, 'x');
  }
  // With 2 extra format bytes and a 4-byte chunk, 14 bytes go in here: 2, then 8 of chunk header,
  // then 4.
  file.insert(file.begin() + wavefile::kDataChunkAt, between.begin(), between.end());
  wavefile::PutU32(&file[wavefile::kFormatSizeAt], 16 + formatExtra_);
  file.insert(file.end(), data_.begin(), data_.end());
  // Set before the cut below, so a truncated file still claims its full size.
  wavefile::PutU32(&file[wavefile::kRiffSizeAt], static_cast<uint32_t>(file.size() - 8));
  // Cutting more than the file holds leaves it empty instead of wrapping below zero.
  file.resize(file.size() > truncate_ ? file.size() - truncate_ : 0);
  return file;
}

std::string WaveWriter::save(const std::string& path) const {
  const std::vector<uint8_t> b = bytes();
  // The temporary stream closes at the end of this statement, before the path is returned to a
  // caller that may open it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return path;
}
