// MultiTracker modules (.mtm): patterns are lists of tracks shared between patterns, so the file's
// tracks become the module's tracks one for one and its pattern table becomes patternTracks.
#include <cstdio>
#include <cstring>

#include "engine/debug.h"
#include "loaders/loader_table.h"
#include "loaders/sample_bounds.h"

namespace {

constexpr int kMtmChannels = 32;     // track numbers per pattern in the file
constexpr int kMtmRows = 64;         // rows of every track
constexpr int kMtmOrderBytes = 128;  // stored order entries
constexpr int kMtmRowBytes = 3;
constexpr uint32_t kMtmTrackBytes = kMtmRows * kMtmRowBytes;

// File header, offsets 0..65, little-endian.
struct MtmHeader {
  char magic[3];              // "MTM"
  uint8_t version;            // high nibble major, low nibble minor
  char songName[20];          // title
  uint16_t storedTracks;      // tracks in the file; the empty track 0 is not stored
  uint8_t lastPattern;        // numPatterns - 1
  uint8_t lastOrder;          // numOrders - 1
  uint16_t commentLength;     // bytes of the comment (40-byte lines)
  uint8_t sampleCount;        // samples, one instrument each
  uint8_t attribute;          // unused
  uint8_t rowsPerTrack;       // unused: tracks always have 64 rows
  uint8_t channelCount;       // pattern channels
  uint8_t pan[kMtmChannels];  // channel panning 0..15
};

// Sample header, 37 bytes.
struct MtmSample {
  char name[22];
  uint32_t length;     // bytes
  uint32_t loopStart;  // bytes
  uint32_t loopEnd;    // bytes
  uint8_t finetune;    // low nibble, 8..15 are -8..-1
  uint8_t volume;      // 0..64
  uint8_t attribute;   // bit 0: 16-bit data
};
constexpr uint8_t kMtm16Bit = 0x01;  // MtmSample::attribute

void ReadHeader(MtmHeader& h) {
  ReadBytes(h.magic, sizeof h.magic);
  h.version = ReadU8();
  ReadBytes(h.songName, sizeof h.songName);
  h.storedTracks = ReadU16LE();
  h.lastPattern = ReadU8();
  h.lastOrder = ReadU8();
  h.commentLength = ReadU16LE();
  h.sampleCount = ReadU8();
  h.attribute = ReadU8();
  h.rowsPerTrack = ReadU8();
  h.channelCount = ReadU8();
  ReadBytes(h.pan, sizeof h.pan);
}

void ReadSampleHeader(MtmSample& s) {
  ReadBytes(s.name, sizeof s.name);
  s.length = ReadU32LE();
  s.loopStart = ReadU32LE();
  s.loopEnd = ReadU32LE();
  s.finetune = ReadU8();
  s.volume = ReadU8();
  s.attribute = ReadU8();
}

// Row: note = b0 >> 2 (0 none); instrument = (b0 & 3) << 4 | b1 >> 4 (1-based); effect = b1 & 15.
void TranslateRow(const uint8_t* row) {
  uint8_t note = row[0] >> 2;
  uint8_t instrument = static_cast<uint8_t>((row[0] & 0x03) << 4 | row[1] >> 4);
  uint8_t effect = row[1] & 0x0F;
  uint8_t param = row[2];
  if (instrument != 0) TrackInstrument(static_cast<uint8_t>(instrument - 1));
  if (note != 0) TrackNote(static_cast<uint8_t>(note + 24));
  // A volume slide up ignores the down nibble.
  if (effect == 0x0A && (param & 0xF0) != 0) param &= 0xF0;
  // MOD numbering, the break row included (two decimal digits, as the sequencer reads it).
  TrackEffect(effect, param);
}

uint8_t* TranslateTrack(const uint8_t* rows) {
  TrackBegin();
  for (int r = 0; r < kMtmRows; ++r) {
    TranslateRow(rows + r * kMtmRowBytes);
    TrackEndRow();
  }
  return TrackFinish();
}

class LoaderMTM final : public ModLoader {
 public:
  using ModLoader::ModLoader;

  Identity Identify() override {
    char magic[3];
    ReadBytes(magic, sizeof magic);
    return MineIf(std::memcmp(magic, "MTM", 3) == 0);
  }

  int Prepare() override {
    header_ = MemAllocOf<MtmHeader>(1);
    trackBuffer_ = static_cast<uint8_t*>(MemAlloc(kMtmTrackBytes));
    return header_ != nullptr && trackBuffer_ != nullptr ? QX_OK : QX_ERR_NO_MEMORY;
  }

  int Load() override {
    MtmHeader& h = *header_;
    ReadHeader(h);
    if (ReadFailed()) return QX_ERR_CORRUPT;
    // The pattern table holds 32 channels, and track numbers are 16-bit with track 0 added.
    if (h.channelCount > kMtmChannels || h.storedTracks == 0xFFFF) return QX_ERR_CORRUPT;

    char name[32];
    std::snprintf(name, sizeof name, "MultiTracker v%d.%d", h.version >> 4, h.version & 0x0F);
    if (!SetTrackerName(name)) return QX_ERR_NO_MEMORY;
    module->initSpeed = 6;
    module->initTempo = 125;
    module->numChannels = h.channelCount;
    module->numTracks = static_cast<uint16_t>(h.storedTracks + 1);
    module->title = DupName(h.songName, sizeof h.songName);
    module->numOrders = static_cast<uint16_t>(h.lastOrder + 1);
    module->numPatterns = static_cast<uint16_t>(h.lastPattern + 1);
    for (int c = 0; c < kMtmChannels; ++c) module->chanPan[c] = static_cast<uint8_t>(h.pan[c] * 16);
    module->numSamples = module->numInstruments = h.sampleCount;

    if (AllocInstruments() == nullptr || AllocSamples() == nullptr) return QX_ERR_NO_MEMORY;
    for (uint16_t i = 0; i < module->numSamples; ++i) {
      if (int result = LoadSample(i); result != QX_OK) return result;
    }

    ReadBytes(module->orders, kMtmOrderBytes);
    if (ReadFailed()) return QX_ERR_CORRUPT;
    FitOrders();

    if (!AllocTrackTable() || !AllocPatternTables()) return QX_ERR_NO_MEMORY;
    static constexpr uint8_t kEmptyTrack[kMtmTrackBytes] = {};
    module->tracks[0] = TranslateTrack(kEmptyTrack);
    if (module->tracks[0] == nullptr) return QX_ERR_NO_MEMORY;
    for (uint32_t t = 1; t < module->numTracks; ++t) {
      ReadBytes(trackBuffer_, kMtmTrackBytes);
      if (ReadFailed()) return QX_ERR_CORRUPT;
      module->tracks[t] = TranslateTrack(trackBuffer_);
      if (module->tracks[t] == nullptr) return QX_ERR_NO_MEMORY;
    }

    // Numbers at or beyond numTracks stay as stored: the player plays them as empty channels.
    for (uint16_t p = 0; p < module->numPatterns; ++p) {
      uint16_t numbers[kMtmChannels];
      ReadU16LEArray(numbers, kMtmChannels);
      for (int c = 0; c < module->numChannels; ++c)
        module->patternTracks[p * module->numChannels + c] = numbers[c];
    }
    // A file cut inside the pattern table would otherwise play silent patterns.
    if (ReadFailed()) return QX_ERR_CORRUPT;

    // The comment is the last thing before the sample data.
    if (!ReadSongMessage(h.commentLength, 2)) return QX_ERR_NO_MEMORY;
    return QX_OK;
  }

  void Release() override {
    MemFree(header_);
    header_ = nullptr;
    MemFree(trackBuffer_);
    trackBuffer_ = nullptr;
  }

  void GetFormatName(char* out) override { std::strcpy(out, "MultiTracker"); }
  void GetLoaderVersion(char* out) override { std::strcpy(out, "MTM loader v0.4"); }

 private:
  int LoadSample(uint16_t i) {
    MtmSample s;
    ReadSampleHeader(s);
    if (ReadFailed()) return QX_ERR_CORRUPT;
    module->instruments[i].name = DupName(s.name, sizeof s.name);
    MODSAMPLE& smp = module->samples[i];
    smp.name = DupName(s.name, sizeof s.name);
    smp.fileOffset = 0;
    smp.c4Speed = finetuneSpeeds[s.finetune & 0x0F];
    smp.length = s.length;
    smp.loopStart = s.loopStart;
    smp.loopEnd = s.loopEnd;
    smp.defaultVol = s.volume;
    smp.flags = (s.loopEnd > s.loopStart && s.loopEnd - s.loopStart > 2) ? SMP_LOOP : 0;
    if (s.attribute & kMtm16Bit) MakeSixteenBit(smp);
    KeepLoopInside(smp);
    return QX_OK;
  }

  // Only 128 order entries are stored, and every entry in use must name a pattern of the file: the
  // list ends before the first one that does not.
  void FitOrders() {
    if (module->numOrders > kMtmOrderBytes) module->numOrders = kMtmOrderBytes;
    for (uint16_t o = 0; o < module->numOrders; ++o) {
      if (module->orders[o] < module->numPatterns) continue;
      DebugTrace("MTM order %d names missing pattern %d", o, module->orders[o]);
      module->numOrders = o;
      break;
    }
  }

  MtmHeader* header_ = nullptr;
  uint8_t* trackBuffer_ = nullptr;
};

}  // namespace

std::unique_ptr<ModLoader> MakeLoaderMTM(MODDATA* module) {
  return std::make_unique<LoaderMTM>(module);
}
