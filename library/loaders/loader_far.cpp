// Farandole Composer modules: 16 channels, patterns of variable length with their own tempo, up to
// 64 sample slots announced by a bit map. Of the pattern data only notes, instruments, volumes and
// the tempo command are taken.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/debug.h"
#include "loaders/loader_table.h"
#include "loaders/sample_bounds.h"

namespace {

constexpr int kFarChannels = 16;
constexpr int kFarMaxRows = 256;  // what the pattern buffer holds
constexpr int kFarCellBytes = 4;
constexpr int kFarRowBytes = kFarChannels * kFarCellBytes;
constexpr int kFarMaxCells = kFarMaxRows * kFarChannels;
constexpr int kFarSlots = 64;

// File header at offset 0 (little-endian), 98 bytes.
struct FarHeader {
  char magic[4];          // 0: "FAR" and 0xFE
  char songName[40];      // 4: title
  uint8_t endOfText[3];   // 44: ignored
  uint16_t headerLength;  // 47: remaining header length, ignored
  uint8_t version;        // 49: high nibble major, low nibble minor
  uint8_t channelOn[16];  // 50: ignored
  uint8_t editState[9];   // 66: ignored
  uint8_t defaultTempo;   // 75: ticks per row at song start
  uint8_t pan[16];        // 76: channel panning 0..15
  uint8_t editState2[4];  // 92: ignored
  uint16_t textLength;    // 96: song text bytes (lines of 132) that follow the header

  void Read() {
    ReadBytes(magic, 4);
    ReadBytes(songName, 40);
    ReadBytes(endOfText, 3);
    headerLength = ReadU16LE();
    version = ReadU8();
    ReadBytes(channelOn, 16);
    ReadBytes(editState, 9);
    defaultTempo = ReadU8();
    ReadBytes(pan, 16);
    ReadBytes(editState2, 4);
    textLength = ReadU16LE();
  }
};

// Behind the song text, 771 bytes: the order list and the stored size of every pattern.
struct FarOrderBlock {
  uint8_t orders[256];        // pattern per order position, 0xFF = end of the list
  uint8_t patternCount;       // ignored
  uint8_t songLength;         // order positions
  uint8_t loopOrder;          // ignored
  uint16_t patternSize[256];  // bytes of each stored pattern, 0 = absent

  void Read() {
    ReadBytes(orders, 256);
    patternCount = ReadU8();
    songLength = ReadU8();
    loopOrder = ReadU8();
    ReadU16LEArray(patternSize, 256);
  }
};

// A stored pattern: break row b (the pattern has b + 2 rows), tempo t (not used by the composer's
// player: the song keeps its tempo), then 4-byte cells, 16 a row: note (0 = none), instrument
// (0-based), volume (1..16 for 0..15, 0 = none), effect (high nibble) and value.
constexpr uint32_t kFarPatternHeadBytes = 2;

// Header of each present sample slot, 48 bytes, followed by the sample's data.
struct FarSampleHeader {
  char name[32];       // sample and instrument name
  uint32_t length;     // bytes
  uint8_t finetune;    // ignored
  uint8_t volume;      // ignored
  uint32_t loopStart;  // bytes
  uint32_t loopEnd;    // bytes
  uint8_t type;        // bit 0: 16-bit data
  uint8_t loopMode;    // non-zero: the sample loops

  void Read() {
    ReadBytes(name, 32);
    length = ReadU32LE();
    finetune = ReadU8();
    volume = ReadU8();
    loopStart = ReadU32LE();
    loopEnd = ReadU32LE();
    type = ReadU8();
    loopMode = ReadU8();
  }
};
constexpr uint32_t kFarSampleHeaderBytes = 48;
constexpr uint8_t kFar16Bit = 0x01;  // FarSampleHeader::type

class LoaderFAR final : public ModLoader {
 public:
  using ModLoader::ModLoader;

  Identity Identify() override {
    uint8_t magic[4];
    ReadBytes(magic, 4);
    return MineIf(std::memcmp(magic, "FAR\xFE", 4) == 0);
  }

  int Prepare() override {
    patternBuffer_ = static_cast<uint8_t*>(MemAlloc(kFarMaxCells * kFarCellBytes));
    return patternBuffer_ == nullptr ? QX_ERR_NO_MEMORY : 0;
  }

  int Load() override {
    header_.Read();
    char name[32];
    std::snprintf(name, sizeof name, "FaradoleComposer v%x.%02x", header_.version >> 4,
                  header_.version & 0x0F);
    if (!SetTrackerName(name)) return QX_ERR_NO_MEMORY;
    module->title = DupName(header_.songName, sizeof header_.songName);
    module->numChannels = kFarChannels;
    module->initSpeed = header_.defaultTempo;
    module->initTempo = 80;
    for (int c = 0; c < kFarChannels; ++c)
      module->chanPan[c] = static_cast<uint8_t>(header_.pan[c] * 16);
    if (!ReadSongMessage(header_.textLength, 10)) return QX_ERR_NO_MEMORY;

    orderBlock_.Read();
    ReadOrders();
    module->numTracks = static_cast<uint16_t>(module->numPatterns * kFarChannels);
    if (!AllocTrackTable() || !AllocPatternTables()) return QX_ERR_NO_MEMORY;
    for (uint16_t p = 0; p < module->numPatterns; ++p)
      if (int result = LoadPattern(p); result != 0) return result;
    return LoadSamples();
  }

  void Release() override {
    MemFree(patternBuffer_);
    patternBuffer_ = nullptr;
  }

  void GetFormatName(char* out) override { std::strcpy(out, "Farandole Composer"); }
  void GetLoaderVersion(char* out) override { std::strcpy(out, "FAR loader v0.4"); }

 private:
  // Orders stop at the first 0xFF (later positions keep pattern 0). numPatterns reaches the highest
  // stored pattern and also every pattern an order names, so that no order points past the tables
  // (a named pattern that is not stored plays as an empty one).
  void ReadOrders() {
    module->numOrders = orderBlock_.songLength;
    for (int i = 0; i < orderBlock_.songLength && orderBlock_.orders[i] != 0xFF; ++i)
      module->orders[i] = orderBlock_.orders[i];
    int patterns = 0;
    for (int p = 0; p < 256; ++p)
      if (orderBlock_.patternSize[p] != 0) patterns = p + 1;
    for (int i = 0; i < module->numOrders; ++i)
      patterns = std::max(patterns, module->orders[i] + 1);
    module->numPatterns = static_cast<uint16_t>(patterns);
  }

  int LoadPattern(uint16_t p) {
    uint32_t size = orderBlock_.patternSize[p];
    if (size == 0) return QX_OK;  // absent: empty tracks, 64 rows
    if (size < kFarPatternHeadBytes) return QX_ERR_CORRUPT;
    int64_t start = ImageTell();
    uint8_t breakRow = ReadU8();
    ReadU8();  // the pattern tempo
    // Cells beyond the 256 rows the buffer holds are skipped, as are rows beyond 256.
    uint32_t cells =
        std::min<uint32_t>((size - kFarPatternHeadBytes) / kFarCellBytes, kFarMaxCells);
    std::memset(patternBuffer_, 0, kFarMaxCells * kFarCellBytes);
    ReadBytes(patternBuffer_, cells * kFarCellBytes);
    ImageSeek(start + size, 0);
    if (ReadFailed()) return QX_ERR_CORRUPT;
    int rows = std::min(breakRow + 2, kFarMaxRows);
    module->patternRows[p] = static_cast<uint16_t>(rows);
    for (int c = 0; c < kFarChannels; ++c) {
      TrackBegin();
      for (int r = 0; r < rows; ++r) {
        WriteCell(patternBuffer_ + r * kFarRowBytes + c * kFarCellBytes);
        TrackEndRow();
      }
      uint8_t* track = TrackFinish();
      if (track == nullptr) return QX_ERR_NO_MEMORY;
      module->tracks[p * kFarChannels + c] = track;
    }
    return QX_OK;
  }

  static void WriteCell(const uint8_t* cell) {
    uint8_t note = cell[0];
    uint8_t volume = cell[2];
    uint8_t effect = cell[3] >> 4;
    uint8_t value = cell[3] & 0x0F;
    // Notes above the model's range (119) are not written.
    if (note != 0 && note + 35 < kNotes) {
      TrackInstrument(cell[1]);
      TrackNote(static_cast<uint8_t>(note + 35));
    }
    // The volume byte is the column's 0..15 plus one (0 = no volume); other values are not volumes.
    if (volume >= 1 && volume <= 16) TrackEffect(12, static_cast<uint8_t>((volume - 1) * 64 / 15));
    if (effect == 0xF) TrackEffect(15, value);
  }

  int LoadSamples() {
    uint8_t map[8];
    ReadBytes(map, 8);
    int slots = 0;
    for (int s = 0; s < kFarSlots; ++s)
      if (map[s / 8] & (1 << (s % 8))) slots = s + 1;
    module->numSamples = module->numInstruments = static_cast<uint16_t>(slots);
    if (!AllocSamples() || !AllocInstruments()) return QX_ERR_NO_MEMORY;
    for (int s = 0; s < slots; ++s) {
      if (!(map[s / 8] & (1 << (s % 8)))) continue;
      // A file that ends inside the sample headers keeps the samples read so far.
      if (ImageRemaining() < kFarSampleHeaderBytes) break;
      FarSampleHeader h;
      h.Read();
      MODSAMPLE& smp = module->samples[s];
      smp.name = DupName(h.name, sizeof h.name);
      module->instruments[s].name = DupName(h.name, sizeof h.name);
      smp.defaultVol = 64;
      smp.c4Speed = 8363;
      smp.fileOffset = static_cast<uint32_t>(ImageTell());
      smp.length = std::min(h.length, ImageRemaining());
      smp.flags = SMP_SIGNED;
      if (h.loopMode != 0) {
        smp.loopStart = h.loopStart;
        smp.loopEnd = h.loopEnd;
        smp.flags |= SMP_LOOP;
      }
      if (h.type & kFar16Bit) MakeSixteenBit(smp);
      KeepLoopInside(smp);
      ImageSeek(h.length, 1);
    }
    return QX_OK;
  }

  FarHeader header_{};
  FarOrderBlock orderBlock_{};
  uint8_t* patternBuffer_ = nullptr;  // 256 rows x 16 cells of 4 bytes
};

}  // namespace

std::unique_ptr<ModLoader> MakeLoaderFAR(MODDATA* module) {
  return std::make_unique<LoaderFAR>(module);
}
