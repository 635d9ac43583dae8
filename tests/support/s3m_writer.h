// Builds ScreamTracker 3 modules in memory for loader tests:
//   S3mWriter().channels(4).orders({0}).pattern(0).cell(0, 0, {.note = 0x40, .instrument = 1})
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct S3mCellSpec {
  int note = -1;        // raw note byte (octave << 4 | semitone, 0xFE note cut); -1 = absent
  int instrument = -1;  // written together with the note (0 when only one of them is given)
  int volume = -1;
  int command = -1;  // 1 = A
  int info = 0;
};

struct S3mInstrumentSpec {
  std::string name{};
  std::vector<uint8_t> data{};  // sample bytes as stored
  uint32_t length = 0;          // frames; 0 = data size (halved for 16-bit)
  uint32_t loopBegin = 0, loopEnd = 0;
  uint8_t volume = 64;
  uint8_t flags = 0;  // bit 0 loop, bit 2 16-bit
  uint8_t pack = 0;   // 4: data is 4-bit ADPCM (give length)
  uint32_t middleC = 8363;
  std::string tag = "SCRS";
};

class S3mWriter {
 public:
  S3mWriter();
  S3mWriter& title(const std::string& t) {
    title_ = t;
    return *this;
  }
  S3mWriter& version(uint16_t v) {
    version_ = v;
    return *this;
  }
  S3mWriter& speed(uint8_t s) {
    speed_ = s;
    return *this;
  }
  S3mWriter& tempo(uint8_t t) {
    tempo_ = t;
    return *this;
  }
  S3mWriter& signedSamples(bool s) {
    sampleFormat_ = s ? 1 : 2;
    return *this;
  }
  // Channels 0..n-1 enabled, alternating left (0..7) and right (8..15) settings; the rest disabled.
  S3mWriter& channels(int n);
  // All 32 channel settings as given (0xFF disabled).
  S3mWriter& channelSettings(const std::vector<uint8_t>& settings);
  S3mWriter& orders(const std::vector<uint8_t>& list) {
    orders_ = list;
    return *this;
  }
  S3mWriter& panTable(const std::array<uint8_t, 32>& table);
  S3mWriter& instrument(const S3mInstrumentSpec& fields) {
    instruments_.push_back(fields);
    return *this;
  }
  // Starts pattern p (patterns up to p are created empty); cells go to the current pattern.
  S3mWriter& pattern(int p);
  // An empty pattern: packed length 0.
  S3mWriter& emptyPattern(int p);
  S3mWriter& cell(int row, int channel, const S3mCellSpec& fields);
  // Declares more patterns than the file holds (their pointers are 0).
  S3mWriter& extraPatternPointers(int n) {
    extraPointers_ = n;
    return *this;
  }

  std::vector<uint8_t> bytes() const;

 private:
  struct Cell {
    int row, channel;
    S3mCellSpec fields;
  };
  struct Pattern {
    bool empty = false;
    std::vector<Cell> cells{};
  };
  std::string title_;
  uint16_t version_ = 0x1320;
  uint8_t speed_ = 6, tempo_ = 125;
  uint16_t sampleFormat_ = 2;
  std::array<uint8_t, 32> settings_{};
  bool hasPanTable_ = false;
  std::array<uint8_t, 32> panTable_{};
  std::vector<uint8_t> orders_{0};
  std::vector<S3mInstrumentSpec> instruments_;
  std::vector<Pattern> patterns_;
  int extraPointers_ = 0;
  size_t current_ = 0;
};
