// Builds ScreamTracker 2 (.stm) files for tests: header, 31 instrument headers, the order list,
// 4-channel patterns and the sample data on 16-byte boundaries, in file order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct StmCell {
  uint8_t note = 0xFF;     // octave << 4 | semitone; 0xFB..0xFF special
  uint8_t instrument = 0;  // 1-based, 0 none
  uint8_t volume = 65;     // 0..64, 65 none
  uint8_t effect = 0;      // 1 = A
  uint8_t param = 0;
};

struct StmInstrument {
  std::string name{};
  uint16_t loopStart = 0, loopEnd = 0xFFFF;  // 0xFFFF: no loop
  uint8_t volume = 64;
  uint16_t c4Speed = 8363;
  std::vector<uint8_t> data{};  // its size is the stored length unless length is given
  int length = -1;
  int paragraph = -1;  // data at paragraph x 16 (its field says so); -1: field 0, data in order
};

class StmWriter {
 public:
  using Pattern = std::array<std::array<uint8_t, 4>, 64 * 4>;  // row by row, 4 bytes a cell

  StmWriter& title(std::string t) {
    title_ = std::move(t);
    return *this;
  }
  StmWriter& trackerText(std::string t) {
    tracker_ = std::move(t);
    return *this;
  }
  StmWriter& fileType(uint8_t t) {
    fileType_ = t;
    return *this;
  }
  StmWriter& version(uint8_t major, uint8_t minor) {
    major_ = major;
    minor_ = minor;
    return *this;
  }
  StmWriter& tempo(uint8_t t) {
    tempo_ = t;
    return *this;
  }
  // Instrument i (0-based); the others are empty.
  StmWriter& instrument(int i, StmInstrument s) {
    instruments_.at(i) = std::move(s);
    return *this;
  }
  // Order list; the rest of the 128 entries are 99.
  StmWriter& orders(std::vector<uint8_t> o) {
    orders_ = std::move(o);
    return *this;
  }
  StmWriter& patterns(int count);
  StmWriter& cell(int pattern, int row, int channel, StmCell c);
  StmWriter& raw(int pattern, int row, int channel, std::array<uint8_t, 4> bytes);
  StmWriter& patternCountField(uint8_t v) {
    patternCount_ = v;
    return *this;
  }

  std::vector<uint8_t> Bytes() const;

 private:
  std::string title_ = "test", tracker_ = "!Scream!";
  uint8_t fileType_ = 2, major_ = 2, minor_ = 21, tempo_ = 0x60;
  std::array<StmInstrument, 31> instruments_ = [] {
    std::array<StmInstrument, 31> a;
    for (auto& s : a) s.volume = 0;
    return a;
  }();
  std::vector<uint8_t> orders_ = {0};
  std::vector<Pattern> patterns_;
  int patternCount_ = -1;
};
