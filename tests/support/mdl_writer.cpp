/*
 * Builds a little-endian module image in memory: a five-byte header, then the blocks named in
 * blocks_, one after another. The setters only record values and return the writer for chaining;
 * nothing is encoded until bytes() asks Block() for each id. Tracks and samples hold bytes the
 * caller has already encoded, with the row helpers and the two pack functions at hand for that.
 * Optional overrides replace a stored count or size without touching the data behind it, so a test
 * can make the two disagree.
 */
#include "support/mdl_writer.h"

#include <algorithm>

namespace {

// Appends bit fields to a byte vector, least significant bit first. bit_ counts all bits written
// so far, so a new zero byte is added exactly when it reaches a multiple of 8, and unused high
// bits of the last byte stay 0.
class BitWriter {
 public:
  void Put(uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i, ++bit_) {
      if (bit_ % 8 == 0) out_.push_back(0);
      out_.back() |= static_cast<uint8_t>(((value >> i) & 1) << (bit_ % 8));
    }
  }
  // One value in the packed form.
  void Value(uint8_t v) {
    uint32_t sign = v >= 128 ? 1 : 0;
    // Negative values are stored as their one's complement, which keeps u within 0..127: 0xFF (-1)
    // becomes 0 and 0x80 becomes 127.
    uint32_t u = sign ? v ^ 0xFF : v;
    Put(sign, 1);
    if (u < 8) {
      Put(1, 1);
      Put(u, 3);
      return;
    }
    Put(0, 1);
    // Each extra 0 bit stands for 16 more, and the 1 bit after them ends the run. For 0xE0, u is
    // 31 and u - 8 is 23: sign 1, then 0, one extra 0, the closing 1, and 7 in four bits.
    for (uint32_t k = (u - 8) >> 4; k > 0; --k) Put(0, 1);
    Put(1, 1);
    Put((u - 8) & 15, 4);
  }
  MdlBytes Take() { return out_; }

 private:
  MdlBytes out_;
  uint64_t bit_ = 0;
};

void Put16(MdlBytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(MdlBytes& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// Fixed-width text field: shorter text is padded with spaces, longer text is cut at width.
void PutText(MdlBytes& out, const std::string& text, size_t width) {
  std::string field = text;
  field.resize(width, ' ');
  out.insert(out.end(), field.begin(), field.end());
}

}  // namespace

MdlBytes MdlPack8(const std::vector<uint8_t>& values) {
  BitWriter bits;
  for (uint8_t v : values) bits.Value(v);
  return bits.Take();
}

// The low byte goes out as eight plain bits and only the high byte as a packed difference from the
// previous one, modulo 256. Frames 0x0120, 0x0030 give high-byte values 1 and 0xFF; the first is
// measured from 0.
MdlBytes MdlPack16(const std::vector<uint16_t>& frames) {
  BitWriter bits;
  uint8_t high = 0;
  for (uint16_t f : frames) {
    bits.Put(f & 0xFF, 8);
    bits.Value(static_cast<uint8_t>((f >> 8) - high));
    high = static_cast<uint8_t>(f >> 8);
  }
  return bits.Take();
}

// The low two bits of a command byte choose its kind and the upper six hold the count less one, so
// Skip(1) is 0x00 and Repeat(2) is 0x05. A count above 64 would wrap in the byte.
MdlBytes MdlWriter::Skip(int rows) {
  return {static_cast<uint8_t>((rows - 1) << 2)};
}
MdlBytes MdlWriter::Repeat(int times) {
  return {static_cast<uint8_t>((times - 1) << 2 | 1)};
}
MdlBytes MdlWriter::Copy(int row) {
  return {static_cast<uint8_t>(row << 2 | 2)};
}
// Bits 2..7 of the first byte tell which of the six fields follow, in this order. A note and a
// volume give 0x17 and two more bytes; a zero field is left out, so it can't be stored explicitly.
MdlBytes MdlWriter::NewRow(const Cell& c) {
  MdlBytes out = {3};
  const uint8_t fields[6] = {c.note, c.instrument, c.volume, c.effects, c.param1, c.param2};
  for (int i = 0; i < 6; ++i)
    if (fields[i] != 0) {
      out[0] |= static_cast<uint8_t>(4 << i);
      out.push_back(fields[i]);
    }
  return out;
}

MdlWriter& MdlWriter::version(uint8_t v) {
  version_ = v;
  return *this;
}
MdlWriter& MdlWriter::title(const std::string& t) {
  title_ = t;
  return *this;
}
MdlWriter& MdlWriter::speedTempo(uint8_t speed, uint8_t tempo) {
  speed_ = speed;
  tempo_ = tempo;
  return *this;
}
// Sets all 32 channels, so a channelSetting() call has to come after it to last. The constructor
// relies on this to initialize settings_.
MdlWriter& MdlWriter::channels(int n, uint8_t pan) {
  for (int c = 0; c < 32; ++c) settings_[c] = c < n ? pan : 0x80;
  return *this;
}
MdlWriter& MdlWriter::channelSetting(int channel, uint8_t setting) {
  settings_[channel] = setting;
  return *this;
}
MdlWriter& MdlWriter::orders(const std::vector<uint8_t>& list) {
  orders_ = list;
  return *this;
}
MdlWriter& MdlWriter::orderCount(uint16_t n) {
  orderCount_ = n;
  return *this;
}
MdlWriter& MdlWriter::restart(uint16_t order) {
  restart_ = order;
  return *this;
}
MdlWriter& MdlWriter::track(const MdlBytes& packedRows) {
  tracks_.push_back(packedRows);
  return *this;
}
MdlWriter& MdlWriter::trackCount(uint16_t n) {
  trackCount_ = n;
  return *this;
}
MdlWriter& MdlWriter::pattern(Pattern p) {
  patterns_.push_back(std::move(p));
  return *this;
}
MdlWriter& MdlWriter::instrument(Instrument i) {
  instruments_.push_back(std::move(i));
  return *this;
}
MdlWriter& MdlWriter::sample(Sample s) {
  samples_.push_back(std::move(s));
  return *this;
}
MdlWriter& MdlWriter::blocks(const std::vector<std::string>& ids) {
  blocks_ = ids;
  return *this;
}
MdlWriter& MdlWriter::truncate(size_t bytes) {
  truncate_ = bytes;
  return *this;
}

// Fills the body first, because its 32-bit size goes between the id and the data. The size
// excludes the id and the size field itself.
MdlBytes MdlWriter::Block(const std::string& id) const {
  MdlBytes d;
  const bool old = version_ >> 4 == 0;  // version 0.x: shorter pattern and sample records
  if (id == "IN") {
    PutText(d, title_, 32);
    PutText(d, "composer", 20);
    Put16(d, orderCount_ ? *orderCount_ : static_cast<uint16_t>(orders_.size()));
    Put16(d, restart_);
    d.push_back(255);
    d.push_back(speed_);
    d.push_back(tempo_);
    d.insert(d.end(), settings_, settings_ + 32);
    d.insert(d.end(), orders_.begin(), orders_.end());
  } else if (id == "TR") {
    Put16(d, trackCount_ ? *trackCount_ : static_cast<uint16_t>(tracks_.size()));
    for (const MdlBytes& t : tracks_) {
      Put16(d, static_cast<uint32_t>(t.size()));
      d.insert(d.end(), t.begin(), t.end());
    }
  } else if (id == "PA") {
    std::vector<Pattern> patterns = patterns_;
    // With no pattern added, one default pattern is written, whose track numbers are all 0.
    if (patterns.empty()) patterns.push_back({});
    d.push_back(static_cast<uint8_t>(patterns.size()));
    for (const Pattern& p : patterns) {
      if (old) {  // 32 track numbers, 64 rows
        for (int c = 0; c < 32; ++c)
          Put16(d, c < static_cast<int>(p.tracks.size()) ? p.tracks[c] : 0);
        continue;
      }
      d.push_back(static_cast<uint8_t>(p.channels));
      d.push_back(static_cast<uint8_t>(p.lastRow));
      PutText(d, "pattern", 16);
      for (int c = 0; c < p.channels; ++c)
        Put16(d, c < static_cast<int>(p.tracks.size()) ? p.tracks[c] : 0);
    }
  } else if (id == "II") {
    d.push_back(static_cast<uint8_t>(instruments_.size()));
    for (const Instrument& i : instruments_) {
      d.push_back(i.number);
      d.push_back(static_cast<uint8_t>(i.ranges.size()));
      PutText(d, i.name, 32);
      for (const Range& r : i.ranges) {
        d.push_back(r.sample);
        d.push_back(r.lastNote);
        // Volume, envelopes and panning as DigiTrakker leaves them by default.
        d.insert(d.end(), {0xFF, 0x00, 0x40, 0x00, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0});
      }
    }
  } else if (id == "IS") {
    d.push_back(static_cast<uint8_t>(samples_.size()));
    for (const Sample& s : samples_) {
      d.push_back(s.number);
      PutText(d, s.name, 32);
      PutText(d, "file", 8);
      if (old)
        Put16(d, s.c4Speed);
      else
        Put32(d, s.c4Speed);
      // For packed data the default is the packed byte count, so such samples need length set to
      // state their unpacked size.
      Put32(d, s.length ? *s.length : static_cast<uint32_t>(s.data.size()));
      Put32(d, s.loopStart);
      Put32(d, s.loopLength);
      d.push_back(64);
      d.push_back(s.flags);
    }
  } else if (id == "SA") {
    for (const Sample& s : samples_) {
      // Only packed samples carry a size in front of their data; unpacked ones follow each other
      // directly.
      if (s.flags & 0x0C)
        Put32(d, s.packedSize ? *s.packedSize : static_cast<uint32_t>(s.data.size()));
      d.insert(d.end(), s.data.begin(), s.data.end());
    }
  }
  MdlBytes block(id.begin(), id.end());
  Put32(block, static_cast<uint32_t>(d.size()));
  block.insert(block.end(), d.begin(), d.end());
  return block;
}

MdlBytes MdlWriter::bytes() const {
  MdlBytes out = {'D', 'M', 'D', 'L', version_};
  for (const std::string& id : blocks_) {
    MdlBytes b = Block(id);
    out.insert(out.end(), b.begin(), b.end());
  }
  // Only ever shortens: without the test, resize() would try to grow the file to the default
  // limit.
  if (out.size() > truncate_) out.resize(truncate_);
  return out;
}
