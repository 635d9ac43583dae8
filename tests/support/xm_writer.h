// Builds FastTracker 2 modules in memory for loader tests:
//   XmWriter().channels(2).orders({0}).pattern(64).cell(0, 0, {.note = 49, .instrument = 1})
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct XmCellSpec {
  int note = 0;  // 1..96, 97 key off
  int instrument = 0;
  int volume = 0;
  int effect = 0;
  int parameter = 0;
};

struct XmEnvelopeSpec {
  std::vector<std::pair<uint16_t, uint16_t>> points{};  // (tick, value 0..64), at most 12 written
  int count = -1;                                       // declared point count; -1 = points.size()
  uint8_t sustain = 0, loopStart = 0, loopEnd = 0;
  uint8_t type = 0;  // bit 0 on, bit 1 sustain, bit 2 loop
};

struct XmSampleSpec {
  std::vector<uint8_t> data{};             // bytes as stored (delta-coded)
  int length = -1;                         // declared length in bytes; -1 = data.size()
  uint8_t reserved = 0;                    // 0xAD: data is 4-bit ADPCM
  uint32_t loopStart = 0, loopLength = 0;  // bytes
  uint8_t volume = 64;
  int8_t finetune = 0;
  uint8_t type = 0;  // bits 0-1 loop, bit 4 16-bit
  uint8_t panning = 128;
  int8_t relativeNote = 0;
  std::string name{};
};

struct XmInstrumentSpec {
  std::string name{};
  std::vector<XmSampleSpec> samples{};
  std::array<uint8_t, 96> map{};  // sample of the instrument per note
  XmEnvelopeSpec volume{}, panning{};
  uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
  uint16_t fadeout = 0;
  int size = -1;         // header size; -1 = 263 (29 without samples)
  int sampleCount = -1;  // declared sample count; -1 = samples.size()
};

class XmWriter {
 public:
  XmWriter& title(const std::string& t) {
    title_ = t;
    return *this;
  }
  // Versions before 0x0104 store instruments and sample headers first, then the patterns, then
  // all sample data; before 0x0103 the pattern header is 8 bytes (row count - 1 in one byte).
  XmWriter& version(uint16_t v) {
    version_ = v;
    return *this;
  }
  XmWriter& trackerName(const std::string& t) {
    trackerName_ = t;
    return *this;
  }
  XmWriter& channels(int n) {
    channels_ = n;
    return *this;
  }
  XmWriter& orders(const std::vector<uint8_t>& list) {
    orders_ = list;
    return *this;
  }
  // Song length as declared (default: the order list's size).
  XmWriter& songLength(int n) {
    songLength_ = n;
    return *this;
  }
  XmWriter& restart(uint16_t order) {
    restart_ = order;
    return *this;
  }
  XmWriter& linear(bool on) {
    linear_ = on;
    return *this;
  }
  XmWriter& speed(uint16_t s) {
    speed_ = s;
    return *this;
  }
  XmWriter& bpm(uint16_t b) {
    bpm_ = b;
    return *this;
  }
  // Header size from offset 60; the order table is written for headerSize - 20 bytes (default 276).
  XmWriter& headerSize(uint32_t size) {
    headerSize_ = size;
    return *this;
  }
  // Starts a pattern of the given rows; cells go to it.
  XmWriter& pattern(int rows);
  // A pattern with packed size 0 (no cells stored).
  XmWriter& emptyPattern(int rows);
  XmWriter& cell(int row, int channel, const XmCellSpec& fields);
  // Cells of the current pattern are stored with all five bytes (no packing flags).
  XmWriter& unpacked() {
    patterns_.back().unpacked = true;
    return *this;
  }
  XmWriter& instrument(const XmInstrumentSpec& fields) {
    instruments_.push_back(fields);
    return *this;
  }
  // Declares more instruments than the file holds.
  XmWriter& extraInstruments(int n) {
    extraInstruments_ = n;
    return *this;
  }

  std::vector<uint8_t> bytes() const;

 private:
  void PutPatterns(std::vector<uint8_t>& out) const;
  // Instrument headers with their sample headers; with data, each followed by its samples' data.
  void PutInstruments(std::vector<uint8_t>& out, bool data) const;
  struct Cell {
    int row, channel;
    XmCellSpec fields;
  };
  struct Pattern {
    int rows;
    bool empty = false;
    bool unpacked = false;
    std::vector<Cell> cells{};
  };
  std::string title_;
  uint16_t version_ = 0x0104;
  std::string trackerName_ = "QX test writer";
  int channels_ = 1;
  std::vector<uint8_t> orders_{0};
  int songLength_ = -1;
  uint16_t restart_ = 0;
  bool linear_ = true;
  uint16_t speed_ = 6, bpm_ = 125;
  uint32_t headerSize_ = 276;
  std::vector<Pattern> patterns_;
  std::vector<XmInstrumentSpec> instruments_;
  int extraInstruments_ = 0;
};
