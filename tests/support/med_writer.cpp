/*
 * Builds a big-endian module image in memory, in the three-byte or the four-byte cell layout
 * chosen at construction. The setters collect blocks, cells and samples; bytes() then lays out a
 * 52-byte header, the song structure, the sample and block offset tables, the blocks and finally
 * the samples. Offsets are filled in as the positions become known. Optional overrides change
 * stored counts, lengths and offsets, so that they can contradict the data.
 */
#include "support/med_writer.h"

#include <algorithm>

namespace {
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v >> 16);
  Put16(out, v & 0xFFFF);
}
// Overwrites four bytes that must already exist. It takes an index, not a pointer, because out may
// reallocate as it grows.
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
}  // namespace

// mmd1 fixes the cell and block header layout for good; tag() later changes only the four letters
// at the start of the file.
MedWriter::MedWriter(bool mmd1) : mmd1_(mmd1), tag_(mmd1 ? "MMD1" : "MMD0") {}

MedWriter& MedWriter::tag(const std::string& fourBytes) {
  tag_ = fourBytes;
  return *this;
}
MedWriter& MedWriter::block(Block b) {
  blocks_.push_back(std::move(b));
  return *this;
}
// Encodes the cell at once; rawCell() takes the bytes as they are, for cells that CellBytes()
// wouldn't produce.
MedWriter& MedWriter::cell(int block, int line, int track, Cell c) {
  return rawCell(block, line, track, CellBytes(c));
}
// Adds default blocks up to the index. A block with its own dimensions must be added by block()
// first, since a later call appends after these.
MedWriter& MedWriter::rawCell(int block, int line, int track, std::vector<uint8_t> bytes) {
  while (static_cast<int>(blocks_.size()) <= block) blocks_.push_back({});
  blocks_[block].cells[{line, track}] = std::move(bytes);
  return *this;
}
MedWriter& MedWriter::sequence(const std::vector<uint8_t>& orders) {
  sequence_ = orders;
  return *this;
}
MedWriter& MedWriter::songLength(uint16_t n) {
  songLength_ = n;
  return *this;
}
MedWriter& MedWriter::blockCount(uint16_t n) {
  blockCount_ = n;
  return *this;
}
MedWriter& MedWriter::defaultTempo(uint16_t t) {
  defaultTempo_ = t;
  return *this;
}
MedWriter& MedWriter::secondaryTempo(uint8_t ticks) {
  secondaryTempo_ = ticks;
  return *this;
}
MedWriter& MedWriter::flags2(uint8_t bits) {
  flags2_ = bits;
  return *this;
}
MedWriter& MedWriter::flags(uint8_t bits) {
  flags_ = bits;
  return *this;
}
MedWriter& MedWriter::transpose(int8_t semitones) {
  transpose_ = semitones;
  return *this;
}
MedWriter& MedWriter::sample(Sample s) {
  samples_.push_back(std::move(s));
  return *this;
}
MedWriter& MedWriter::sampleCount(uint8_t n) {
  sampleCount_ = n;
  return *this;
}

std::vector<uint8_t> MedWriter::CellBytes(const Cell& c) const {
  if (mmd1_) return {c.note, c.instrument, c.effect, c.param};
  // Six bits of note leave room for two instrument bits, bit 5 in 0x40 and bit 4 in 0x80; the low
  // four go into the next byte above the effect, which must fit in four bits. Note 1, instrument
  // 0x15, effect 0x0C gives 0x81, 0x5C.
  auto b0 = static_cast<uint8_t>((c.note & 0x3F) | (c.instrument & 0x20 ? 0x40 : 0) |
                                 (c.instrument & 0x10 ? 0x80 : 0));
  return {b0, static_cast<uint8_t>((c.instrument & 0x0F) << 4 | c.effect), c.param};
}

std::vector<uint8_t> MedWriter::bytes() const {
  std::vector<Block> blocks = blocks_;
  if (blocks.empty()) blocks.push_back({});
  std::vector<uint8_t> out(tag_.begin(), tag_.end());
  out.resize(52, 0);
  const size_t songAt = out.size();
  // The song has a fixed 63 sample records of 8 bytes, so slots without a sample are filled with
  // defaults to keep the later fields in place.
  for (int i = 0; i < 63; ++i) {
    const Sample* s = i < static_cast<int>(samples_.size()) ? &samples_[i] : nullptr;
    Put16(out, s ? s->repeatStart : 0);
    Put16(out, s ? s->repeatLength : 0);
    out.insert(out.end(), {0, 0, static_cast<uint8_t>(s ? s->volume : 64),
                           static_cast<uint8_t>(s ? s->transpose : 0)});
  }
  Put16(out, blockCount_ ? *blockCount_ : static_cast<uint16_t>(blocks.size()));
  Put16(out, songLength_ ? *songLength_ : static_cast<uint16_t>(sequence_.size()));
  // The order table always takes 256 bytes: short sequences are padded with 0 and longer ones cut,
  // whatever length was stored above.
  for (int i = 0; i < 256; ++i)
    out.push_back(i < static_cast<int>(sequence_.size()) ? sequence_[i] : 0);
  Put16(out, defaultTempo_);
  out.insert(out.end(), {static_cast<uint8_t>(transpose_), flags_, flags2_, secondaryTempo_});
  out.insert(out.end(), 16, 64);  // track volumes
  out.push_back(64);              // master volume
  out.push_back(sampleCount_ ? *sampleCount_ : static_cast<uint8_t>(samples_.size()));

  // The song takes 788 bytes, so this table starts at 840. Both tables are reserved as zeros now
  // and filled in below.
  const size_t sampleTableAt = out.size();
  out.resize(out.size() + 4 * samples_.size(), 0);
  const size_t blockTableAt = out.size();
  out.resize(out.size() + 4 * blocks.size(), 0);
  for (size_t b = 0; b < blocks.size(); ++b) {
    const Block& blk = blocks[b];
    // An offset override changes only the table entry; the block's data is still written here.
    Set32(out, blockTableAt + 4 * b, blk.offset ? *blk.offset : static_cast<uint32_t>(out.size()));
    if (mmd1_) {
      Put16(out, static_cast<uint32_t>(blk.tracks));
      Put16(out, static_cast<uint32_t>(blk.lines - 1));
      Put32(out, 0);
    } else {
      out.push_back(static_cast<uint8_t>(blk.tracks));
      out.push_back(static_cast<uint8_t>(blk.lines - 1));
    }
    size_t cellBytes = mmd1_ ? 4 : 3;
    // storedLines shortens or extends the cell data while the header keeps announcing blk.lines.
    int lines = blk.storedLines >= 0 ? blk.storedLines : blk.lines;
    size_t first = out.size();
    out.resize(first + size_t(lines) * blk.tracks * cellBytes, 0);
    for (const auto& [where, bytes] : blk.cells) {
      // Cells past the stored lines have no room in out and are dropped.
      if (where.first >= lines) continue;
      size_t at = first + (size_t(where.first) * blk.tracks + where.second) * cellBytes;
      std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<long>(at));
    }
  }
  for (size_t i = 0; i < samples_.size(); ++i) {
    const Sample& s = samples_[i];
    Set32(out, sampleTableAt + 4 * i, s.offset ? *s.offset : static_cast<uint32_t>(out.size()));
    // Unlike a block, a sample with an overridden offset gets no data of its own.
    if (s.offset) continue;
    if (s.type == -2) {
      // A hybrid: a synth program of empty tables whose first waveform (at 278) is the sample.
      const size_t at = out.size();
      Put32(out, 0);
      Put16(out, 0xFFFE);
      out.resize(at + 278 + 4 * 64, 0);
      // The pointer counts from the start of the hybrid, not of the file: 278 + 4 * 64 = 534,
      // where the sample header below begins.
      Set32(out, at + 278, static_cast<uint32_t>(out.size() - at));
    }
    Put32(out, s.length ? *s.length : static_cast<uint32_t>(s.data.size()));
    // The waveform inside a hybrid is a plain sample, so its own type is 0; -2 is only the outer
    // type.
    Put16(out, static_cast<uint16_t>(s.type == -2 ? 0 : s.type));
    for (int8_t v : s.data) out.push_back(static_cast<uint8_t>(v));
  }
  // The header's offsets to the song, the block table and the sample table go into bytes that were
  // zero until now.
  Set32(out, 8, static_cast<uint32_t>(songAt));
  Set32(out, 16, static_cast<uint32_t>(blockTableAt));
  Set32(out, 24, static_cast<uint32_t>(sampleTableAt));
  return out;
}
