// Builds DigiTrakker files for the loader tests, and packs sample data the way DigiTrakker does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using MdlBytes = std::vector<uint8_t>;

// DigiTrakker's bit packing: 8-bit values as stored (the differences), or 16-bit frames.
MdlBytes MdlPack8(const std::vector<uint8_t>& values);
MdlBytes MdlPack16(const std::vector<uint16_t>& frames);

class MdlWriter {
 public:
  struct Cell {
    uint8_t note = 0, instrument = 0, volume = 0, effects = 0, param1 = 0, param2 = 0;
  };
  // Packed-row commands of a track.
  static MdlBytes Skip(int rows);         // 1..64 empty rows
  static MdlBytes Repeat(int times);      // the previous row, 1..64 times
  static MdlBytes Copy(int row);          // row 0..63 copied here
  static MdlBytes NewRow(const Cell& c);  // the cell's non-zero fields

  struct Pattern {
    int channels = 4;
    int lastRow = 63;
    std::vector<uint16_t> tracks = {};  // per channel; missing ones are 0
  };
  struct Range {
    uint8_t sample, lastNote;
  };
  struct Instrument {
    uint8_t number;
    std::string name = "";
    std::vector<Range> ranges = {};
  };
  struct Sample {
    uint8_t number;
    MdlBytes data = {};  // as stored in the sample block (packed: without the size)
    uint8_t flags = 0;   // bit 0 16-bit, bit 1 ping-pong, bits 2..3 packing
    std::optional<uint32_t> length = std::nullopt;  // bytes; default data.size()
    uint32_t loopStart = 0, loopLength = 0;         // bytes
    std::string name = "";
    uint32_t c4Speed = 8363;
    std::optional<uint32_t> packedSize = std::nullopt;  // the stored size; default data.size()
  };

  MdlWriter& version(uint8_t v);
  MdlWriter& title(const std::string& t);
  MdlWriter& speedTempo(uint8_t speed, uint8_t tempo);
  // Channels 0..n-1 on at panning `pan` (0..127), the others off.
  MdlWriter& channels(int n, uint8_t pan = 64);
  MdlWriter& channelSetting(int channel, uint8_t setting);
  MdlWriter& orders(const std::vector<uint8_t>& list);
  MdlWriter& orderCount(uint16_t n);
  MdlWriter& restart(uint16_t order);
  // Tracks are numbered from 1 in the order they are added.
  MdlWriter& track(const MdlBytes& packedRows);
  MdlWriter& trackCount(uint16_t n);
  MdlWriter& pattern(Pattern p);
  MdlWriter& instrument(Instrument i);
  MdlWriter& sample(Sample s);
  // Blocks written, in this order (default IN PA TR II IS SA); unknown ids are written empty.
  MdlWriter& blocks(const std::vector<std::string>& ids);
  MdlWriter& truncate(size_t bytes);

  MdlBytes bytes() const;

 private:
  MdlBytes Block(const std::string& id) const;
  uint8_t version_ = 0x11;
  std::string title_ = "mdl test";
  uint8_t speed_ = 6, tempo_ = 125;
  uint8_t settings_[32];
  std::vector<uint8_t> orders_{0};
  std::optional<uint16_t> orderCount_, trackCount_;
  uint16_t restart_ = 0;
  std::vector<MdlBytes> tracks_;
  std::vector<Pattern> patterns_;
  std::vector<Instrument> instruments_;
  std::vector<Sample> samples_;
  std::vector<std::string> blocks_{"IN", "PA", "TR", "II", "IS", "SA"};
  size_t truncate_ = SIZE_MAX;

 public:
  MdlWriter() { channels(4); }
};
