/*
 * Gathers header bytes, orders, cells and samples, and resolves everything that depends on several
 * of them in bytes(). Cells are kept as a list of placements because their offsets need the final
 * channel count, so the setters can be called in any order. The pattern area is first filled with
 * empty cells and then overwritten, and the file size is patched in last.
 */
#include "support/fnk_writer.h"

#include <algorithm>

namespace {
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
}  // namespace

FnkWriter& FnkWriter::channelDigits(const std::string& digits) {
  // Needs at least two characters; they are stored unchecked, so a test can write an invalid
  // count.
  digits_ = {static_cast<uint8_t>(digits[0]), static_cast<uint8_t>(digits[1])};
  return *this;
}

FnkWriter& FnkWriter::orders(const std::vector<uint8_t>& list) {
  orders_ = list;
  return *this;
}

FnkWriter& FnkWriter::fullOrders(uint8_t fill) {
  fill_ = fill;
  return *this;
}

FnkWriter& FnkWriter::sample(int index, Sample s) {
  samples_[index] = std::move(s);
  return *this;
}

FnkWriter& FnkWriter::patterns(int count) {
  patterns_ = count;
  return *this;
}

FnkWriter& FnkWriter::lastRow(int pattern, uint8_t row) {
  breaks_[pattern] = row;
  return *this;
}

FnkWriter& FnkWriter::cell(int pattern, int row, int channel, Cell c) {
  // The 6-bit instrument straddles two bytes: note 10, instrument 18, command 0xF become 10 * 4 +
  // 1 = 41 and 0x2F.
  return rawCell(pattern, row, channel, static_cast<uint8_t>(c.note << 2 | c.instrument >> 4),
                 static_cast<uint8_t>((c.instrument & 15) << 4 | c.command), c.param);
}

FnkWriter& FnkWriter::rawCell(int pattern, int row, int channel, uint8_t b0, uint8_t b1,
                              uint8_t b2) {
  cells_.push_back({pattern, row, channel, {b0, b1, b2}});
  return *this;
}

int FnkWriter::channels() const {
  int c = (digits_[0] - '0') * 10 + (digits_[1] - '0');
  // Digits outside 1..64 still need a cell layout, and 4 channels are used for it.
  return c >= 1 && c <= 64 ? c : 4;
}

int FnkWriter::storedPatterns() const {
  if (patterns_ >= 0) return patterns_;
  int highest = 0;
  for (uint8_t o : orders_)
    if (o != 0xFF) highest = std::max<int>(highest, o);
  if (fill_ >= 0) highest = std::max(highest, fill_);
  return highest + 1;
}

std::vector<uint8_t> FnkWriter::bytes() const {
  std::vector<uint8_t> out = {'F', 'u', 'n', 'k', 0x7E, 0x5B, 0x45, info3_};
  Put32(out, 0);  // the file size, set below
  out.push_back(format_[0]);
  out.push_back(format_[1]);
  out.push_back(digits_[0]);
  out.push_back(digits_[1]);
  out.push_back(0);  // loop order
  for (int i = 0; i < 256; ++i)
    out.push_back(i < static_cast<int>(orders_.size()) ? orders_[i]
                  : fill_ >= 0                         ? static_cast<uint8_t>(fill_)
                                                       : 0xFF);
  out.insert(out.end(), breaks_.begin(), breaks_.end());
  for (const Sample& s : samples_) {
    std::string name = s.name;
    name.resize(19, '\0');
    out.insert(out.end(), name.begin(), name.end());
    Put32(out, s.loopStart);
    Put32(out, s.length != 0xFFFFFFFF ? s.length : static_cast<uint32_t>(s.data.size()));
    out.push_back(s.volume);
    Put32(out, 0);
  }
  int c = channels();
  size_t patternBytes = size_t(c) * 64 * 3;
  size_t first = out.size();
  for (int p = 0; p < storedPatterns(); ++p)
    for (size_t i = 0; i < patternBytes / 3; ++i) out.insert(out.end(), {0xFF, 0xFF, 0xFF});
  // Placements apply in call order, so the last one for a place wins; those in patterns that are
  // not stored are dropped.
  for (const Placed& pl : cells_) {
    if (pl.pattern >= storedPatterns()) continue;
    // With 4 channels a pattern takes 768 bytes, so pattern 1, row 2, channel 3 is at first + 768
    // + 11 * 3.
    size_t at = first + pl.pattern * patternBytes + (pl.row * c + pl.channel) * 3;
    std::copy(pl.b, pl.b + 3, out.begin() + static_cast<long>(at));
  }
  for (const Sample& s : samples_) out.insert(out.end(), s.data.begin(), s.data.end());
  // The size field follows the first 8 bytes and can be filled only now that the samples are in.
  for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<uint8_t>(out.size() >> (8 * i));
  return out;
}
