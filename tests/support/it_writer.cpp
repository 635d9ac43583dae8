/*
 * Writes Impulse Tracker modules and compressed sample data byte by byte. ItWriter collects specs
 * through chained calls; bytes() writes the header, reserves the offset tables, and fills each
 * entry when the part it points to is placed. It214Compress turns frames into blocks of
 * variable-width differences, with EncodeBlock choosing a width per value and ChangeWidth emitting
 * the switch codes. It214Bits builds such blocks by hand, for streams the encoder would not
 * produce.
 */
#include "support/it_writer.h"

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
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  // Overwrites bytes that must already exist; used for offsets known only after their table was
  // written.
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) Put8(out, i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}
void PutKeyboard(std::vector<uint8_t>& out, const std::vector<uint16_t>& keyboard) {
  // Low byte note, high byte sample: without a keyboard every note plays itself on sample 1, so
  // note 60 is stored as 0x013C. A given keyboard needs 120 entries.
  for (int n = 0; n < 120; ++n)
    Put16(out, keyboard.empty() ? static_cast<uint32_t>(n | 1 << 8) : keyboard[n]);
}
void PutEnvelope(std::vector<uint8_t>& out, const ItEnvelopeSpec& e) {
  Put8(out, e.flags);
  // A count set by the test may disagree with the points; 25 point slots are written either way,
  // so the envelope always takes 82 bytes.
  Put8(out, e.count >= 0 ? e.count : static_cast<int>(e.points.size()));
  for (uint8_t v : {e.loopBegin, e.loopEnd, e.sustainBegin, e.sustainEnd}) Put8(out, v);
  for (size_t i = 0; i < 25; ++i) {
    Put8(out, i < e.points.size() ? static_cast<uint8_t>(e.points[i].first) : 0);
    Put16(out, i < e.points.size() ? e.points[i].second : 0);
  }
  Put8(out, 0);
}

// --- IT 2.14 encoder ---

struct Scheme {
  int maxWidth;  // 9 or 17
  int lowBits;   // width bits after a low-width escape
  int span;      // half the range of width codes at middle widths
  // The bits of one frame; differences wrap within them.
  uint32_t mask;
};
constexpr Scheme kScheme8{9, 3, 4, 0xFF};
constexpr Scheme kScheme16{17, 4, 8, 0xFFFF};

class BitWriter {
 public:
  void put(uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
      // A byte is started only when a bit needs it, so a block has no spare byte at the end. Bits
      // fill from the lowest up: 5 in three bits, then 1 in one bit, give 13.
      if (bit_ == 0) bytes_.push_back(0);
      bytes_.back() |= static_cast<uint8_t>(((value >> i) & 1) << bit_);
      bit_ = (bit_ + 1) & 7;
    }
  }
  std::vector<uint8_t> bytes_;

 private:
  int bit_ = 0;
};

bool Fits(int32_t d, int width, const Scheme& s) {
  // The widest form holds any difference, which is what ends the search for a width in
  // EncodeBlock.
  if (width >= s.maxWidth) return true;
  int32_t half = 1 << (width - 1);
  if (width < 7) return d > -half && d < half;  // the most negative value is the escape
  // The codes around the sign change are kept for width switches. In the 8-bit scheme at width 7,
  // values -60..59 are data and the other 8 codes are switches.
  return d <= half - 1 - s.span && d >= -(half - s.span);
}

// The code n that makes the decoder switch from width to target (the current width is skipped).
int WidthCode(int target, int width) {
  // Staying at the same width needs no code, so targets above it move down by one: from 5, width 7
  // is code 6; from 7, width 5 is code 5. The two widths must differ.
  return target < width ? target : target - 1;
}

void ChangeWidth(BitWriter& bits, int& width, int target, const Scheme& s) {
  if (width < 7) {
    // The escape is the lone top bit, then the code less one: 8-bit width 3 to 6 writes 4 in three
    // bits, then 5 - 1 = 4 in three bits.
    bits.put(1u << (width - 1), width);
    bits.put(static_cast<uint32_t>(WidthCode(target, width) - 1), s.lowBits);
  } else if (width < s.maxWidth) {
    // The border is the largest positive data value, the same limit Fits uses: at 8-bit width 7 it
    // is 63 - 4 = 59, so the switches are 60 to 67.
    uint32_t border = (s.mask >> (s.maxWidth - width)) - static_cast<uint32_t>(s.span);
    bits.put(border + static_cast<uint32_t>(WidthCode(target, width)), width);
  } else {
    // The 8-bit scheme applies the skip rule here, the 16-bit one takes the value as the width.
    int n = s.maxWidth == 9 ? WidthCode(target, width) : target;
    // The top bit tells a switch from a frame: 8-bit width 9 to 4 writes 256 + 3 = 259.
    bits.put((1u << (s.maxWidth - 1)) | static_cast<uint32_t>(n - 1), s.maxWidth);
  }
  width = target;
}

std::vector<uint8_t> EncodeBlock(const std::vector<int32_t>& values, const Scheme& s) {
  BitWriter bits;
  // A decoder starts every block at the full width with a previous value of 0, so both are reset
  // here.
  int width = s.maxWidth;
  int32_t previous = 0;
  const int32_t range = static_cast<int32_t>(s.mask) + 1;
  for (int32_t v : values) {
    // Differences wrap: from 100 to -100 in 8 bits is -200, stored as 56, and 100 + 56 wraps back
    // to -100.
    int32_t d = (v - previous) & static_cast<int32_t>(s.mask);
    if (d >= range / 2) d -= range;  // the difference as a signed value of the frame width
    previous = v;
    // Takes the narrowest width that holds the value, without weighing the bits a switch costs.
    int needed = 1;
    while (!Fits(d, needed, s)) ++needed;
    if (needed != width) ChangeWidth(bits, width, needed, s);
    // At full width the top bit must stay clear even for a negative difference, or the value would
    // read as a switch.
    bits.put(static_cast<uint32_t>(d) & ((1u << width) - 1) & (width == s.maxWidth ? s.mask : ~0u),
             width);
  }
  return bits.bytes_;
}

}  // namespace

std::vector<uint8_t> It214Compress(std::span<const int16_t> frames, bool sixteenBit, bool it215) {
  const Scheme& s = sixteenBit ? kScheme16 : kScheme8;
  // Both limits come to 0x8000 bytes of unpacked data per block.
  const size_t blockFrames = sixteenBit ? 0x4000 : 0x8000;
  std::vector<uint8_t> out;
  for (size_t start = 0; start < frames.size(); start += blockFrames) {
    size_t n = std::min(blockFrames, frames.size() - start);
    std::vector<int32_t> values(frames.begin() + static_cast<long>(start),
                                frames.begin() + static_cast<long>(start + n));
    if (it215) {
      // The extra pass takes differences before EncodeBlock takes them again: 10, 20, 30 become
      // 10, 10, 10 and then 10, 0, 0. It restarts with each block, as the decoder does.
      int32_t previous = 0;
      for (int32_t& v : values) {
        int32_t frame = v;
        v = (frame - previous) & static_cast<int32_t>(s.mask);
        previous = frame;
      }
    }
    std::vector<uint8_t> block = EncodeBlock(values, s);
    // The length counts the packed bytes only, not these two.
    Put16(out, static_cast<uint32_t>(block.size()));
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

It214Bits& It214Bits::put(uint32_t value, int width) {
  for (int i = 0; i < width; ++i) {
    if (bit_ == 0) block_.push_back(0);
    block_.back() |= static_cast<uint8_t>(((value >> i) & 1) << bit_);
    bit_ = (bit_ + 1) & 7;
  }
  return *this;
}

It214Bits& It214Bits::endBlock() {
  Put16(out_, static_cast<uint32_t>(block_.size()));
  out_.insert(out_.end(), block_.begin(), block_.end());
  block_.clear();
  // Must go with the clear: a bit position left over would make the next put() write into an empty
  // block.
  bit_ = 0;
  return *this;
}

// --- Module writer ---

ItWriter::ItWriter() {
  // Bit 128 disables a channel and 32 is the centre, so a new writer has only channel 0 on.
  pans_.fill(32 | 128);
  pans_[0] = 32;
  volumes_.fill(64);
}

ItWriter& ItWriter::channels(int n) {
  // Starts from all channels off, so a later call with a smaller count also turns channels off.
  pans_.fill(32 | 128);
  for (int c = 0; c < n && c < 64; ++c) pans_[c] = 32;
  return *this;
}

ItWriter& ItWriter::pattern(int rows) {
  patterns_.push_back({rows});
  return *this;
}

ItWriter& ItWriter::cell(int row, int channel, const ItCellSpec& fields) {
  // Cells go to the pattern added last; without one, a 64-row pattern is made.
  if (patterns_.empty()) pattern(64);
  patterns_.back().cells.push_back({row, channel, fields});
  return *this;
}

ItWriter& ItWriter::emptyPattern() {
  Pattern p;
  // Leaves the pattern's offset at 0, and nothing is stored for it.
  p.atZero = true;
  patterns_.push_back(p);
  return *this;
}

ItWriter& ItWriter::rawPattern(int rows, const std::vector<uint8_t>& packed) {
  Pattern p;
  p.rows = rows;
  p.raw = true;
  p.packed = packed;
  patterns_.push_back(p);
  return *this;
}

// Packs cells the way trackers do: a mask per entry, repeated values through the 0x10..0x80 bits,
// the mask itself left out when it equals the channel's last one.
std::vector<uint8_t> ItWriter::Pack(const Pattern& p) const {
  struct Memory {
    int mask = -1, note = -1, instrument = -1, volume = -1, command = -1, parameter = -1;
  };
  // Memory is per channel, lasts across rows and starts afresh for each pattern; -1 matches no
  // stored value, so a first value is written out.
  std::array<Memory, 64> last{};
  std::vector<uint8_t> out;
  for (int r = 0; r < p.rows; ++r) {
    std::vector<const Cell*> row;
    for (const Cell& c : p.cells)
      if (c.row == r) row.push_back(&c);
    // Entries go out by channel; a stable sort keeps two cells for the same place in call order.
    std::stable_sort(row.begin(), row.end(),
                     [](const Cell* a, const Cell* b) { return a->channel < b->channel; });
    for (const Cell* c : row) {
      Memory& m = last[c->channel];
      const ItCellSpec& s = c->fields;
      int mask = 0;
      auto field = [&](int value, int& remembered, int readBit, int lastBit) {
        if (value < 0) return;
        if (value == remembered) {
          mask |= lastBit;
        } else {
          mask |= readBit;
          remembered = value;
        }
      };
      field(s.note, m.note, 0x01, 0x10);
      field(s.instrument, m.instrument, 0x02, 0x20);
      field(s.volume, m.volume, 0x04, 0x40);
      if (s.command >= 0) {
        // Command and parameter share one bit, so a change in either writes both.
        if (s.command == m.command && s.parameter == m.parameter) {
          mask |= 0x80;
        } else {
          mask |= 0x08;
          m.command = s.command;
          m.parameter = s.parameter;
        }
      }
      bool newMask = mask != m.mask;
      // Channels are stored from 1 because 0 ends the row. A cell of note 60 and instrument 1 on
      // channel 0, repeated over three rows, gives 0x81 0x03 60 1, then 0x81 0x30, then just 0x01.
      Put8(out, static_cast<uint32_t>((c->channel + 1) | (newMask ? 0x80 : 0)));
      if (newMask) Put8(out, static_cast<uint32_t>(mask));
      m.mask = mask;
      // Only the low four bits bring data bytes, in this order; the repeat bits bring none.
      if (mask & 0x01) Put8(out, s.note);
      if (mask & 0x02) Put8(out, s.instrument);
      if (mask & 0x04) Put8(out, s.volume);
      if (mask & 0x08) {
        Put8(out, s.command);
        Put8(out, s.parameter);
      }
    }
    Put8(out, 0);
  }
  return out;
}

std::vector<uint8_t> ItWriter::bytes() const {
  std::vector<uint8_t> out;
  PutText(out, "IMPM", 4);
  PutText(out, title_, 26);
  Put16(out, 0x1004);
  Put16(out, static_cast<uint32_t>(orders_.size()));
  Put16(out, static_cast<uint32_t>(instruments_.size()));
  Put16(out, static_cast<uint32_t>(samples_.size()));
  Put16(out, static_cast<uint32_t>(patterns_.size()));
  Put16(out, createdWith_);
  Put16(out, compatibleWith_);
  Put16(out, flags_);
  // These bits announce the optional blocks after the offset tables, so they must follow the same
  // conditions as the writes below.
  Put16(out, (macros_.empty() ? 0 : 0x08) | (history_ >= 0 ? 0x02 : 0));
  for (uint8_t v : {128, 48, static_cast<int>(speed_), static_cast<int>(tempo_), 128, 0})
    Put8(out, v);
  Put16(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  out.insert(out.end(), pans_.begin(), pans_.end());
  out.insert(out.end(), volumes_.begin(), volumes_.end());
  out.insert(out.end(), orders_.begin(), orders_.end());
  // The fixed header is 192 bytes. With 2 orders, 2 instruments and 3 samples the tables start at
  // 194, 202 and 214.
  size_t instrumentOffsets = out.size();
  size_t sampleOffsets = instrumentOffsets + 4 * instruments_.size();
  size_t patternOffsets = sampleOffsets + 4 * samples_.size();
  out.resize(patternOffsets + 4 * patterns_.size(), 0);
  if (history_ >= 0) {
    Put16(out, static_cast<uint32_t>(history_));
    out.resize(out.size() + 8 * static_cast<size_t>(history_), 0x11);
  }
  if (!macros_.empty()) {
    const size_t config = out.size();
    out.resize(config + 32 * (9 + 16 + 128), 0);
    for (const auto& [index, text] : macros_) {
      // Nine slots stay zero, then come 16 for indexes 0..15 and 128 from 0x80 on: index 0x81 is
      // slot 26. Indexes between have no slot.
      const size_t slot = index < 16 ? 9 + index : 9 + 16 + (index - 0x80);
      std::copy_n(text.begin(), std::min<size_t>(text.size(), 32),
                  out.begin() + config + 32 * slot);
    }
  }

  const bool oldLayout = compatibleWith_ < 0x200;
  for (size_t i = 0; i < instruments_.size(); ++i) {
    const ItInstrumentSpec& ins = instruments_[i];
    Set32(out, instrumentOffsets + 4 * i, static_cast<uint32_t>(out.size()));
    size_t start = out.size();
    PutText(out, "IMPI", 4);
    PutText(out, "", 13);
    if (oldLayout) {
      Put8(out, ins.volume.flags);
      for (uint8_t v : {ins.volume.loopBegin, ins.volume.loopEnd, ins.volume.sustainBegin,
                        ins.volume.sustainEnd})
        Put8(out, v);
      Put16(out, 0);
      Put16(out, ins.fadeout);
      Put8(out, ins.newNoteAction);
      Put8(out, ins.dupNoteCheck);
      Put16(out, 0x0100);
      Put8(out, 1);
      Put8(out, 0);
      PutText(out, ins.name, 26);
      PutText(out, "", 6);
      PutKeyboard(out, ins.keyboard);
      PutText(out, "", 200);
      for (size_t n = 0; n < 25; ++n) {
        if (n < ins.nodes.size()) {
          Put8(out, ins.nodes[n].first);
          Put8(out, ins.nodes[n].second);
        } else {
          // Unused node slots get position 0xFF, which ends the list.
          Put8(out, 0xFF);
          Put8(out, 0);
        }
      }
    } else {
      Put8(out, ins.newNoteAction);
      Put8(out, ins.dupCheckType);
      Put8(out, ins.dupCheckAction);
      Put16(out, ins.fadeout);
      Put8(out, 0);
      Put8(out, 60);
      Put8(out, ins.globalVolume);
      Put8(out, ins.defaultPan);
      Put8(out, 0);
      Put8(out, 0);
      Put16(out, 0x0214);
      Put8(out, 1);
      Put8(out, 0);
      PutText(out, ins.name, 26);
      Put8(out, ins.filterCutoff);
      Put8(out, ins.filterResonance);
      PutText(out, "", 4);
      PutKeyboard(out, ins.keyboard);
      PutEnvelope(out, ins.volume);
      PutEnvelope(out, ins.panning);
      PutEnvelope(out, ins.pitch);
    }
    // Both layouts take 554 bytes: the old one comes out exact, the new one is padded by 4.
    out.resize(start + 554, 0);
  }

  std::vector<size_t> sampleHeaders;
  for (size_t i = 0; i < samples_.size(); ++i) {
    Set32(out, sampleOffsets + 4 * i, static_cast<uint32_t>(out.size()));
    sampleHeaders.push_back(out.size());
    // Headers are reserved now and filled after the patterns, when the position of each sample's
    // data is known.
    out.resize(out.size() + 80, 0);
  }
  for (size_t p = 0; p < patterns_.size(); ++p) {
    const Pattern& pat = patterns_[p];
    if (pat.atZero) continue;
    Set32(out, patternOffsets + 4 * p, static_cast<uint32_t>(out.size()));
    std::vector<uint8_t> packed = pat.raw ? pat.packed : Pack(pat);
    Put16(out, static_cast<uint32_t>(packed.size()));
    Put16(out, static_cast<uint32_t>(pat.rows));
    Put32(out, 0);
    out.insert(out.end(), packed.begin(), packed.end());
  }
  for (size_t i = 0; i < samples_.size(); ++i) {
    const ItSampleSpec& s = samples_[i];
    std::vector<uint8_t> h;
    PutText(h, "IMPS", 4);
    PutText(h, "", 13);
    Put8(h, s.globalVolume);
    Put8(h, s.flags);
    Put8(h, s.volume);
    PutText(h, s.name, 26);
    Put8(h, s.convert);
    Put8(h, s.defaultPan);
    uint32_t length = s.length;
    // The length counts frames, so 16-bit data of 1000 bytes gives 500. A spec length of 0 means
    // derive it.
    if (length == 0) length = static_cast<uint32_t>(s.data.size() / ((s.flags & 0x02) ? 2 : 1));
    Put32(h, length);
    Put32(h, s.loopBegin);
    Put32(h, s.loopEnd);
    Put32(h, s.middleC);
    Put32(h, 0);
    Put32(h, 0);
    // Read before the data is appended, so the size is where it will start. An offset set by the
    // test is stored instead, while the data still goes to the end.
    Put32(h, s.dataOffset >= 0 ? static_cast<uint32_t>(s.dataOffset)
                               : static_cast<uint32_t>(out.size()));
    for (uint8_t v : {s.vibratoSpeed, s.vibratoDepth, s.vibratoRate, s.vibratoType}) Put8(h, v);
    std::copy(h.begin(), h.end(), out.begin() + static_cast<long>(sampleHeaders[i]));
    out.insert(out.end(), s.data.begin(), s.data.end());
  }
  return out;
}
