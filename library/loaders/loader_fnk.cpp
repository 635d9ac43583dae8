// Funk tracker modules: 64 samples, a channel count written as two digits, 64-row patterns of
// 3-byte cells, and an effect numbering of its own. Within a row the effect comes before the note.
#include <algorithm>
#include <cstring>

#include "loaders/loader_table.h"
#include "loaders/sample_bounds.h"

namespace {

constexpr int kFnkSamples = 64;
constexpr int kFnkRows = 64;
constexpr int kFnkCellBytes = 3;
constexpr uint32_t kFnkNoLoop = 0xFFFFFFFF;
// Note 24 plays a sample at its own rate (8363 Hz at middle C, note 48). The cells number notes as
// 669 cells do; 669 reaches the same pitch with note + 25 on a finetune a semitone down.
constexpr uint8_t kFnkNoteBase = 24;
constexpr uint8_t kFnkTempo = 100;  // BPM of the default tempo

// File header at offset 0 (little-endian), 401 bytes.
struct FnkHeader {
  char magic[4];          // 0: "Funk"
  uint8_t info[4];        // 4: date and machine; in "F2" files byte 3 also adjusts the tempo
  uint32_t fileSize;      // 8: ignored
  uint8_t format[2];      // 12: format bytes: "Fk", "Fv", or "F2" for the later version
  char channelDigits[2];  // 14: channel count as two ASCII digits
  uint8_t loopOrder;      // 16: ignored
  uint8_t orders[256];    // 17: pattern per order position, 0xFF = end of the list
  uint8_t breaks[128];    // 273: last row of each pattern (63 = all 64 rows play)

  void Read() {
    ReadBytes(magic, 4);
    ReadBytes(info, 4);
    fileSize = ReadU32LE();
    ReadBytes(format, 2);
    ReadBytes(channelDigits, 2);
    loopOrder = ReadU8();
    ReadBytes(orders, 256);
    ReadBytes(breaks, 128);
  }
};
constexpr uint32_t kFnkHeaderBytes = 401;

// One of the 64 sample headers that follow the file header, 32 bytes each.
struct FnkSampleHeader {
  char name[19];       // instrument name
  uint32_t loopStart;  // first looped byte; 0xFFFFFFFF = the sample plays once
  uint32_t length;     // bytes of signed 8-bit data
  uint8_t volume;      // 0..255
  uint8_t unused[4];   // balance (0 left, 0x80 centre, 0xFF right) and playing modes, ignored

  void Read() {
    ReadBytes(name, 19);
    loopStart = ReadU32LE();
    length = ReadU32LE();
    volume = ReadU8();
    ReadBytes(unused, 4);
  }
};
constexpr uint32_t kFnkSampleHeaderBytes = 32;

// Funk command -> track command taking the parameter as stored; 0 = not translated (0xD and 0xE
// have rules of their own).
// clang-format off
constexpr uint8_t kFnkCommands[16] = {
    CMD_PORTA_UP, CMD_PORTA_DOWN, CMD_TONE_PORTA, CMD_VIBRATO, 0, 0, 0, 0,  // 0..7
    0,            0,              CMD_TREMOLO,    CMD_ARPEGGIO, 0, 0, 0, 0,  // 8..F
};
// clang-format on

// Command 0xE by the parameter's high nibble: the extended command's high nibble (0 = none; 0xE is
// balance and 0xF speed, below). 1x cuts the note after x ticks.
constexpr uint8_t kFnkExtended[16] = {0, 0xC0, 0, 0, 0x10, 0x20, 0xA0, 0xB0,
                                      0, 0,    0, 0, 0,    0x90, 0,    0};

class LoaderFNK final : public ModLoader {
 public:
  using ModLoader::ModLoader;

  Identity Identify() override {
    char magic[4];
    ReadBytes(magic, 4);
    return MineIf(std::memcmp(magic, "Funk", 4) == 0);
  }

  int Prepare() override {
    patternBuffer_ = nullptr;
    return QX_OK;
  }

  int Load() override {
    header_.Read();
    const char* d = header_.channelDigits;
    if (d[0] < '0' || d[0] > '9' || d[1] < '0' || d[1] > '9') return QX_ERR_CORRUPT;
    int channels = (d[0] - '0') * 10 + (d[1] - '0');
    if (channels < 1 || channels > kMaxChannels) return QX_ERR_CORRUPT;
    module->numChannels = static_cast<uint8_t>(channels);
    // Every channel starts in the middle; the balance command moves it for the notes that follow.
    // (The samples' balance bytes do not place their notes.)
    std::fill_n(module->chanPan, channels, uint8_t{128});
    module->songFlags = SONG_NO_CHANNEL_PAN;

    ScanOrders();
    uint32_t patternBytes = uint32_t{module->numChannels} * kFnkRows * kFnkCellBytes;
    // Every pattern the order list names must be in the file before anything is built for it.
    uint64_t needed = kFnkHeaderBytes + kFnkSamples * kFnkSampleHeaderBytes +
                      uint64_t{module->numPatterns} * patternBytes;
    if (needed > ImageSize()) return QX_ERR_CORRUPT;

    module->numTracks = static_cast<uint16_t>(module->numPatterns * module->numChannels);
    module->numInstruments = module->numSamples = kFnkSamples;
    module->initSpeed = 4;
    module->initTempo = InitialTempo();
    if (!SetTrackerName("Funk tracker 1.xx")) return QX_ERR_NO_MEMORY;
    if (!AllocInstruments() || !AllocSamples()) return QX_ERR_NO_MEMORY;
    if (int result = LoadSamples(); result != 0) return result;

    if (!AllocTrackTable() || !AllocPatternTables()) return QX_ERR_NO_MEMORY;
    patternBuffer_ = static_cast<uint8_t*>(MemAlloc(patternBytes));
    if (patternBuffer_ == nullptr) return QX_ERR_NO_MEMORY;
    for (uint16_t p = 0; p < module->numPatterns; ++p) {
      // The break list ends a pattern early; patterns it does not reach play all 64 rows.
      if (p < 128 && header_.breaks[p] < kFnkRows) module->patternRows[p] = header_.breaks[p] + 1;
      ReadBytes(patternBuffer_, patternBytes);
      for (uint8_t c = 0; c < module->numChannels; ++c) {
        uint8_t* track = BuildTrack(c);
        if (track == nullptr) return QX_ERR_NO_MEMORY;
        module->tracks[p * module->numChannels + c] = track;
      }
    }
    // The reader now stands at the first sample's data.
    return QX_OK;
  }

  void Release() override {
    MemFree(patternBuffer_);
    patternBuffer_ = nullptr;
  }

  void GetFormatName(char* out) override { std::strcpy(out, "Funk tracker"); }
  void GetLoaderVersion(char* out) override { std::strcpy(out, "FNK loader v0.4"); }

 private:
  // Funk tracker's default tempo plays as 100 BPM. The later version keeps a tempo adjustment in
  // information byte 3: bits 1..6 the amount, bit 7 its sign, on a scale where 125 is the default.
  uint8_t InitialTempo() const {
    if (header_.format[0] != 'F' || header_.format[1] != '2') return kFnkTempo;
    const uint8_t b = header_.info[3];
    const int amount = b >> 1 & 0x3F;
    const int tempo = (b & 0x80) != 0 ? 125 - amount : 125 + amount;
    return static_cast<uint8_t>(tempo * kFnkTempo / 125);
  }

  // numOrders ends at the first 0xFF (254 without one); numPatterns covers every entry seen.
  void ScanOrders() {
    int stop = 256;
    uint8_t highest = 0;
    for (int i = 0; i < 256; ++i) {
      if (header_.orders[i] == 0xFF) {
        stop = i;
        break;
      }
      highest = std::max(highest, header_.orders[i]);
    }
    module->numOrders = static_cast<uint16_t>(stop == 256 ? 254 : stop);
    module->numPatterns = static_cast<uint16_t>(highest + 1);
    for (int i = 0; i < module->numOrders; ++i) module->orders[i] = header_.orders[i];
  }

  int LoadSamples() {
    for (int s = 0; s < kFnkSamples; ++s) {
      FnkSampleHeader h;
      h.Read();
      MODSAMPLE& smp = module->samples[s];
      module->instruments[s].name = DupName(h.name, sizeof h.name);
      smp.c4Speed = 8363;
      smp.length = h.length;
      smp.loopEnd = h.length;
      smp.defaultVol = static_cast<uint8_t>(h.volume / 4);
      smp.fileOffset = 0;
      smp.flags = SMP_SIGNED;
      // A loop that starts at or past the end cannot play; the sample plays once instead.
      if (h.loopStart != kFnkNoLoop && h.loopStart < h.length) {
        smp.loopStart = h.loopStart;
        smp.flags |= SMP_LOOP;
      }
      KeepLoopInside(smp);
    }
    return QX_OK;
  }

  uint8_t* BuildTrack(uint8_t channel) {
    TrackBegin();
    uint32_t rowBytes = uint32_t{module->numChannels} * kFnkCellBytes;
    VolumeSlide slide{};
    for (int r = 0; r < kFnkRows; ++r) {
      const uint8_t* cell = patternBuffer_ + r * rowBytes + channel * kFnkCellBytes;
      WriteCell(cell, slide);
      TrackEndRow();
    }
    return TrackFinish();
  }

  // A volume slide goes on from row to row until a note, or a slide of 0, ends it.
  struct VolumeSlide {
    uint8_t code;    // CMD_VOL_UP or CMD_VOL_DOWN; 0 = none
    uint8_t amount;  // 64ths per tick
  };

  static void WriteCell(const uint8_t* cell, VolumeSlide& slide) {
    uint8_t note = cell[0] >> 2;
    uint8_t instrument = static_cast<uint8_t>((cell[0] & 0x03) << 4 | cell[1] >> 4);
    uint8_t command = cell[1] & 0x0F;
    uint8_t param = cell[2];
    if (note < 60) slide = {};
    if (command == 0x6 || command == 0x7) {
      // Up or down by half the parameter (in 64ths) on every tick.
      slide = {
          static_cast<uint8_t>(param / 2 != 0 ? (command == 0x6 ? CMD_VOL_UP : CMD_VOL_DOWN) : 0),
          static_cast<uint8_t>(param / 2)};
    }
    if (slide.code != 0) TrackCommand(slide.code, slide.amount);
    if (kFnkCommands[command] != 0) {
      TrackCommand(kFnkCommands[command], param);
    } else if (command == 0xD) {
      TrackCommand(CMD_SET_VOL, static_cast<uint8_t>(param / 4));
    } else if (command == 0xE) {
      uint8_t x = param & 0x0F;
      if (param >> 4 == 0xF) {
        if (x != 0) TrackCommand(CMD_SPEED_TEMPO, x);  // ticks per row
      } else if (param >> 4 == 0xE) {
        TrackCommand(CMD_SET_PAN, static_cast<uint8_t>(x * 17));  // balance 0 left .. 15 right
      } else if (kFnkExtended[param >> 4] != 0)
        TrackCommand(CMD_EXTENDED, static_cast<uint8_t>(kFnkExtended[param >> 4] + x));
    }
    if (note < 60) {
      TrackInstrument(instrument);
      TrackNote(static_cast<uint8_t>(note + kFnkNoteBase));
    }
  }

  FnkHeader header_{};
  uint8_t* patternBuffer_ = nullptr;  // one pattern: 64 rows of numChannels cells
};

}  // namespace

std::unique_ptr<ModLoader> MakeLoaderFNK(MODDATA* module) {
  return std::make_unique<LoaderFNK>(module);
}
