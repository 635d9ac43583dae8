// Builds OctaMED MMD0 and MMD1 files for the loader tests.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class MedWriter {
 public:
  struct Cell {
    uint8_t note = 0, instrument = 0, effect = 0, param = 0;
  };
  struct Block {
    int tracks = 4;
    int lines = 64;
    std::map<std::pair<int, int>, std::vector<uint8_t>> cells =
        {};                                         // (line, track) -> stored bytes
    std::optional<uint32_t> offset = std::nullopt;  // the table entry; default where it is written
    int storedLines = -1;                           // lines of cells written; -1 = lines
  };
  struct Sample {
    std::vector<int8_t> data = {};
    uint16_t repeatStart = 0, repeatLength = 0;  // words
    int16_t type = 0;  // -2: written as a hybrid instrument holding the data as its waveform
    std::optional<uint32_t> length = std::nullopt;  // the stored length; default data.size()
    std::optional<uint32_t> offset = std::nullopt;  // the table entry; default where it is written
    uint8_t volume = 64;                            // in the song record
    int8_t transpose = 0;                           // in the song record
  };

  explicit MedWriter(bool mmd1 = false);
  MedWriter& tag(const std::string& fourBytes);
  MedWriter& block(Block b);
  MedWriter& cell(int block, int line, int track, Cell c);
  MedWriter& rawCell(int block, int line, int track, std::vector<uint8_t> bytes);
  MedWriter& sequence(const std::vector<uint8_t>& orders);
  MedWriter& songLength(uint16_t n);
  MedWriter& blockCount(uint16_t n);
  MedWriter& defaultTempo(uint16_t t);
  MedWriter& secondaryTempo(uint8_t ticks);
  MedWriter& flags2(uint8_t bits);
  MedWriter& flags(uint8_t bits);  // 0x10 volumes in hex, 0x20 slides skip a line's first tick
  MedWriter& transpose(int8_t semitones);  // bit 5 BPM mode, bits 0..4 lines per beat - 1
  MedWriter& sample(Sample s);
  MedWriter& sampleCount(uint8_t n);

  std::vector<uint8_t> bytes() const;

 private:
  std::vector<uint8_t> CellBytes(const Cell& c) const;
  bool mmd1_;
  std::string tag_;
  std::vector<Block> blocks_;
  std::vector<uint8_t> sequence_{0};
  std::optional<uint16_t> songLength_, blockCount_;
  uint16_t defaultTempo_ = 33;
  uint8_t secondaryTempo_ = 6;
  uint8_t flags2_ = 0;
  uint8_t flags_ = 0;
  int8_t transpose_ = 0;
  std::vector<Sample> samples_;
  std::optional<uint8_t> sampleCount_;
};
