/*
 * Turns a module description, gathered by chained setter calls, into the bytes of an XM file.
 * bytes() writes the fixed header and order table, then PutPatterns and PutInstruments append to
 * the same vector in an order set by the version. Numbers go out little-endian through the Put
 * helpers. Declared counts and sizes can be set apart from the real content, so headers may
 * disagree with what follows them.
 */
#include "support/xm_writer.h"

#include <algorithm>
#include <cstring>

namespace {

void Put8(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
}
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  Put8(out, v);
  Put8(out, v >> 8);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// Longer text is cut without a terminator, shorter text is padded with zeros.
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) Put8(out, i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}
// Fills all 12 slots, 48 bytes, whatever the point count, so that the fields behind keep their
// offsets.
void PutEnvelopePoints(std::vector<uint8_t>& out, const XmEnvelopeSpec& e) {
  for (size_t i = 0; i < 12; ++i) {
    Put16(out, i < e.points.size() ? e.points[i].first : 0);
    Put16(out, i < e.points.size() ? e.points[i].second : 0);
  }
}
// Not limited to the slots written: 13 points declare 13, though PutEnvelopePoints drops the last.
uint8_t EnvelopeCount(const XmEnvelopeSpec& e) {
  return static_cast<uint8_t>(e.count >= 0 ? e.count : static_cast<int>(e.points.size()));
}

void PutCell(std::vector<uint8_t>& out, const XmCellSpec& c, bool unpacked) {
  if (unpacked) {
    for (int v : {c.note, c.instrument, c.volume, c.effect, c.parameter}) Put8(out, v);
    return;
  }
  // Bit 7 marks a packed cell, bits 0 to 4 the fields that follow. Note 49 with instrument 1
  // becomes 83 31 01 in hex; an empty cell is the single byte 80.
  uint8_t flags = 0x80;
  const int fields[5] = {c.note, c.instrument, c.volume, c.effect, c.parameter};
  for (int i = 0; i < 5; ++i)
    if (fields[i] != 0) flags |= static_cast<uint8_t>(1 << i);
  Put8(out, flags);
  for (int i = 0; i < 5; ++i)
    if (fields[i] != 0) Put8(out, fields[i]);
}

}  // namespace

XmWriter& XmWriter::pattern(int rows) {
  patterns_.push_back({rows});
  return *this;
}

XmWriter& XmWriter::emptyPattern(int rows) {
  patterns_.push_back({rows, true});
  return *this;
}

XmWriter& XmWriter::cell(int row, int channel, const XmCellSpec& fields) {
  if (patterns_.empty()) pattern(64);
  patterns_.back().cells.push_back({row, channel, fields});
  return *this;
}

std::vector<uint8_t> XmWriter::bytes() const {
  std::vector<uint8_t> out;
  PutText(out, "Extended Module: ", 17);
  PutText(out, title_, 20);
  Put8(out, 0x1A);
  PutText(out, trackerName_, 20);
  Put16(out, version_);
  Put32(out, headerSize_);
  Put16(out, songLength_ >= 0 ? songLength_ : static_cast<int>(orders_.size()));
  Put16(out, restart_);
  Put16(out, channels_);
  Put16(out, static_cast<uint32_t>(patterns_.size()));
  Put16(out, static_cast<uint32_t>(instruments_.size() + extraInstruments_));
  Put16(out, linear_ ? 1 : 0);
  Put16(out, speed_);
  Put16(out, bpm_);
  // The size field and the eight words after it take 20 bytes, which leaves 256 for orders by
  // default. A size below 20 still writes those fields.
  size_t orderBytes = headerSize_ > 20 ? headerSize_ - 20 : 0;
  for (size_t i = 0; i < orderBytes; ++i) Put8(out, i < orders_.size() ? orders_[i] : 0);
  if (version_ >= 0x0104) {
    PutPatterns(out);
    PutInstruments(out, true);
    return out;
  }
  PutInstruments(out, false);
  PutPatterns(out);
  for (const XmInstrumentSpec& ins : instruments_)
    for (const XmSampleSpec& s : ins.samples) out.insert(out.end(), s.data.begin(), s.data.end());
  return out;
}

void XmWriter::PutPatterns(std::vector<uint8_t>& out) const {
  const bool old = version_ < 0x0103;
  for (const Pattern& p : patterns_) {
    // The length counts itself: 4 bytes, 1 for packing type, 1 or 2 for rows, 2 for packed size.
    Put32(out, old ? 8 : 9);
    Put8(out, 0);
    if (old)
      Put8(out, p.rows - 1);
    else
      Put16(out, p.rows);
    // An index, not a pointer, since the vector may reallocate before the size is patched in.
    size_t sizeAt = out.size();
    Put16(out, 0);
    if (p.empty) continue;
    size_t start = out.size();
    for (int r = 0; r < p.rows; ++r) {
      for (int c = 0; c < channels_; ++c) {
        XmCellSpec fields;
        // The last cell given for a position wins; one outside the pattern's rows or channels is
        // never written.
        for (const Cell& cell : p.cells)
          if (cell.row == r && cell.channel == c) fields = cell.fields;
        PutCell(out, fields, p.unpacked);
      }
    }
    uint32_t packed = static_cast<uint32_t>(out.size() - start);
    out[sizeAt] = static_cast<uint8_t>(packed);
    out[sizeAt + 1] = static_cast<uint8_t>(packed >> 8);
  }
}

void XmWriter::PutInstruments(std::vector<uint8_t>& out, bool data) const {
  for (const XmInstrumentSpec& ins : instruments_) {
    size_t start = out.size();
    uint32_t count = ins.sampleCount >= 0 ? static_cast<uint32_t>(ins.sampleCount)
                                          : static_cast<uint32_t>(ins.samples.size());
    uint32_t size = ins.size >= 0 ? static_cast<uint32_t>(ins.size) : (count > 0 ? 263 : 29);
    Put32(out, size);
    PutText(out, ins.name, 22);
    Put8(out, 0);
    Put16(out, count);
    if (size > 29) {
      // Size of each sample header below: 18 bytes of fields and a 22-byte name.
      Put32(out, 40);
      out.insert(out.end(), ins.map.begin(), ins.map.end());
      PutEnvelopePoints(out, ins.volume);
      PutEnvelopePoints(out, ins.panning);
      Put8(out, EnvelopeCount(ins.volume));
      Put8(out, EnvelopeCount(ins.panning));
      for (uint8_t v :
           {ins.volume.sustain, ins.volume.loopStart, ins.volume.loopEnd, ins.panning.sustain,
            ins.panning.loopStart, ins.panning.loopEnd, ins.volume.type, ins.panning.type,
            ins.vibratoType, ins.vibratoSweep, ins.vibratoDepth, ins.vibratoRate})
        Put8(out, v);
      Put16(out, ins.fadeout);
    }
    // Pad or cut the header to its declared size.
    out.resize(std::max(out.size(), start + size), 0);
    // The fields above end at byte 241, so the default 263 adds 22 zeros, while a declared 33 cuts
    // after the sample header size. Below 29 nothing is cut: the name and sample count stay whole.
    if (out.size() > start + size && size >= 29) out.resize(start + size);
    for (const XmSampleSpec& s : ins.samples) {
      Put32(out,
            s.length >= 0 ? static_cast<uint32_t>(s.length) : static_cast<uint32_t>(s.data.size()));
      Put32(out, s.loopStart);
      Put32(out, s.loopLength);
      Put8(out, s.volume);
      Put8(out, static_cast<uint8_t>(s.finetune));
      Put8(out, s.type);
      Put8(out, s.panning);
      Put8(out, static_cast<uint8_t>(s.relativeNote));
      Put8(out, s.reserved);
      PutText(out, s.name, 22);
    }
    // Without data, bytes() appends the samples itself after the patterns.
    if (!data) continue;
    for (const XmSampleSpec& s : ins.samples) out.insert(out.end(), s.data.begin(), s.data.end());
  }
}
