// Builds UltraTracker (.ult) files for tests: header, message, sample headers, order list, channel
// and pattern counts, pan positions, packed tracks (channel by channel) and the sample data.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct UltSample {
  std::string name{};
  uint32_t loopStart = 0, loopEnd = 0;
  uint32_t sizeStart = 0;  // sizeEnd = sizeStart + data size unless sizeEnd is given
  int64_t sizeEnd = -1;
  uint8_t volume = 255, flags = 0;  // flags 0x04 16-bit, 0x08 loop
  uint16_t c4Speed = 8363;          // version 4 only
  std::vector<uint8_t> data{};
};

class UltWriter {
 public:
  // One packed cell: note, instrument (1-based), effect nibbles, second then first parameter.
  static std::vector<uint8_t> Cell(uint8_t note, uint8_t instrument = 0, uint8_t effects = 0,
                                   uint8_t param2 = 0, uint8_t param1 = 0);
  // The same cell standing for `count` rows (0xFC form).
  static std::vector<uint8_t> Repeat(uint8_t count, uint8_t note, uint8_t instrument = 0,
                                     uint8_t effects = 0, uint8_t param2 = 0, uint8_t param1 = 0);

  UltWriter& version(char v) {
    version_ = v;
    return *this;
  }
  UltWriter& title(std::string t) {
    title_ = std::move(t);
    return *this;
  }
  UltWriter& message(std::vector<std::string> lines) {
    message_ = std::move(lines);
    return *this;
  }
  UltWriter& sample(UltSample s) {
    samples_.push_back(std::move(s));
    return *this;
  }
  // Order list; the rest of the 256 entries are 0xFF.
  UltWriter& orders(std::vector<uint8_t> o) {
    orders_ = std::move(o);
    return *this;
  }
  UltWriter& channels(int n) {
    channels_ = n;
    return *this;
  }
  UltWriter& patterns(int n) {
    patterns_ = n;
    return *this;
  }
  UltWriter& pan(int channel, uint8_t v) {
    pan_[channel] = v;
    return *this;
  }
  // The packed bytes of one track; tracks not given are 64 empty rows in one repeat cell.
  UltWriter& track(int channel, int pattern, std::vector<uint8_t> packed) {
    tracks_[{channel, pattern}] = std::move(packed);
    return *this;
  }

  std::vector<uint8_t> Bytes() const;

 private:
  char version_ = '4';
  std::string title_ = "test";
  std::vector<std::string> message_;
  std::vector<UltSample> samples_;
  std::vector<uint8_t> orders_ = {0};
  int channels_ = 1, patterns_ = 1;
  std::map<int, uint8_t> pan_;
  std::map<std::pair<int, int>, std::vector<uint8_t>> tracks_;
};
