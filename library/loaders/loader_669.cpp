// Composer 669 and UNIS 669 modules (.669, "if" and "JN" files): 8 channels, 64-row patterns with a
// tempo and a break row per pattern kept in header tables. The tempo becomes a speed command at the
// head of channel 0, the break row the pattern's row count.
#include <algorithm>
#include <cstring>

#include "engine/debug.h"
#include "loaders/loader_table.h"
#include "loaders/sample_bounds.h"

namespace {

constexpr int kChannels = 8;
constexpr int kRows = 64;
constexpr int kCellBytes = 3;
constexpr uint32_t kPatternBytes = kRows * kChannels * kCellBytes;
constexpr int kTableEntries = 128;  // order, tempo and break tables
constexpr uint8_t kOrderEnd = 0xFF;

// File header, offsets 0..496, little-endian.
struct Header669 {
  char magic[2];  // "if" (Composer 669) or "JN" (UNIS 669)
  // 2..109: song message, 3 lines of 36 characters, read straight into the module's message
  uint8_t sampleCount;              // samples, one instrument each
  uint8_t patternCount;             // patterns stored
  uint8_t loopOrder;                // unused
  uint8_t orders[kTableEntries];    // pattern per position, 0xFF ends the list
  uint8_t tempo[kTableEntries];     // speed of each pattern
  uint8_t breakRow[kTableEntries];  // last row played of each pattern
};

// Sample header, 25 bytes.
struct Sample669 {
  char name[13];
  int32_t length;     // bytes of unsigned 8-bit data
  int32_t loopStart;  // -1 or below the length when looped
  int32_t loopEnd;    // beyond the length (often 0xFFFFF) when not looped
};

void ReadSampleHeader(Sample669& s) {
  ReadBytes(s.name, sizeof s.name);
  s.length = static_cast<int32_t>(ReadU32LE());
  s.loopStart = static_cast<int32_t>(ReadU32LE());
  s.loopEnd = static_cast<int32_t>(ReadU32LE());
}

// Cell command (b2 >> 4) to what the track gets; value = b2 & 15. Commands 6..15 are not played.
enum class Do : uint8_t { Nothing, Effect, FineSlideDown };
struct Command669 {
  Do what;
  uint8_t effect;  // classic effect number for Do::Effect
};
constexpr Command669 kCommands[16] = {
    {Do::Effect, 1},         // 0 portamento up
    {Do::Effect, 2},         // 1 portamento down
    {Do::Effect, 3},         // 2 tone portamento
    {Do::FineSlideDown, 0},  // 3 frequency adjust: a fixed fine slide down
    {Do::Effect, 4},         // 4 vibrato, depth = value
    {Do::Effect, 15},        // 5 speed
};

// Cell b0 b1 b2: b0 0xFF an empty cell, 0xFE a volume b1 & 15 without a note; any other b0 a note
// (b0 >> 2) with instrument (b0 & 3) << 4 | b1 >> 4 (0-based) and volume b1 & 15; command = b2 >> 4
// with value b2 & 15, b2 = 0xFF none.
constexpr uint8_t kEmptyCell = 0xFF;
constexpr uint8_t kVolumeOnly = 0xFE;
void TranslateCell(const uint8_t* cell, int pattern, int channel, int row) {
  uint8_t b0 = cell[0], b1 = cell[1], b2 = cell[2];
  if (b0 < kVolumeOnly) {
    TrackInstrument(static_cast<uint8_t>((b0 & 0x03) << 4 | b1 >> 4));
    TrackNote(static_cast<uint8_t>((b0 >> 2) + 25));
  }
  if (b0 != kEmptyCell) TrackEffect(12, static_cast<uint8_t>((b1 & 0x0F) * 4));
  uint8_t command = b2 >> 4, value = b2 & 0x0F;
  switch (kCommands[command].what) {
    case Do::Effect:
      TrackEffect(kCommands[command].effect, value);
      break;
    case Do::FineSlideDown:
      TrackPutByte(CMD_PORTA_DOWN_FINE);
      TrackPutByte(0xF1);
      break;
    case Do::Nothing:
      if (b2 != 0xFF)
        DebugTrace("UNKNOWN 669 COMMAND pat:%d ch:%d line:%d type:%x val %x", pattern, channel, row,
                   command, value);
      break;
  }
}

class Loader669 final : public ModLoader {
 public:
  using ModLoader::ModLoader;

  Identity Identify() override {
    char magic[2];
    ReadBytes(magic, sizeof magic);
    if (std::memcmp(magic, "if", 2) == 0)
      variant_ = 0;
    else if (std::memcmp(magic, "JN", 2) == 0)
      variant_ = 1;
    else
      return Identity::kNotMine;
    return Identity::kMine;
  }

  int Prepare() override {
    header_ = MemAllocOf<Header669>(1);
    patternBuffer_ = static_cast<uint8_t*>(MemAlloc(kPatternBytes));
    return header_ != nullptr && patternBuffer_ != nullptr ? QX_OK : QX_ERR_NO_MEMORY;
  }

  int Load() override {
    Header669& h = *header_;
    ReadBytes(h.magic, sizeof h.magic);
    if (!ReadSongMessage(108, 11)) return QX_ERR_NO_MEMORY;
    h.sampleCount = ReadU8();
    h.patternCount = ReadU8();
    h.loopOrder = ReadU8();
    ReadBytes(h.orders, kTableEntries);
    ReadBytes(h.tempo, kTableEntries);
    ReadBytes(h.breakRow, kTableEntries);
    if (ReadFailed()) return QX_ERR_CORRUPT;
    // Tempo and break rows exist for 128 patterns only.
    if (h.patternCount > kTableEntries) return QX_ERR_CORRUPT;

    module->initSpeed = 4;
    module->initTempo = 78;
    // The message doubles as the title: its first 36 bytes, line feeds turning into blanks.
    module->title = DupName(module->message, static_cast<uint32_t>(strnlen(module->message, 36)));
    if (!SetTrackerName(variant_ == 0 ? "Normal 669" : "Extended 669")) return QX_ERR_NO_MEMORY;
    module->numChannels = kChannels;
    module->numPatterns = h.patternCount;
    module->numInstruments = module->numSamples = h.sampleCount;
    module->numTracks = static_cast<uint16_t>(kChannels * h.patternCount);
    module->songFlags = SONG_PERIOD_TABLES;
    TakeOrders(h.orders, kTableEntries, kOrderEnd);

    if (AllocSamples() == nullptr || AllocInstruments() == nullptr) return QX_ERR_NO_MEMORY;
    for (uint16_t i = 0; i < module->numSamples; ++i) {
      if (int result = LoadSample(i); result != QX_OK) return result;
    }

    if (!AllocPatternTables() || !AllocTrackTable()) return QX_ERR_NO_MEMORY;
    for (int p = 0; p < module->numPatterns; ++p) {
      if (int result = LoadPattern(p); result != QX_OK) return result;
    }
    return QX_OK;
  }

  void Release() override {
    MemFree(header_);
    header_ = nullptr;
    MemFree(patternBuffer_);
    patternBuffer_ = nullptr;
  }

  void GetFormatName(char* out) override { std::strcpy(out, "UNIS 669"); }
  void GetLoaderVersion(char* out) override { std::strcpy(out, "669 loader v0.4"); }

 private:
  int LoadSample(uint16_t i) {
    Sample669 s;
    ReadSampleHeader(s);
    if (s.length < 0 || s.loopStart < -1 || s.loopEnd < -1) return QX_ERR_STRUCT;
    module->samples[i].name = DupName(s.name, sizeof s.name);
    module->instruments[i].name = DupName(s.name, sizeof s.name);
    MODSAMPLE& smp = module->samples[i];
    smp.fileOffset = 0;
    smp.c4Speed = 0;
    smp.length = static_cast<uint32_t>(s.length);
    smp.loopStart = static_cast<uint32_t>(s.loopStart);
    smp.loopEnd = static_cast<uint32_t>(s.loopEnd);
    // A loop end of -1 means "none" like any end beyond the sample; a loop may end at the
    // sample's last frame (other players loop such samples too).
    bool looped =
        s.loopEnd > 0 && s.loopEnd <= s.length && s.loopStart >= 0 && s.loopStart < s.loopEnd;
    smp.flags = looped ? SMP_LOOP : 0;
    KeepLoopInside(smp);
    smp.defaultVol = 64;
    return QX_OK;
  }

  int LoadPattern(int p) {
    const Header669& h = *header_;
    // Break rows past the pattern's 64 rows play the whole pattern.
    module->patternRows[p] = static_cast<uint16_t>(std::min(h.breakRow[p] + 1, kRows));
    ReadBytes(patternBuffer_, kPatternBytes);
    if (ReadFailed()) return QX_ERR_CORRUPT;
    for (int c = 0; c < kChannels; ++c) {
      TrackBegin();
      if (c == 0) TrackEffect(15, h.tempo[p]);
      for (int r = 0; r < kRows; ++r) {
        TranslateCell(patternBuffer_ + (c + r * kChannels) * kCellBytes, p, c, r);
        TrackEndRow();
      }
      uint8_t* track = TrackFinish();
      if (track == nullptr) return QX_ERR_NO_MEMORY;
      module->tracks[p * kChannels + c] = track;
    }
    return QX_OK;
  }

  int variant_ = 0;  // 0 "if", 1 "JN"; set by Identify
  Header669* header_ = nullptr;
  uint8_t* patternBuffer_ = nullptr;
};

}  // namespace

std::unique_ptr<ModLoader> MakeLoader669(MODDATA* module) {
  return std::make_unique<Loader669>(module);
}
