// Builds 669 files ("if" and "JN") for tests: header with its order, tempo and break tables, sample
// headers, 8-channel patterns and the sample data, in file order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Sample669 {
  std::string name{};
  int32_t loopStart = 0, loopEnd = 0xFFFFF;  // the format's "no loop"
  std::vector<uint8_t> data{};               // its size is the stored length unless length is given
  std::optional<int32_t> length{};
};

class Unis669Writer {
 public:
  struct Cell {
    uint8_t b0 = 0xFF, b1 = 0, b2 = 0xFF;  // an empty cell
  };
  using Pattern = std::array<Cell, 64 * 8>;  // row by row

  Unis669Writer& magic(const char* m) {
    magic_ = m;
    return *this;
  }
  Unis669Writer& message(std::string m) {
    message_ = std::move(m);
    return *this;
  }
  Unis669Writer& sample(Sample669 s) {
    samples_.push_back(std::move(s));
    return *this;
  }
  // Order list; the rest of the 128 entries are 0xFF.
  Unis669Writer& orders(std::vector<uint8_t> o) {
    orders_ = std::move(o);
    return *this;
  }
  Unis669Writer& patterns(int count) {
    patterns_.resize(count);
    return *this;
  }
  Unis669Writer& tempo(int pattern, uint8_t t) {
    tempo_.at(pattern) = t;
    return *this;
  }
  Unis669Writer& breakRow(int pattern, uint8_t r) {
    break_.at(pattern) = r;
    return *this;
  }
  // Raw cell bytes; patterns up to `pattern` are added empty.
  Unis669Writer& cell(int pattern, int row, int channel, Cell c);
  // A note (0..61) with instrument (0-based) and volume (0..15), command byte as given.
  Unis669Writer& note(int pattern, int row, int channel, uint8_t note, uint8_t instrument,
                      uint8_t volume, uint8_t command = 0xFF);
  Unis669Writer& patternCountField(uint8_t v) {
    patternCount_ = v;
    return *this;
  }

  std::vector<uint8_t> Bytes() const;

 private:
  const char* magic_ = "if";
  std::string message_ = "test song";
  std::vector<Sample669> samples_;
  std::vector<uint8_t> orders_ = {0};
  std::array<uint8_t, 128> tempo_ = [] {
    std::array<uint8_t, 128> t;
    t.fill(4);
    return t;
  }();
  std::array<uint8_t, 128> break_ = [] {
    std::array<uint8_t, 128> b;
    b.fill(63);
    return b;
  }();
  std::vector<Pattern> patterns_ = std::vector<Pattern>(1);
  std::optional<uint8_t> patternCount_;
};
