/*
 * Collects the parts of a module through chained setters and lays them out only in bytes(), which
 * is const and can be called repeatedly. Patterns and samples sit in maps keyed by index, so they
 * are written in ascending order however the test added them. Stored size fields can be set apart
 * from the real data, and the result can be cut short, which lets a test build damaged files.
 */
#include "support/far_writer.h"

namespace {
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width) {
  std::string field = text;
  // Pads a short text with zeros and cuts a long one, so the field is exactly width bytes.
  field.resize(width, '\0');
  out.insert(out.end(), field.begin(), field.end());
}

std::vector<uint8_t> PatternBytes(const FarWriter::Pattern& p) {
  // The default breakRow of 62 gives 64 rows; storedRows overrides the amount of data without
  // touching the break byte.
  int rows = p.storedRows >= 0 ? p.storedRows : p.breakRow + 2;
  std::vector<uint8_t> out = {p.breakRow, p.tempo};
  out.resize(2 + size_t(rows) * 64, 0);
  for (const auto& [where, c] : p.cells) {
    // A cell below the stored rows has no place in the block and is left out.
    if (where.first >= rows) continue;
    // Two lead bytes, then 16 channels of 4 bytes per row: row 1, channel 2 is at 2 + 64 + 8 = 74.
    size_t at = 2 + size_t(where.first) * 64 + size_t(where.second) * 4;
    out[at] = c.note;
    out[at + 1] = c.instrument;
    out[at + 2] = c.volume;
    out[at + 3] = c.effect;
  }
  return out;
}
}  // namespace

FarWriter& FarWriter::title(const std::string& t) {
  title_ = t;
  return *this;
}
FarWriter& FarWriter::version(uint8_t v) {
  version_ = v;
  return *this;
}
FarWriter& FarWriter::tempo(uint8_t t) {
  tempo_ = t;
  return *this;
}
FarWriter& FarWriter::pan(int channel, uint8_t p) {
  pan_[channel] = p;
  return *this;
}
FarWriter& FarWriter::message(const std::string& text) {
  message_ = text;
  return *this;
}
FarWriter& FarWriter::orders(const std::vector<uint8_t>& list, uint8_t songLength) {
  orders_ = list;
  songLength_ = songLength;
  return *this;
}
FarWriter& FarWriter::pattern(int index, Pattern p) {
  // Replaces the whole pattern, including cells set before, so call this ahead of cell().
  patterns_[index] = std::move(p);
  return *this;
}
FarWriter& FarWriter::cell(int pattern, int row, int channel, Cell c) {
  // Creates the pattern with its defaults when the index is new.
  patterns_[pattern].cells[{row, channel}] = c;
  return *this;
}
FarWriter& FarWriter::sample(int slot, Sample s) {
  samples_[slot] = std::move(s);
  return *this;
}
FarWriter& FarWriter::truncate(size_t bytes) {
  truncate_ = bytes;
  return *this;
}

std::vector<uint8_t> FarWriter::bytes() const {
  std::vector<uint8_t> out = {'F', 'A', 'R', 0xFE};
  PutText(out, title_, 40);
  out.insert(out.end(), {13, 10, 26});
  // 98 bytes run from the signature through the message length; 771 are the 256 orders, three
  // single bytes and 256 pattern sizes of two bytes. The sum is where the first pattern starts.
  Put16(out, static_cast<uint32_t>(98 + 771 + message_.size()));  // header length
  out.push_back(version_);
  out.insert(out.end(), 16, 1);  // channels on
  out.insert(out.end(), 9, 0);
  out.push_back(tempo_);
  out.insert(out.end(), pan_, pan_ + 16);
  out.insert(out.end(), 4, 0);
  Put16(out, static_cast<uint32_t>(message_.size()));
  out.insert(out.end(), message_.begin(), message_.end());
  for (int i = 0; i < 256; ++i) out.push_back(i < int(orders_.size()) ? orders_[i] : 0xFF);
  out.push_back(static_cast<uint8_t>(patterns_.size()));
  out.push_back(songLength_);
  out.push_back(0);  // loop position
  std::vector<std::vector<uint8_t>> stored(256);
  for (const auto& [index, p] : patterns_) stored[index] = PatternBytes(p);
  for (int i = 0; i < 256; ++i) {
    auto it = patterns_.find(i);
    // An absent pattern has size 0; a size given by the test is stored as it is, even when the
    // block differs.
    uint32_t size = it == patterns_.end() ? 0
                    : it->second.size     ? *it->second.size
                                          : static_cast<uint32_t>(stored[i].size());
    Put16(out, size);
  }
  for (const auto& block : stored) out.insert(out.end(), block.begin(), block.end());
  uint8_t map[8] = {};
  // One bit per slot, lowest first: slot 10 sets bit 2 of byte 1. Slots must lie in 0..63.
  for (const auto& [slot, s] : samples_) map[slot / 8] |= static_cast<uint8_t>(1 << (slot % 8));
  out.insert(out.end(), map, map + 8);
  for (const auto& [slot, s] : samples_) {
    PutText(out, s.name, 32);
    Put32(out, s.length ? *s.length : static_cast<uint32_t>(s.data.size()));
    out.push_back(0);   // finetune
    out.push_back(15);  // volume
    Put32(out, s.loopStart);
    Put32(out, s.loopEnd);
    out.push_back(s.sixteenBit ? 1 : 0);
    out.push_back(s.loop ? 8 : 0);
    out.insert(out.end(), s.data.begin(), s.data.end());
  }
  // The default limit is SIZE_MAX, so nothing is cut unless truncate() was called.
  if (out.size() > truncate_) out.resize(truncate_);
  return out;
}
