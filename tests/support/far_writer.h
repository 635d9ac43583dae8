// Builds Farandole Composer files for the loader tests.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class FarWriter {
 public:
  // A cell as stored: note (0 = none), instrument (0-based), volume (the column's 0..15 plus one, 0
  // = none), effect byte (high nibble effect, low nibble value).
  struct Cell {
    uint8_t note = 0, instrument = 0, volume = 0, effect = 0;
  };
  struct Pattern {
    uint8_t breakRow = 62;  // the pattern has breakRow + 2 rows
    uint8_t tempo = 4;
    int storedRows = -1;  // rows of cells stored; -1 = breakRow + 2
    std::optional<uint16_t> size =
        std::nullopt;  // the stored size field; default = what is written
    std::map<std::pair<int, int>, Cell> cells = {};  // (row, channel) -> cell
  };
  struct Sample {
    std::string name;
    std::vector<uint8_t> data;
    bool sixteenBit = false;
    bool loop = false;
    uint32_t loopStart = 0, loopEnd = 0;            // bytes
    std::optional<uint32_t> length = std::nullopt;  // the stored length; default data.size()
  };

  FarWriter& title(const std::string& t);
  FarWriter& version(uint8_t v);
  FarWriter& tempo(uint8_t t);
  FarWriter& pan(int channel, uint8_t p);
  FarWriter& message(const std::string& text);
  // Order entries (the rest are 0xFF) and the song length byte.
  FarWriter& orders(const std::vector<uint8_t>& list, uint8_t songLength);
  FarWriter& pattern(int index, Pattern p);
  FarWriter& cell(int pattern, int row, int channel, Cell c);
  FarWriter& sample(int slot, Sample s);
  // Cuts the file after this many bytes.
  FarWriter& truncate(size_t bytes);

  std::vector<uint8_t> bytes() const;

 private:
  std::string title_ = "test song";
  uint8_t version_ = 0x10;
  uint8_t tempo_ = 4;
  uint8_t pan_[16] = {};
  std::string message_;
  std::vector<uint8_t> orders_{0};
  uint8_t songLength_ = 1;
  std::map<int, Pattern> patterns_;
  std::map<int, Sample> samples_;
  size_t truncate_ = SIZE_MAX;
};
