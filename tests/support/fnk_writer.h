// Builds Funk tracker files for the loader tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class FnkWriter {
 public:
  // A cell as stored: note (0..63, 60 and up = none), instrument (0..63), command, parameter.
  struct Cell {
    uint8_t note = 63, instrument = 63, command = 0xF, param = 0xFF;
  };
  struct Sample {
    std::string name;
    std::vector<uint8_t> data;
    uint32_t loopStart = 0xFFFFFFFF;  // no loop
    uint8_t volume = 255;
    uint32_t length = 0xFFFFFFFF;  // the stored length; all ones = data.size()
  };

  // The two header bytes of the channel count, as text ("08").
  FnkWriter& channelDigits(const std::string& digits);
  // The order list; entries beyond it are 0xFF unless fullOrders() is set.
  // The format bytes ("Fk"; "F2" for the later version) and information byte 3 (its tempo).
  FnkWriter& format(const std::string& two, uint8_t info3) {
    format_ = {static_cast<uint8_t>(two.at(0)), static_cast<uint8_t>(two.at(1))};
    info3_ = info3;
    return *this;
  }
  FnkWriter& orders(const std::vector<uint8_t>& list);
  FnkWriter& fullOrders(uint8_t fill);
  FnkWriter& sample(int index, Sample s);
  // Stores `count` patterns (default: as many as the order list needs).
  FnkWriter& patterns(int count);
  // The break list entry (last row) of a pattern; 63 unless set.
  FnkWriter& lastRow(int pattern, uint8_t row);
  FnkWriter& cell(int pattern, int row, int channel, Cell c);
  FnkWriter& rawCell(int pattern, int row, int channel, uint8_t b0, uint8_t b1, uint8_t b2);

  std::vector<uint8_t> bytes() const;

  static Cell Note(uint8_t note, uint8_t instrument) { return {note, instrument, 0xF, 0xFF}; }

 private:
  int channels() const;
  int storedPatterns() const;
  std::array<uint8_t, 2> digits_{'0', '4'};
  std::array<uint8_t, 2> format_{'F', 'k'};
  uint8_t info3_ = 0;
  std::vector<uint8_t> orders_{0};
  int fill_ = -1;
  int patterns_ = -1;
  std::array<Sample, 64> samples_{};
  std::array<uint8_t, 128> breaks_ = [] {
    std::array<uint8_t, 128> b{};
    b.fill(63);
    return b;
  }();
  struct Placed {
    int pattern, row, channel;
    uint8_t b[3];
  };
  std::vector<Placed> cells_;
};
