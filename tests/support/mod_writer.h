// A small MOD writer for test fixtures:
//   ModWriter().channels(4).sample(1, ModSampleSpec().Length(64)).row(0, {Note(48, 1), {}, Fx(0xF,
//   3)}).bytes()
// Rows are written into the current pattern (pattern(p) selects it). The order list defaults to the
// single entry 0; the file holds 1 + the largest of all 128 order bytes patterns, as readers
// expect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ModCell {
  uint8_t instrument = 0;  // 1-based, 0 = none
  uint16_t period = 0;     // 0 = none
  uint8_t effect = 0;      // 0..15
  uint8_t param = 0;
};

// The Amiga period of note 24..83 (the loader's note numbering: 48 = middle C).
uint16_t ModPeriod(int note);
ModCell Note(int note, int instrument = 0);
ModCell Period(uint16_t period, int instrument = 0);
ModCell Fx(uint8_t effect, uint8_t param);
// Combines two cells; fields set in b win.
ModCell operator+(ModCell a, const ModCell& b);

// One sample header and its data: ModSampleSpec().Length(64).Loop(8, 16).Volume(40)
struct ModSampleSpec {
  std::string name;
  uint32_t length = 0;   // bytes (even)
  uint8_t finetune = 0;  // the stored byte
  uint8_t volume = 64;
  uint32_t loopStart = 0;    // bytes
  uint32_t loopLength = 0;   // bytes; 0 or 2 = no loop
  std::vector<int8_t> data;  // defaults to a square wave of `length` bytes
  bool adpcm = false;        // stored as "ADPCM" and the data packed (adpcm_writer.h)

  ModSampleSpec& Name(std::string n) {
    name = std::move(n);
    return *this;
  }
  ModSampleSpec& Length(uint32_t bytes) {
    length = bytes;
    return *this;
  }
  ModSampleSpec& Finetune(uint8_t f) {
    finetune = f;
    return *this;
  }
  ModSampleSpec& Volume(uint8_t v) {
    volume = v;
    return *this;
  }
  ModSampleSpec& Loop(uint32_t start, uint32_t len) {
    loopStart = start;
    loopLength = len;
    return *this;
  }
  ModSampleSpec& Adpcm() {
    adpcm = true;
    return *this;
  }
  ModSampleSpec& Data(std::vector<int8_t> d) {
    length = static_cast<uint32_t>(d.size());
    data = std::move(d);
    return *this;
  }
};

class ModWriter {
 public:
  ModWriter();

  // Channel count and the matching tag: 4 "M.K.", 8 "8CHN", n "nCHN" / "nnCH".
  ModWriter& channels(int n);
  // An explicit tag; the channel count stays as set.
  ModWriter& tag(const std::string& fourChars);
  // The tagless 15-sample layout (4 channels, restart byte 0x78); loop starts are stored in bytes.
  ModWriter& fifteenSamples();
  ModWriter& title(const std::string& text);
  ModWriter& sample(int number, const ModSampleSpec& fields);  // number 1..31
  // Song length = orders.size(); the rest of the 128-byte table is 0 unless set with orderAt.
  ModWriter& orders(const std::vector<uint8_t>& orders);
  ModWriter& orderAt(int index, uint8_t pattern);
  ModWriter& songLength(uint8_t length);
  ModWriter& restartByte(uint8_t value);
  ModWriter& pattern(int p);
  // Cells of one row of the current pattern, channel 0 first.
  ModWriter& row(int r, const std::vector<ModCell>& cells);
  ModWriter& cell(int r, int channel, const ModCell& c);
  // Drops this many bytes from the end of the file.
  ModWriter& truncate(size_t bytes);

  std::vector<uint8_t> bytes() const;
  // Writes the file; returns the path.
  std::string save(const std::string& path) const;

 private:
  struct PatternCells {
    std::vector<ModCell> cells;  // 64 x channels
  };
  PatternCells& Pattern(int p);

  int channels_ = 4;
  std::string tag_ = "M.K.";
  bool fifteen_ = false;
  std::string title_;
  ModSampleSpec samples_[31];
  uint8_t orders_[128] = {};
  uint8_t songLength_ = 1;
  uint8_t restart_ = 0x7F;
  int current_ = 0;
  std::vector<PatternCells> patterns_;
  size_t truncate_ = 0;
};
