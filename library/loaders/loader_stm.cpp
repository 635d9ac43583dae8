// ScreamTracker 1 and 2 modules (.stm): 4 channels, 31 instruments, 64-row patterns, effects
// lettered like S3M's and translated into the same S3M-flavoured commands. Sample data sits on
// 16-byte boundaries behind the patterns.
#include <cstdio>
#include <cstring>

#include "engine/debug.h"
#include "loaders/loader_table.h"
#include "loaders/sample_bounds.h"

namespace {

constexpr int kChannels = 4;
constexpr int kRows = 64;
constexpr int kCellBytes = 4;
constexpr uint32_t kPatternBytes = kRows * kChannels * kCellBytes;
constexpr int kInstruments = 31;
constexpr int kOrderEntries = 128;
constexpr uint8_t kOrderEnd = 99;
constexpr uint32_t kSampleAlign = 16;

// Instrument header, 32 bytes.
struct StmInstrument {
  char name[12];
  uint8_t id;          // unused
  uint8_t disk;        // unused
  uint16_t paragraph;  // where the data lies: file offset / 16 (0: not recorded)
  uint16_t length;     // bytes of signed 8-bit data
  uint16_t loopStart;
  uint16_t loopEnd;  // 0 or 0xFFFF: no loop
  uint8_t volume;    // 0..64; 0 leaves the instrument out
  uint8_t reserved2;
  uint16_t c4Speed;  // middle-C rate in Hz
  uint8_t reserved3[6];
};

// File header, offsets 0..1167, little-endian.
struct StmHeader {
  char songName[20];    // title
  char trackerName[8];  // anything but "!SCREAM!" (tested by Identify)
  uint8_t marker;       // unused (0x1A)
  uint8_t fileType;     // 2: module
  uint8_t versionMajor;
  uint8_t versionMinor;
  uint8_t tempo;  // speed in the high nibble
  uint8_t patternCount;
  uint8_t globalVolume;  // unused
  uint8_t reserved[13];
  StmInstrument instruments[kInstruments];  // offset 48
  uint8_t orders[kOrderEntries];            // offset 1040; 99 ends the list
};

void ReadInstrument(StmInstrument& s) {
  ReadBytes(s.name, sizeof s.name);
  s.id = ReadU8();
  s.disk = ReadU8();
  s.paragraph = ReadU16LE();
  s.length = ReadU16LE();
  s.loopStart = ReadU16LE();
  s.loopEnd = ReadU16LE();
  s.volume = ReadU8();
  s.reserved2 = ReadU8();
  s.c4Speed = ReadU16LE();
  ReadBytes(s.reserved3, sizeof s.reserved3);
}

void ReadHeader(StmHeader& h) {
  ReadBytes(h.songName, sizeof h.songName);
  ReadBytes(h.trackerName, sizeof h.trackerName);
  h.marker = ReadU8();
  h.fileType = ReadU8();
  h.versionMajor = ReadU8();
  h.versionMinor = ReadU8();
  h.tempo = ReadU8();
  h.patternCount = ReadU8();
  h.globalVolume = ReadU8();
  ReadBytes(h.reserved, sizeof h.reserved);
  for (StmInstrument& s : h.instruments) ReadInstrument(s);
  ReadBytes(h.orders, sizeof h.orders);
}

// Effect letters A..L (1..12); 0 and 13..15 write nothing. A classic effect goes through
// TrackEffect; a command with its parameter is written byte by byte, so that it stays even with
// parameter 0.
enum class Param : uint8_t { AsStored, HighNibble, Zero };
struct StmEffect {
  bool classic;     // write TrackEffect(effect, param)
  uint8_t effect;   // classic effect number
  Param param;      // what the classic effect gets
  uint8_t command;  // command written after it with the stored parameter; 0 none
};
constexpr StmEffect kEffects[16] = {
    {},                                                // 0 none
    {true, 15, Param::HighNibble, 0},                  // A speed
    {true, 11, Param::AsStored, 0},                    // B position jump
    {true, 13, Param::AsStored, 0},                    // C pattern break, two decimal digits
    {false, 0, Param::AsStored, CMD_VOL_SLIDE_FINE},   // D volume slide
    {false, 0, Param::AsStored, CMD_PORTA_DOWN_FINE},  // E slide down
    {false, 0, Param::AsStored, CMD_PORTA_UP_FINE},    // F slide up
    {true, 3, Param::AsStored, 0},                     // G tone portamento
    {true, 4, Param::AsStored, 0},                     // H vibrato
    {false, 0, Param::AsStored, CMD_TREMOR},           // I tremor
    {true, 0, Param::AsStored, 0},                     // J arpeggio
    {true, 4, Param::Zero, CMD_VOL_SLIDE_FINE},        // K vibrato + volume slide
    {true, 3, Param::Zero, CMD_VOL_SLIDE_FINE},        // L tone portamento + volume slide
};

void TranslateEffect(uint8_t effect, uint8_t param) {
  const StmEffect& e = kEffects[effect];
  if (e.classic) {
    uint8_t value = e.param == Param::AsStored     ? param
                    : e.param == Param::HighNibble ? param >> 4
                                                   : 0;
    TrackEffect(e.effect, value);
  }
  if (e.command != 0) {
    TrackPutByte(e.command);
    TrackPutByte(param);
  }
}

// Cell b0 b1 b2 b3: note b0 (octave high nibble, semitone low; 0xFB..0xFF special); instrument
// b1 >> 3 (1-based); volume (b1 & 7) + ((b2 & 0xF0) >> 1); effect b2 & 15; parameter b3.
void TranslateCell(const uint8_t* cell) {
  uint8_t b0 = cell[0], b1 = cell[1], b2 = cell[2], b3 = cell[3];
  uint8_t instrument = b1 >> 3;
  uint8_t volume = static_cast<uint8_t>((b1 & 0x07) + ((b2 & 0xF0) >> 1));
  if (instrument != 0) TrackInstrument(static_cast<uint8_t>(instrument - 1));
  if (b0 == 0xFE || b0 == 0xFC) {
    TrackEffect(12, 0);
  } else if (b0 < 0xFB) {
    int note = ((b0 >> 4) + 2) * 12 + (b0 & 0x0F);
    // Octaves beyond the note range cannot be played.
    if (note < kNotes)
      TrackNote(static_cast<uint8_t>(note));
    else
      DebugTrace("STM note $%x out of range", b0);
  }
  if (volume < 65) TrackEffect(12, volume);
  TranslateEffect(b2 & 0x0F, b3);
}

class LoaderSTM final : public ModLoader {
 public:
  using ModLoader::ModLoader;

  Identity Identify() override {
    char tracker[8];
    ImageSeek(20, 0);
    ReadBytes(tracker, sizeof tracker);
    ImageSeek(29, 0);
    uint8_t fileType = ReadU8();
    return MineIf(std::memcmp(tracker, "!SCREAM!", 8) != 0 && fileType == 2);
  }

  int Prepare() override {
    header_ = MemAllocOf<StmHeader>(1);
    return header_ != nullptr ? QX_OK : QX_ERR_NO_MEMORY;
  }

  int Load() override {
    StmHeader& h = *header_;
    ReadHeader(h);
    if (ReadFailed()) return QX_ERR_CORRUPT;

    char name[40];
    std::snprintf(name, sizeof name, "ScraemTracker v%d.%d", static_cast<int8_t>(h.versionMajor),
                  static_cast<int8_t>(h.versionMinor));
    if (!SetTrackerName(name)) return QX_ERR_NO_MEMORY;
    module->title = DupName(h.songName, sizeof h.songName);
    module->numPatterns = h.patternCount;
    module->initSpeed = h.tempo >> 4;
    module->initTempo = 125;
    module->numChannels = kChannels;
    module->numInstruments = module->numSamples = kInstruments;
    TakeOrders(h.orders, kOrderEntries, kOrderEnd);

    module->numTracks = static_cast<uint16_t>(module->numPatterns * kChannels);
    if (AllocInstruments() == nullptr || AllocSamples() == nullptr) return QX_ERR_NO_MEMORY;

    if (!AllocPatternTables() || !AllocTrackTable()) return QX_ERR_NO_MEMORY;
    patternBuffer_ = static_cast<uint8_t*>(MemAlloc(kPatternBytes));
    if (patternBuffer_ == nullptr) return QX_ERR_NO_MEMORY;
    for (int p = 0; p < module->numPatterns; ++p) {
      if (int result = LoadPattern(p); result != QX_OK) return result;
    }

    auto dataPosition = static_cast<uint32_t>(ImageTell());
    const uint32_t patternsEnd = dataPosition;
    for (int i = 0; i < kInstruments; ++i) LoadSample(i, patternsEnd, dataPosition);
    return QX_OK;
  }

  void Release() override {
    MemFree(header_);
    header_ = nullptr;
    MemFree(patternBuffer_);
    patternBuffer_ = nullptr;
  }

  void GetFormatName(char* out) override { std::strcpy(out, "ScreamTracker 1.x/2.x"); }
  void GetLoaderVersion(char* out) override { std::strcpy(out, "STM loader v0.4"); }

 private:
  int LoadPattern(int p) {
    ReadBytes(patternBuffer_, kPatternBytes);
    if (ReadFailed()) return QX_ERR_CORRUPT;
    for (int c = 0; c < kChannels; ++c) {
      TrackBegin();
      for (int r = 0; r < kRows; ++r) {
        TranslateCell(patternBuffer_ + r * kChannels * kCellBytes + c * kCellBytes);
        TrackEndRow();
      }
      uint8_t* track = TrackFinish();
      if (track == nullptr) return QX_ERR_NO_MEMORY;
      module->tracks[p * kChannels + c] = track;
    }
    return QX_OK;
  }

  // A sample's data lies where its paragraph says. Files without paragraphs (or with one that
  // points into the header or past the end) keep the data in sample order, each sample at the next
  // 16-byte boundary, where an instrument without data takes no room.
  void LoadSample(int i, uint32_t patternsEnd, uint32_t& dataPosition) {
    const StmInstrument& s = header_->instruments[i];
    dataPosition = (dataPosition + kSampleAlign - 1) / kSampleAlign * kSampleAlign;
    const uint32_t stored = uint32_t{s.paragraph} * kSampleAlign;
    if (s.paragraph != 0 && stored >= patternsEnd && stored < ImageSize()) dataPosition = stored;
    module->instruments[i].name = DupName(s.name, sizeof s.name);
    MODSAMPLE& smp = module->samples[i];
    smp.name = DupName(s.name, sizeof s.name);
    smp.c4Speed = s.c4Speed;
    smp.defaultVol = s.volume;
    smp.length = (s.volume == 0 || s.length == 1) ? 0 : s.length;
    smp.loopStart = s.loopStart;
    smp.loopEnd = s.loopEnd;
    smp.fileOffset = dataPosition;
    dataPosition += smp.length;
    smp.flags = SMP_SIGNED;
    if (s.loopEnd != 0 && s.loopEnd != 0xFFFF) smp.flags |= SMP_LOOP;
    KeepLoopInside(smp);
  }

  StmHeader* header_ = nullptr;
  uint8_t* patternBuffer_ = nullptr;
};

}  // namespace

std::unique_ptr<ModLoader> MakeLoaderSTM(MODDATA* module) {
  return std::make_unique<LoaderSTM>(module);
}
