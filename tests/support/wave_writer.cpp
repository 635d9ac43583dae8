#include "support/wave_writer.h"

#include <fstream>

namespace {

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutId(std::vector<uint8_t>& out, const std::string& id) {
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
  for (int16_t f : frames) PutU16(data_, static_cast<uint16_t>(f));
  return *this;
}

WaveWriter& WaveWriter::frames8(const std::vector<uint8_t>& frames) {
  bits_ = 8;
  data_ = frames;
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
  sizeGiven_ = true;
  sizeField_ = size;
  return *this;
}

WaveWriter& WaveWriter::truncate(size_t bytes) {
  truncate_ = bytes;
  return *this;
}

std::vector<uint8_t> WaveWriter::bytes() const {
  std::vector<uint8_t> body;
  PutId(body, "WAVE");
  PutId(body, "fmt ");
  PutU32(body, 16 + formatExtra_);
  const auto blockAlign = static_cast<uint16_t>(channels_ * (bits_ / 8));
  PutU16(body, 1);  // PCM
  PutU16(body, channels_);
  PutU32(body, rate_);
  PutU32(body, rate_ * blockAlign);
  PutU16(body, blockAlign);
  PutU16(body, bits_);
  body.insert(body.end(), formatExtra_, 0);
  if (!extraId_.empty()) {
    PutId(body, extraId_);
    PutU32(body, extraBytes_);
    body.insert(body.end(), extraBytes_, 'x');
  }
  PutId(body, "data");
  PutU32(body, sizeGiven_ ? sizeField_ : static_cast<uint32_t>(data_.size()));
  body.insert(body.end(), data_.begin(), data_.end());

  std::vector<uint8_t> file;
  PutId(file, "RIFF");
  PutU32(file, static_cast<uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  file.resize(file.size() > truncate_ ? file.size() - truncate_ : 0);
  return file;
}

std::string WaveWriter::save(const std::string& path) const {
  const std::vector<uint8_t> b = bytes();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return path;
}
