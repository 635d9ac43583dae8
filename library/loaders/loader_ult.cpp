// UltraTracker modules (.ult), versions 1 to 4: one run-length packed track per channel and
// pattern, channel by channel, each cell with two effect columns written as MOD-numbered commands.
#include <cstring>

#include "engine/debug.h"
#include "loaders/loader_table.h"
#include "loaders/sample_bounds.h"

namespace {

constexpr int kRows = 64;
constexpr int kOrderEntries = 256;
constexpr uint8_t kOrderEnd = 0xFF;
constexpr uint8_t kRepeatMark = 0xFC;

// File header up to the sample count, little-endian.
struct UltHeader {
  char magic[14];  // "MAS_UTrack_V00"
  char version;    // '1'..'4'
  char title[32];
  uint8_t lineCount;  // message lines of 32 bytes, which follow
  // then: the message, the sample count, the sample headers, the order list (UltLayout)
};

// Sample header: 64 bytes, 66 from version 4 on.
struct UltSample {
  char name[32];
  char fileName[12];   // unused
  uint32_t loopStart;  // counted like the sizes
  uint32_t loopEnd;
  uint32_t sizeStart;  // length = sizeEnd - sizeStart (bytes)
  uint32_t sizeEnd;
  uint8_t volume;    // 0..255
  uint8_t flags;     // 0x04 16-bit, 0x08 loop
  uint16_t c4Speed;  // version 4 on: middle-C rate
  int16_t finetune;  // unused
};
// UltSample::flags bits.
constexpr uint8_t kUlt16Bit = 0x04, kUltLoop = 0x08;

// What follows the sample headers.
struct UltLayout {
  uint8_t orders[kOrderEntries];  // 0xFF ends the list
  uint8_t lastChannel;            // numChannels - 1
  uint8_t lastPattern;            // numPatterns - 1
  // then versions 3 and 4: one pan position 0..15 per channel; then the tracks and the samples
};

// Packed cell: [0xFC repeat] note instrument effects param2 param1. Effects: high nibble the first
// column (with param1), low nibble the second (with param2).
struct UltCell {
  uint8_t repeat;      // rows the cell stands for
  uint8_t note;        // 0 none
  uint8_t instrument;  // 1-based, 0 none
  uint8_t effects;
  uint8_t param2;
  uint8_t param1;
};

void ReadSampleHeader(UltSample& s, char version) {
  ReadBytes(s.name, sizeof s.name);
  ReadBytes(s.fileName, sizeof s.fileName);
  s.loopStart = ReadU32LE();
  s.loopEnd = ReadU32LE();
  s.sizeStart = ReadU32LE();
  s.sizeEnd = ReadU32LE();
  s.volume = ReadU8();
  s.flags = ReadU8();
  s.c4Speed = version >= '4' ? ReadU16LE() : 8363;
  s.finetune = static_cast<int16_t>(ReadU16LE());
}

void ReadCell(UltCell& cell) {
  uint8_t b = ReadU8();
  cell.repeat = 1;
  if (b == kRepeatMark) {
    cell.repeat = ReadU8();
    b = ReadU8();
  }
  cell.note = b;
  cell.instrument = ReadU8();
  cell.effects = ReadU8();
  cell.param2 = ReadU8();
  cell.param1 = ReadU8();
}

void TranslateEffect(uint8_t effect, uint8_t param) {
  switch (effect) {
    case 0x0C:  // volume 0..255
      TrackEffect(12, param / 4);
      break;
    case 0x0B:  // balance 0..15
      TrackEffect(8, static_cast<uint8_t>(param * 15));
      break;
    default:  // MOD numbering, the break row included (two decimal digits)
      TrackEffect(effect, param);
      break;
  }
}

void TranslateCell(const UltCell& cell) {
  if (cell.instrument != 0) TrackInstrument(static_cast<uint8_t>(cell.instrument - 1));
  if (cell.note != 0) {
    int note = cell.note + 23;
    if (note < kNotes)
      TrackNote(static_cast<uint8_t>(note));
    else
      DebugTrace("ULT note %d out of range", cell.note);
  }
  TranslateEffect(cell.effects >> 4, cell.param1);
  TranslateEffect(cell.effects & 0x0F, cell.param2);
}

class LoaderULT final : public ModLoader {
 public:
  using ModLoader::ModLoader;

  Identity Identify() override {
    char magic[14];
    ReadBytes(magic, sizeof magic);
    return MineIf(std::memcmp(magic, "MAS_UTrack_V00", sizeof magic) == 0);
  }

  // The one work field is a cell on the stack.
  int Prepare() override { return QX_OK; }

  int Load() override {
    UltHeader h;
    ReadBytes(h.magic, sizeof h.magic);
    h.version = static_cast<char>(ReadU8());
    ReadBytes(h.title, sizeof h.title);
    h.lineCount = ReadU8();
    if (ReadFailed()) return QX_ERR_CORRUPT;
    if (h.version < '1' || h.version > '4') return QX_ERR_VERSION;

    if (!SetTrackerName("kuk")) return QX_ERR_NO_MEMORY;
    module->initSpeed = 6;
    module->initTempo = 125;
    if (!ReadSongMessage(h.lineCount, 5)) return QX_ERR_NO_MEMORY;

    uint8_t sampleCount = ReadU8();
    if (ReadFailed()) return QX_ERR_CORRUPT;
    module->title = DupName(h.title, sizeof h.title);
    module->numInstruments = module->numSamples = sampleCount;
    if (AllocInstruments() == nullptr || AllocSamples() == nullptr) return QX_ERR_NO_MEMORY;
    for (uint16_t i = 0; i < sampleCount; ++i) {
      if (int result = LoadSample(i, h.version); result != QX_OK) return result;
    }

    UltLayout layout;
    ReadBytes(layout.orders, sizeof layout.orders);
    layout.lastChannel = ReadU8();
    layout.lastPattern = ReadU8();
    // The module's channel tables have 64 entries.
    if (layout.lastChannel >= kMaxChannels) return QX_ERR_CORRUPT;
    module->numChannels = static_cast<uint8_t>(layout.lastChannel + 1);
    module->numPatterns = static_cast<uint16_t>(layout.lastPattern + 1);
    module->numTracks = static_cast<uint16_t>(module->numChannels * module->numPatterns);
    TakeOrders(layout.orders, kOrderEntries, kOrderEnd);

    if (!AllocTrackTable() || !AllocPatternTables()) return QX_ERR_NO_MEMORY;
    // The file stores the tracks channel by channel.
    for (int c = 0; c < module->numChannels; ++c)
      for (int p = 0; p < module->numPatterns; ++p)
        module->patternTracks[p * module->numChannels + c] =
            static_cast<uint16_t>(c * module->numPatterns + p);
    if (h.version >= '3') {
      for (int c = 0; c < module->numChannels; ++c)
        module->chanPan[c] = static_cast<uint8_t>(ReadU8() * 16);
    }

    for (uint16_t t = 0; t < module->numTracks; ++t) {
      if (int result = LoadTrack(t); result != QX_OK) return result;
    }
    // The reader stands at the first sample's data.
    return QX_OK;
  }

  void Release() override {}

  void GetFormatName(char* out) override { std::strcpy(out, "UltraTracker"); }
  void GetLoaderVersion(char* out) override { std::strcpy(out, "ULT loader v0.4"); }

 private:
  int LoadSample(uint16_t i, char version) {
    UltSample s;
    ReadSampleHeader(s, version);
    if (ReadFailed()) return QX_ERR_CORRUPT;
    module->instruments[i].name = DupName(s.name, sizeof s.name);
    MODSAMPLE& smp = module->samples[i];
    smp.fileOffset = 0;
    smp.c4Speed = s.c4Speed;
    // An end before the start leaves no data.
    smp.length = s.sizeEnd >= s.sizeStart ? s.sizeEnd - s.sizeStart : 0;
    smp.defaultVol = s.volume / 4;
    smp.loopStart = s.loopStart;
    smp.loopEnd = s.loopEnd;
    smp.flags = SMP_SIGNED;
    if (s.flags & kUltLoop) smp.flags |= SMP_LOOP;
    if (s.flags & kUlt16Bit) MakeSixteenBit(smp);
    KeepLoopInside(smp);
    return QX_OK;
  }

  // A cell repeated past row 64 writes all its rows; the player plays only the pattern's 64.
  int LoadTrack(uint16_t t) {
    TrackBegin();
    for (int rows = 0; rows < kRows;) {
      UltCell cell;
      ReadCell(cell);
      if (ReadFailed()) return QX_ERR_CORRUPT;
      for (int n = 0; n < cell.repeat; ++n, ++rows) {
        TranslateCell(cell);
        TrackEndRow();
      }
    }
    uint8_t* track = TrackFinish();
    if (track == nullptr) return QX_ERR_NO_MEMORY;
    module->tracks[t] = track;
    return QX_OK;
  }
};

}  // namespace

std::unique_ptr<ModLoader> MakeLoaderULT(MODDATA* module) {
  return std::make_unique<LoaderULT>(module);
}
