/*
 * Stores cells as three packed bytes and writes the file in one forward pass. The header is 497
 * bytes whatever the song holds, since the order, tempo and break tables have 128 entries each.
 * Count and length fields can be set apart from the real contents, which are still written in
 * full.
 */
#include "support/unis669_writer.h"

namespace {
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width, uint8_t pad) {
  for (size_t i = 0; i < width; ++i)
    out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : pad);
}
}  // namespace

Unis669Writer& Unis669Writer::cell(int pattern, int row, int channel, Cell c) {
  if (patterns_.size() <= static_cast<size_t>(pattern)) patterns_.resize(pattern + 1);
  // The cell index is checked against the whole pattern, not the channel against 8: channel 8
  // lands in the next row.
  patterns_[pattern].at(row * 8 + channel) = c;
  return *this;
}

// The instrument number is split over two bytes. Note 24, instrument 18 and volume 15 give 0x61
// and 0x2F.
Unis669Writer& Unis669Writer::note(int pattern, int row, int channel, uint8_t note,
                                   uint8_t instrument, uint8_t volume, uint8_t command) {
  Cell c;
  c.b0 = static_cast<uint8_t>(note << 2 | (instrument >> 4 & 0x03));
  c.b1 = static_cast<uint8_t>((instrument & 0x0F) << 4 | (volume & 0x0F));
  c.b2 = command;
  return cell(pattern, row, channel, c);
}

std::vector<uint8_t> Unis669Writer::Bytes() const {
  std::vector<uint8_t> out = {static_cast<uint8_t>(magic_[0]), static_cast<uint8_t>(magic_[1])};
  PutText(out, message_, 108, ' ');
  out.push_back(static_cast<uint8_t>(samples_.size()));
  out.push_back(patternCount_.value_or(static_cast<uint8_t>(patterns_.size())));
  out.push_back(0);  // loop order
  for (size_t o = 0; o < 128; ++o) out.push_back(o < orders_.size() ? orders_[o] : 0xFF);
  out.insert(out.end(), tempo_.begin(), tempo_.end());
  out.insert(out.end(), break_.begin(), break_.end());
  for (const Sample669& s : samples_) {
    PutText(out, s.name, 13, 0);
    // A given length may be negative: -1 is stored as FF FF FF FF.
    PutU32(out, static_cast<uint32_t>(s.length.value_or(static_cast<int32_t>(s.data.size()))));
    PutU32(out, static_cast<uint32_t>(s.loopStart));
    PutU32(out, static_cast<uint32_t>(s.loopEnd));
  }
  for (const Pattern& p : patterns_)
    for (const Cell& c : p) out.insert(out.end(), {c.b0, c.b1, c.b2});
  for (const Sample669& s : samples_) out.insert(out.end(), s.data.begin(), s.data.end());
  return out;
}
