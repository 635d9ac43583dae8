/*
 * Collects the parts of a MOD file through chained setters and turns them into bytes in one go.
 * The setters mostly just store values; cells go to the current pattern, which is created on
 * demand. bytes() then writes title, sample headers, order table, tag, patterns and sample data in
 * that order, and save() puts the same bytes on disk. Call order matters: channels() and
 * fifteenSamples() blank the cells written so far and replace the tag, and orders() replaces the
 * whole order table and the song length.
 */
#include "support/mod_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "support/adpcm_writer.h"

namespace {

// One row per octave, so the index is note - 24: note 48 is entry 24, period 428.
constexpr uint16_t kPeriods[60] = {
    1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 906,  //
    856,  808,  762,  720,  678,  640,  604,  570,  538,  508,  480, 453,  //
    428,  404,  381,  360,  339,  320,  302,  285,  269,  254,  240, 226,  //
    214,  202,  190,  180,  170,  160,  151,  143,  135,  127,  120, 113,  //
    107,  101,  95,   90,   85,   80,   75,   71,   67,   63,   60,  56};

void PutBE16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// Writes exactly width bytes: longer text is cut, shorter text is padded with zeros, which keeps
// the fields after it at their fixed offsets.
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? uint8_t(text[i]) : 0);
}

}  // namespace

// Notes outside 24..83 give 0, which a cell stores as no note.
uint16_t ModPeriod(int note) {
  return (note >= 24 && note < 84) ? kPeriods[note - 24] : 0;
}

ModCell Note(int note, int instrument) {
  return ModCell{static_cast<uint8_t>(instrument), ModPeriod(note), 0, 0};
}

ModCell Period(uint16_t period, int instrument) {
  return ModCell{static_cast<uint8_t>(instrument), period, 0, 0};
}

ModCell Fx(uint8_t effect, uint8_t param) {
  return ModCell{0, 0, effect, param};
}

// Effect and parameter travel as a pair, so effect 0 with a non-zero parameter still replaces a's
// effect. Zero fields in b leave a's alone, so a sum can't clear anything.
ModCell operator+(ModCell a, const ModCell& b) {
  if (b.instrument) a.instrument = b.instrument;
  if (b.period) a.period = b.period;
  if (b.effect || b.param) {
    a.effect = b.effect;
    a.param = b.param;
  }
  return a;
}

// Pattern 0 exists from the start, so channels() has it to resize.
ModWriter::ModWriter() {
  Pattern(0);
}

ModWriter& ModWriter::channels(int n) {
  channels_ = n;
  if (n == 4)
    tag_ = "M.K.";
  else if (n < 10)
    tag_ = std::to_string(n) + "CHN";
  else
    tag_ = std::to_string(n) + "CH";
  // Cells are laid out by channel count, so the old ones can't be kept: every existing pattern is
  // replaced by 64 x n empty cells.
  for (auto& p : patterns_) p.cells.assign(size_t{64} * n, ModCell{});
  return *this;
}

ModWriter& ModWriter::tag(const std::string& fourChars) {
  tag_ = fourChars;
  return *this;
}

ModWriter& ModWriter::fifteenSamples() {
  fifteen_ = true;
  restart_ = 0x78;
  return channels(4);
}

ModWriter& ModWriter::title(const std::string& text) {
  title_ = text;
  return *this;
}

ModWriter& ModWriter::sample(int number, const ModSampleSpec& fields) {
  samples_[number - 1] = fields;
  return *this;
}

ModWriter& ModWriter::orders(const std::vector<uint8_t>& list) {
  // Clears entries set earlier with orderAt(), so those calls belong after this one.
  std::fill(std::begin(orders_), std::end(orders_), 0);
  for (size_t i = 0; i < list.size() && i < 128; ++i) orders_[i] = list[i];
  songLength_ = static_cast<uint8_t>(list.size());
  return *this;
}

ModWriter& ModWriter::orderAt(int index, uint8_t p) {
  orders_[index] = p;
  return *this;
}

ModWriter& ModWriter::songLength(uint8_t length) {
  songLength_ = length;
  return *this;
}

ModWriter& ModWriter::restartByte(uint8_t value) {
  restart_ = value;
  return *this;
}

ModWriter& ModWriter::pattern(int p) {
  current_ = p;
  Pattern(p);
  return *this;
}

ModWriter::PatternCells& ModWriter::Pattern(int p) {
  // Creates all missing patterns up to p, empty and at the current channel count. The returned
  // reference lasts only until the list grows again.
  while (static_cast<int>(patterns_.size()) <= p)
    patterns_.push_back({std::vector<ModCell>(size_t{64} * channels_)});
  return patterns_[p];
}

ModWriter& ModWriter::row(int r, const std::vector<ModCell>& cells) {
  for (size_t c = 0; c < cells.size(); ++c) cell(r, static_cast<int>(c), cells[c]);
  return *this;
}

ModWriter& ModWriter::cell(int r, int channel, const ModCell& c) {
  // Cells are stored row by row: with 4 channels, row 2 channel 1 is index 9.
  Pattern(current_).cells[size_t(r) * channels_ + channel] = c;
  return *this;
}

ModWriter& ModWriter::truncate(size_t bytes) {
  truncate_ = bytes;
  return *this;
}

std::vector<uint8_t> ModWriter::bytes() const {
  const int n = fifteen_ ? 15 : 31;
  std::vector<uint8_t> out;
  PutText(out, title_, 20);
  for (int i = 0; i < n; ++i) {
    const ModSampleSpec& s = samples_[i];
    PutText(out, s.name, 22);
    // Lengths are stored in 16-bit words: 64 bytes are written as 32.
    PutBE16(out, s.length / 2);
    out.push_back(s.finetune);
    out.push_back(s.volume);
    PutBE16(out, fifteen_ ? s.loopStart : s.loopStart / 2);
    PutBE16(out, s.loopLength / 2);
  }
  out.push_back(songLength_);
  out.push_back(restart_);
  out.insert(out.end(), std::begin(orders_), std::end(orders_));
  if (!fifteen_) PutText(out, tag_, 4);

  // Entries beyond the song length count too. A pattern that was filled but lies above the largest
  // order byte is not written, and one that was never created is written as empty cells.
  int count = 1 + *std::max_element(std::begin(orders_), std::end(orders_));
  for (int p = 0; p < count; ++p) {
    for (int r = 0; r < 64; ++r) {
      for (int c = 0; c < channels_; ++c) {
        ModCell cell;
        if (p < static_cast<int>(patterns_.size()))
          cell = patterns_[p].cells[size_t(r) * channels_ + c];
        // The instrument number is split over two bytes around the 12-bit period. Instrument 0x12,
        // period 428 (0x1AC), effect 0xC, parameter 0x40 becomes 11 AC 2C 40.
        out.push_back(static_cast<uint8_t>((cell.instrument & 0xF0) | ((cell.period >> 8) & 0x0F)));
        out.push_back(static_cast<uint8_t>(cell.period));
        out.push_back(static_cast<uint8_t>((cell.instrument & 0x0F) << 4 | (cell.effect & 0x0F)));
        out.push_back(cell.param);
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    const ModSampleSpec& s = samples_[i];
    std::vector<int8_t> frames(s.length);
    // Frames beyond the given data get the default wave: eight at -64, eight at 64, and so on.
    for (uint32_t k = 0; k < s.length; ++k)
      frames[k] = k < s.data.size() ? s.data[k] : static_cast<int8_t>((k / 8) % 2 ? 64 : -64);
    // Only the data changes form; the sample header still holds the unpacked length.
    if (s.adpcm) {
      PutText(out, "ADPCM", 5);
      std::vector<uint8_t> packed = PackAdpcm(frames);
      out.insert(out.end(), packed.begin(), packed.end());
      continue;
    }
    for (int8_t v : frames) out.push_back(static_cast<uint8_t>(v));
  }
  // Capped at the file size, so cutting more than there is leaves an empty file rather than
  // wrapping the unsigned size.
  out.resize(out.size() - std::min(truncate_, out.size()));
  return out;
}

std::string ModWriter::save(const std::string& path) const {
  std::vector<uint8_t> data = bytes();
  // The stream is a temporary, closed at the end of this statement, so the file can be read as
  // soon as the path is returned.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return path;
}
