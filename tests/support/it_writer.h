// Builds Impulse Tracker modules in memory for loader tests, and IT 2.14 / 2.15 compressed sample
// data:
//   ItWriter().channels(2).orders({0, 0xFF}).pattern(64).cell(0, 0, {.note = 60, .instrument = 1})
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

struct ItCellSpec {
  int note = -1;  // 0..119, 254 note cut, 255 note off; -1 = absent
  int instrument = -1;
  int volume = -1;
  int command = -1;  // 1 = A
  int parameter = 0;
};

struct ItSampleSpec {
  std::string name{};
  std::vector<uint8_t> data{};  // bytes as stored (compressed ones from It214Compress)
  uint32_t length = 0;          // frames; 0 = the raw data's frames
  uint8_t flags = 0x01;     // 0x01 data, 0x02 16-bit, 0x08 compressed, 0x10 loop, 0x40 ping-pong
  uint8_t convert = 0x01;   // 0x01 signed, 0x04 delta
  uint8_t defaultPan = 32;  // bit 7: use it
  uint8_t volume = 64, globalVolume = 64;
  uint32_t loopBegin = 0, loopEnd = 0;
  uint32_t middleC = 8363;
  uint8_t vibratoSpeed = 0, vibratoDepth = 0, vibratoRate = 0, vibratoType = 0;
  int64_t dataOffset = -1;  // -1 = where the writer puts the data
};

struct ItEnvelopeSpec {
  uint8_t flags = 0;                                  // 0x01 on, 0x02 loop, 0x04 sustain loop
  std::vector<std::pair<int8_t, uint16_t>> points{};  // (value, tick)
  int count = -1;                                     // -1 = points.size()
  uint8_t loopBegin = 0, loopEnd = 0, sustainBegin = 0, sustainEnd = 0;
};

struct ItInstrumentSpec {
  std::string name{};
  std::vector<uint16_t>
      keyboard{};  // 120 entries (low byte note, high byte sample); empty = n -> 1
  uint8_t newNoteAction = 0, dupCheckType = 0, dupCheckAction = 0;
  uint16_t fadeout = 0;
  uint8_t globalVolume = 128;
  uint8_t defaultPan = 0x80;                      // bit 7: do not use
  uint8_t filterCutoff = 0, filterResonance = 0;  // bit 7: set
  ItEnvelopeSpec volume{}, panning{}, pitch{};    // pitch flags 0x80: the filter envelope
  // Old layout (compatible version below 0x200) only:
  uint8_t dupNoteCheck = 0;
  std::vector<std::pair<uint8_t, uint8_t>>
      nodes{};  // (tick, value); the writer ends them with 0xFF
};

class ItWriter {
 public:
  ItWriter();
  ItWriter& title(const std::string& t) {
    title_ = t;
    return *this;
  }
  ItWriter& versions(uint16_t createdWith, uint16_t compatibleWith) {
    createdWith_ = createdWith;
    compatibleWith_ = compatibleWith;
    return *this;
  }
  ItWriter& flags(uint16_t f) {
    flags_ = f;
    return *this;
  }  // default 0x09: stereo, linear slides
  ItWriter& speed(uint8_t s) {
    speed_ = s;
    return *this;
  }
  ItWriter& tempo(uint8_t t) {
    tempo_ = t;
    return *this;
  }
  // Channels 0..n-1 enabled at centre panning, the rest disabled.
  ItWriter& channels(int n);
  ItWriter& channelPan(int c, uint8_t pan) {
    pans_[c] = pan;
    return *this;
  }
  ItWriter& channelVolume(int c, uint8_t volume) {
    volumes_[c] = volume;
    return *this;
  }
  ItWriter& orders(const std::vector<uint8_t>& list) {
    orders_ = list;
    return *this;
  }
  // Starts a pattern whose cells the writer packs with masks and value repeats.
  ItWriter& pattern(int rows);
  ItWriter& cell(int row, int channel, const ItCellSpec& fields);
  // A pattern with offset 0.
  ItWriter& emptyPattern();
  // A pattern whose packed bytes are given.
  ItWriter& rawPattern(int rows, const std::vector<uint8_t>& packed);
  ItWriter& sample(const ItSampleSpec& fields) {
    samples_.push_back(fields);
    return *this;
  }
  ItWriter& instrument(const ItInstrumentSpec& fields) {
    instruments_.push_back(fields);
    return *this;
  }
  // An embedded MIDI configuration (special flag 0x08) holding these SFx (0..15) and Zxx
  // (0x80..0xFF) macro texts, the others empty; with history, an edit history of `entries`
  // entries before it (special flag 0x02).
  ItWriter& macro(int index, const std::string& text) {
    macros_.emplace_back(index, text);
    return *this;
  }
  ItWriter& editHistory(int entries) {
    history_ = entries;
    return *this;
  }

  std::vector<uint8_t> bytes() const;

 private:
  struct Cell {
    int row, channel;
    ItCellSpec fields;
  };
  struct Pattern {
    int rows = 64;
    bool atZero = false;
    bool raw = false;
    std::vector<uint8_t> packed{};
    std::vector<Cell> cells{};
  };
  std::vector<uint8_t> Pack(const Pattern& p) const;

  std::string title_;
  uint16_t createdWith_ = 0x0214, compatibleWith_ = 0x0214;
  uint16_t flags_ = 0x09;
  uint8_t speed_ = 6, tempo_ = 125;
  std::array<uint8_t, 64> pans_{}, volumes_{};
  std::vector<uint8_t> orders_{0, 0xFF};
  std::vector<Pattern> patterns_;
  std::vector<ItSampleSpec> samples_;
  std::vector<ItInstrumentSpec> instruments_;
  std::vector<std::pair<int, std::string>> macros_;
  int history_ = -1;
};

// Encodes frames (signed 8- or 16-bit values) in the IT 2.14 scheme: blocks of 0x8000 (8-bit) or
// 0x4000 (16-bit) frames, each a 16-bit byte count and an LSB-first bit stream of differences in
// the narrowest width that holds each one. With it215 the stream holds the differences of the
// differences (the decoder and the mixer each sum once), restarting with every block.
std::vector<uint8_t> It214Compress(std::span<const int16_t> frames, bool sixteenBit,
                                   bool it215 = false);

// Hand-made IT 2.14 streams: values of given widths, least significant bit first, framed as blocks.
class It214Bits {
 public:
  It214Bits& put(uint32_t value, int width);
  // Closes the current block (its byte count goes in front of it).
  It214Bits& endBlock();
  std::vector<uint8_t> bytes() const { return out_; }

 private:
  std::vector<uint8_t> out_;
  std::vector<uint8_t> block_;
  int bit_ = 0;
};
