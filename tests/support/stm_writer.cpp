/*
 * Packs cells as they are added and writes the whole file front to back in Bytes(). The parts
 * before the patterns have a fixed size: a 48-byte header, 31 instrument headers of 32 bytes and
 * 128 orders, 1168 bytes in all. Each pattern adds 1024, so with one pattern sample data starts at
 * paragraph 137 at the earliest.
 */
#include "support/stm_writer.h"

#include <algorithm>

namespace {
void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i)
    out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}
// The same bytes that cell() packs from a default StmCell: volume 65 splits into 1 and 8.
constexpr std::array<uint8_t, 4> kEmptyCell = {0xFF, 0x01, 0x80, 0x00};
}  // namespace

StmWriter& StmWriter::patterns(int count) {
  Pattern empty;
  empty.fill(kEmptyCell);
  patterns_.resize(count, empty);
  return *this;
}

// Adds missing patterns first; at() throws when the cell index passes 255.
StmWriter& StmWriter::raw(int pattern, int row, int channel, std::array<uint8_t, 4> bytes) {
  if (patterns_.size() <= static_cast<size_t>(pattern)) patterns(pattern + 1);
  patterns_[pattern].at(row * 4 + channel) = bytes;
  return *this;
}

// Volume is split over two bytes. Instrument 2, volume 64 and effect 1 give 0x10 and 0x81.
StmWriter& StmWriter::cell(int pattern, int row, int channel, StmCell c) {
  return raw(pattern, row, channel,
             {c.note, static_cast<uint8_t>(c.instrument << 3 | (c.volume & 0x07)),
              static_cast<uint8_t>((c.volume >> 3) << 4 | (c.effect & 0x0F)), c.param});
}

std::vector<uint8_t> StmWriter::Bytes() const {
  std::vector<uint8_t> out;
  PutText(out, title_, 20);
  PutText(out, tracker_, 8);
  out.insert(out.end(), {0x1A, fileType_, major_, minor_, tempo_});
  out.push_back(patternCount_ >= 0 ? static_cast<uint8_t>(patternCount_)
                                   : static_cast<uint8_t>(patterns_.size()));
  out.push_back(64);  // global volume
  out.insert(out.end(), 13, 0);
  for (const StmInstrument& s : instruments_) {
    PutText(out, s.name, 12);
    out.insert(out.end(), {0, 0});  // id, disk
    PutU16(out, static_cast<uint32_t>(std::max(s.paragraph, 0)));
    PutU16(out,
           s.length >= 0 ? static_cast<uint32_t>(s.length) : static_cast<uint32_t>(s.data.size()));
    PutU16(out, s.loopStart);
    PutU16(out, s.loopEnd);
    out.push_back(s.volume);
    out.push_back(0);
    PutU16(out, s.c4Speed);
    out.insert(out.end(), 6, 0);  // reserved
  }
  for (size_t o = 0; o < 128; ++o) out.push_back(o < orders_.size() ? orders_[o] : 99);
  for (const Pattern& p : patterns_)
    for (const auto& c : p) out.insert(out.end(), c.begin(), c.end());
  for (const StmInstrument& s : instruments_) {
    if (s.data.empty()) continue;
    out.resize((out.size() + 15) / 16 * 16, 0);
    // A given paragraph can only move the data further on; max keeps the resize from cutting off
    // what is already written.
    if (s.paragraph >= 0) out.resize(std::max<size_t>(out.size(), size_t(s.paragraph) * 16), 0);
    out.insert(out.end(), s.data.begin(), s.data.end());
  }
  return out;
}
