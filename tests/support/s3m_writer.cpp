/*
 * Collects settings, orders, instruments and cells through chained setters, then lays them out in
 * bytes(). The file grows at its end: header, orders, pointer table, optional pan table,
 * instrument headers, patterns, sample data. Pointers count 16-byte paragraphs, so the file is
 * padded before a paragraph number is stored. Instrument headers are reserved early and filled
 * last, once the place of their sample data is known.
 */
#include "support/s3m_writer.h"

#include <algorithm>
#include <cstring>

namespace {

void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  Put16(out, at, v & 0xFFFF);
  Put16(out, at + 2, v >> 16);
}
void Append16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
// Pads to the next paragraph and returns its number.
uint16_t Paragraph(std::vector<uint8_t>& out) {
  while (out.size() % 16 != 0) out.push_back(0);
  // A size of 100 is padded to 112 and gives 7.
  return static_cast<uint16_t>(out.size() / 16);
}
// The target bytes must already exist. Longer text is cut at width; shorter text leaves the bytes
// after it as they were.
void PutText(std::vector<uint8_t>& out, size_t at, const std::string& text, size_t width) {
  std::memcpy(out.data() + at, text.data(), std::min(text.size(), width));
}

}  // namespace

S3mWriter::S3mWriter() {
  settings_.fill(0xFF);
  settings_[0] = 0;
}

S3mWriter& S3mWriter::channels(int n) {
  settings_.fill(0xFF);
  // Four channels get the settings 0, 8, 1, 9.
  for (int c = 0; c < n && c < 32; ++c)
    settings_[c] = static_cast<uint8_t>((c & 1) ? 8 + c / 2 : c / 2);
  return *this;
}

S3mWriter& S3mWriter::channelSettings(const std::vector<uint8_t>& settings) {
  settings_.fill(0xFF);
  std::copy_n(settings.begin(), std::min<size_t>(settings.size(), 32), settings_.begin());
  return *this;
}

S3mWriter& S3mWriter::panTable(const std::array<uint8_t, 32>& table) {
  hasPanTable_ = true;
  panTable_ = table;
  return *this;
}

// The list never shrinks, so going back to an earlier pattern keeps its cells and adds to them.
// Patterns created on the way are not marked empty: without cells they are still written, as 64
// row ends.
S3mWriter& S3mWriter::pattern(int p) {
  if (patterns_.size() <= static_cast<size_t>(p)) patterns_.resize(p + 1);
  current_ = static_cast<size_t>(p);
  return *this;
}

S3mWriter& S3mWriter::emptyPattern(int p) {
  pattern(p);
  patterns_[current_].empty = true;
  return *this;
}

S3mWriter& S3mWriter::cell(int row, int channel, const S3mCellSpec& fields) {
  // Cells added before any pattern() call go to pattern 0.
  if (patterns_.empty()) pattern(0);
  patterns_[current_].cells.push_back({row, channel, fields});
  return *this;
}

std::vector<uint8_t> S3mWriter::bytes() const {
  const size_t instruments = instruments_.size();
  const size_t patterns = patterns_.size() + static_cast<size_t>(extraPointers_);
  std::vector<uint8_t> out(96, 0);
  PutText(out, 0, title_, 28);
  out[28] = 0x1A;
  out[29] = 16;
  Put16(out, 32, static_cast<uint32_t>(orders_.size()));
  Put16(out, 34, static_cast<uint32_t>(instruments));
  Put16(out, 36, static_cast<uint32_t>(patterns));
  Put16(out, 40, version_);
  Put16(out, 42, sampleFormat_);
  std::memcpy(out.data() + 44, "SCRM", 4);
  out[48] = 64;
  out[49] = speed_;
  out[50] = tempo_;
  out[51] = 0xB0;
  out[53] = hasPanTable_ ? 0xFC : 0;
  std::copy(settings_.begin(), settings_.end(), out.begin() + 64);
  out.resize(96 + orders_.size());
  std::copy(orders_.begin(), orders_.end(), out.begin() + 96);
  // Kept as an offset because the vector may reallocate as it grows. The slots of the extra
  // patterns are not filled later and stay 0.
  size_t pointers = out.size();
  out.resize(out.size() + 2 * (instruments + patterns), 0);
  if (hasPanTable_) out.insert(out.end(), panTable_.begin(), panTable_.end());

  std::vector<size_t> headerAt;
  for (size_t i = 0; i < instruments; ++i) {
    Put16(out, pointers + 2 * i, Paragraph(out));
    headerAt.push_back(out.size());
    out.resize(out.size() + 80, 0);
  }
  for (size_t p = 0; p < patterns_.size(); ++p) {
    Put16(out, pointers + 2 * (instruments + p), Paragraph(out));
    const Pattern& pat = patterns_[p];
    size_t lengthAt = out.size();
    // Holds the place of the packed length, which is set after the rows and counts its own two
    // bytes: 66 for a pattern without cells. An empty pattern keeps the 0 and gets no rows.
    Append16(out, 0);
    if (pat.empty) continue;
    for (int row = 0; row < 64; ++row) {
      for (const Cell& c : pat.cells) {
        if (c.row != row) continue;
        const S3mCellSpec& s = c.fields;
        // The low five bits hold the channel, the high three say which fields follow. Note 0x40
        // with instrument 1 on channel 3 gives 23 40 01.
        uint8_t b = static_cast<uint8_t>(c.channel & 0x1F);
        if (s.note >= 0 || s.instrument >= 0) b |= 0x20;
        if (s.volume >= 0) b |= 0x40;
        if (s.command >= 0) b |= 0x80;
        out.push_back(b);
        if (b & 0x20) {
          out.push_back(static_cast<uint8_t>(s.note >= 0 ? s.note : 0xFF));
          out.push_back(static_cast<uint8_t>(s.instrument >= 0 ? s.instrument : 0));
        }
        if (b & 0x40) out.push_back(static_cast<uint8_t>(s.volume));
        if (b & 0x80) {
          out.push_back(static_cast<uint8_t>(s.command));
          out.push_back(static_cast<uint8_t>(s.info));
        }
      }
      out.push_back(0);
    }
    Put16(out, lengthAt, static_cast<uint32_t>(out.size() - lengthAt));
  }
  for (size_t i = 0; i < instruments; ++i) {
    const S3mInstrumentSpec& fields = instruments_[i];
    size_t h = headerAt[i];
    out[h] = 1;
    // Pads now, so that the data appended at the end of this pass starts at exactly this
    // paragraph.
    uint32_t data = fields.data.empty() ? 0 : Paragraph(out);
    out[h + 13] = static_cast<uint8_t>(data >> 16);
    Put16(out, h + 14, data & 0xFFFF);
    // Without a given length, 100 stored bytes count as 100 frames, or as 50 with the 16-bit flag.
    uint32_t frames = fields.length;
    if (frames == 0)
      frames = static_cast<uint32_t>(fields.data.size() / ((fields.flags & 4) ? 2 : 1));
    Put32(out, h + 16, frames);
    Put32(out, h + 20, fields.loopBegin);
    Put32(out, h + 24, fields.loopEnd);
    out[h + 28] = fields.volume;
    out[h + 30] = fields.pack;
    out[h + 31] = fields.flags;
    Put32(out, h + 32, fields.middleC);
    PutText(out, h + 48, fields.name, 28);
    PutText(out, h + 76, fields.tag, 4);
    out.insert(out.end(), fields.data.begin(), fields.data.end());
  }
  return out;
}
