// ScreamTracker 3 modules. Headers and patterns are reached through 16-byte paragraph pointers;
// patterns are packed per row; each S3M instrument becomes one sample and one instrument.
#include <cstdio>
#include <cstring>

#include "engine/debug.h"
#include "loaders/adpcm.h"
#include "loaders/loader_table.h"
#include "loaders/sample_bounds.h"
#include "model/commands.h"

namespace {

// File header at offset 0, 96 bytes, little-endian.
struct S3mHeader {
  uint8_t songName[28];      // title
  uint8_t marker;            // 0x1A; ignored
  uint8_t fileType;          // ignored
  uint16_t reserved;         // ignored
  uint16_t orderCount;       // bytes of the order list
  uint16_t instrumentCount;  // instruments = samples
  uint16_t patternCount;
  uint16_t flags;               // ignored
  uint16_t trackerVersion;      // 0x1320 = ScreamTracker 3.20
  uint16_t sampleFormat;        // 1 signed samples, anything else unsigned
  uint8_t tag[4];               // "SCRM"
  uint8_t globalVolume;         // ignored
  uint8_t initialSpeed;         // ticks per row
  uint8_t initialTempo;         // BPM
  uint8_t masterVolume;         // ignored
  uint8_t clickRemoval;         // ignored
  uint8_t panFlag;              // 0xFC: a panning table follows the pointers
  uint8_t reserved2[8];         // ignored
  uint16_t special;             // ignored
  uint8_t channelSettings[32];  // 0xFF disabled; below 8 left channels, others right
};
// Then: order list (orderCount bytes), instrument and pattern paragraph pointers (16 bits each),
// and the 32-byte panning table when panFlag is 0xFC.

void ReadHeader(S3mHeader& h) {
  ReadBytes(h.songName, sizeof h.songName);
  h.marker = ReadU8();
  h.fileType = ReadU8();
  h.reserved = ReadU16LE();
  h.orderCount = ReadU16LE();
  h.instrumentCount = ReadU16LE();
  h.patternCount = ReadU16LE();
  h.flags = ReadU16LE();
  h.trackerVersion = ReadU16LE();
  h.sampleFormat = ReadU16LE();
  ReadBytes(h.tag, sizeof h.tag);
  h.globalVolume = ReadU8();
  h.initialSpeed = ReadU8();
  h.initialTempo = ReadU8();
  h.masterVolume = ReadU8();
  h.clickRemoval = ReadU8();
  h.panFlag = ReadU8();
  ReadBytes(h.reserved2, sizeof h.reserved2);
  h.special = ReadU16LE();
  ReadBytes(h.channelSettings, sizeof h.channelSettings);
}

// Instrument (sample) header at its pointer x 16, 80 bytes.
struct S3mInstrument {
  uint8_t type;             // ignored
  uint8_t fileName[12];     // ignored
  uint8_t dataPointerHigh;  // sample data at ((high << 16) + low) x 16
  uint16_t dataPointerLow;
  uint32_t length;  // frames
  uint32_t loopBegin;
  uint32_t loopEnd;
  uint8_t volume;        // default volume 0..64
  uint8_t reserved;      // ignored
  uint8_t pack;          // 4: 8-bit data packed as 4-bit ADPCM (adpcm.h); others as stored
  uint8_t flags;         // bit 0 loop, bit 1 stereo (ignored), bit 2 16-bit
  uint32_t middleC;      // rate in Hz that plays middle C
  uint8_t internal[12];  // ignored
  uint8_t name[28];      // instrument name
  uint8_t tag[4];        // "SCRS" for a sampled instrument; anything else has no data
};
// S3mInstrument::flags bits.
constexpr uint8_t kS3mLoop = 0x01, kS3m16Bit = 0x04;

void ReadInstrumentHeader(S3mInstrument& s) {
  s.type = ReadU8();
  ReadBytes(s.fileName, sizeof s.fileName);
  s.dataPointerHigh = ReadU8();
  s.dataPointerLow = ReadU16LE();
  s.length = ReadU32LE();
  s.loopBegin = ReadU32LE();
  s.loopEnd = ReadU32LE();
  s.volume = ReadU8();
  s.reserved = ReadU8();
  s.pack = ReadU8();
  s.flags = ReadU8();
  s.middleC = ReadU32LE();
  ReadBytes(s.internal, sizeof s.internal);
  ReadBytes(s.name, sizeof s.name);
  ReadBytes(s.tag, sizeof s.tag);
}

// Pattern at its pointer x 16: packed length (16 bits, not used to bound the reading), then 64
// packed rows. A row is a list of entries ending with the byte 0; an entry is a byte b naming
// channel b & 0x1F and followed by note and instrument (b & 0x20), volume (b & 0x40), command and
// info (b & 0x80).
constexpr uint8_t kHasNote = 0x20, kHasVolume = 0x40, kHasCommand = 0x80;

// One unpacked cell; 0xFF = empty field. Note: high nibble octave, low nibble semitone, 0xFE note
// cut.
struct S3mCell {
  uint8_t note, instrument, volume, command, info;
};

constexpr int kS3mChannels = 32;
constexpr int kS3mRows = 64;
constexpr uint8_t kEmpty = 0xFF;
constexpr uint8_t kNoteCut = 0xFE;
constexpr uint8_t kDisabled = 0xFF;
constexpr uint8_t kPackAdpcm = 4;

// Order entries 0xFE (marker) and 0xFF (end) are dropped, so patterns 0..253 are all an order can
// name; instrument byte 0xFF means "none", so instruments 1..254 are all a cell can name.
constexpr uint16_t kMaxPatterns = 254;
constexpr uint16_t kMaxInstruments = 254;

// Effect letters (1 = A) to track commands.
enum class Write : uint8_t {
  kNothing,  // no command
  kPlain,    // code and info, always (also for info 0)
  kEffect,   // classic effect through TrackEffect (nothing for effect 0 with info 0)
  kSpecial,  // S: sub-command table below
  kTempo,    // T: only above 0x20
  kUnknown,  // dropped with a diagnostic
};
constexpr uint8_t kNoPrefix = 0xFF;
struct S3mCommand {
  Write how;
  uint8_t code;                // command code (kPlain) or classic effect number (kEffect)
  uint8_t prefix = kNoPrefix;  // classic effect written with parameter 0 first (K, L)
};
constexpr S3mCommand kCommands[] = {
    {Write::kNothing, 0},                    // 0
    {Write::kPlain, CMD_SPEED},              // A set speed
    {Write::kEffect, 11},                    // B jump (CMD_JUMP)
    {Write::kEffect, 13},                    // C break (CMD_BREAK), two decimal digits as stored
    {Write::kPlain, CMD_VOL_SLIDE_FINE},     // D volume slide
    {Write::kPlain, CMD_PORTA_DOWN_FINE},    // E slide down
    {Write::kPlain, CMD_PORTA_UP_FINE},      // F slide up
    {Write::kEffect, 3},                     // G tone portamento (CMD_TONE_PORTA)
    {Write::kEffect, 4},                     // H vibrato (CMD_VIBRATO)
    {Write::kPlain, CMD_TREMOR},             // I tremor
    {Write::kEffect, 0},                     // J arpeggio (CMD_ARPEGGIO)
    {Write::kPlain, CMD_VOL_SLIDE_FINE, 4},  // K vibrato + volume slide
    {Write::kPlain, CMD_VOL_SLIDE_FINE, 3},  // L tone portamento + volume slide
    {Write::kUnknown, 0},                    // M
    {Write::kUnknown, 0},                    // N
    {Write::kPlain, CMD_OFFSET},             // O sample offset
    {Write::kUnknown, 0},                    // P
    {Write::kPlain, CMD_RETRIG},             // Q retrigger
    {Write::kPlain, CMD_TREMOLO},            // R tremolo
    {Write::kSpecial, 0},                    // S special
    {Write::kTempo, CMD_TEMPO},              // T tempo
    {Write::kUnknown, 0},                    // U
    {Write::kUnknown, 0},                    // V
    {Write::kUnknown, 0},                    // W
    {Write::kEffect, 8},                     // X panning (CMD_SET_PAN)
};
constexpr int kCommandCount = sizeof kCommands / sizeof kCommands[0];

// The S sub-commands Scream Tracker has, each stored as the extended command it stands for (S0 the
// filter switch, S1 glissando, S2 finetune, S3/S4 the waveforms, S8 panning, SB..SE loop, cut,
// delay and pattern delay); the others are dropped.
constexpr bool kScreamTrackerSpecial[16] = {true, true,  true,  true, true, false, false, false,
                                            true, false, false, true, true, true,  true,  false};

void WriteCommand(uint8_t command, uint8_t info, int row) {
  if (command >= kCommandCount || kCommands[command].how == Write::kUnknown) {
    DebugTrace("S3M UNKNOWN COMMAND $%x val:$%x line:%d", command, info, row);
    return;
  }
  const S3mCommand& c = kCommands[command];
  switch (c.how) {
    case Write::kNothing:
    case Write::kUnknown:
      break;
    case Write::kPlain:
      if (c.prefix != kNoPrefix) TrackEffect(c.prefix, 0);
      TrackPutByte(c.code);
      TrackPutByte(info);
      break;
    case Write::kEffect:
      TrackEffect(c.code, info);
      break;
    case Write::kSpecial:
      if (kScreamTrackerSpecial[info >> 4]) TrackEffect(14, SpecialAsExtended(info));
      break;
    case Write::kTempo:
      if (info > 0x20) {
        TrackPutByte(c.code);
        TrackPutByte(info);
      }
      break;
  }
}

void WriteCell(const S3mCell& cell, int row) {
  if (cell.instrument != 0 && cell.instrument != kEmpty)
    TrackInstrument(static_cast<uint8_t>(cell.instrument - 1));
  if (cell.note == kNoteCut) {
    TrackPutByte(CMD_NOTE_CUT);
  } else if (cell.note != kEmpty) {
    // A semitone nibble above 11 is counted as stored; notes past the model's range are dropped.
    int note = (cell.note >> 4) * 12 + (cell.note & 0x0F);
    if (note < kNotes)
      TrackNote(static_cast<uint8_t>(note));
    else
      DebugTrace("S3M note $%x out of range line:%d", cell.note, row);
  }
  if (cell.volume != kEmpty) TrackEffect(12, cell.volume);
  if (cell.command != kEmpty) WriteCommand(cell.command, cell.info, row);
}

uint8_t* EmptyTrack(int rows) {
  TrackBegin();
  for (int r = 0; r < rows; ++r) TrackEndRow();
  return TrackFinish();
}

class LoaderS3M final : public ModLoader {
 public:
  using ModLoader::ModLoader;

  Identity Identify() override;
  int Prepare() override;
  int Load() override;
  void Release() override;
  void GetFormatName(char* out) override { std::strcpy(out, "Scream tracker 3.x"); }
  void GetLoaderVersion(char* out) override { std::strcpy(out, "S3M loader v0.4"); }
  SampleRead ReadSampleData(void* buffer, uint16_t flags, uint32_t length,
                            uint32_t fileOffset) override {
    return ReadAdpcmSample(buffer, flags, length, fileOffset);
  }

 private:
  void SetChannels();
  void ReadOrders();
  int ReadInstrument(uint16_t i);
  int ReadPattern(uint16_t p);
  void UnpackPattern();

  S3mHeader header_{};
  S3mCell* cells_ =
      nullptr;  // one unpacked pattern, slot-major: cell (slot, row) at slot * 64 + row
  uint16_t* pointers_ = nullptr;    // instrument pointers, then pattern pointers, as in the file
  uint8_t slotOf_[kS3mChannels]{};  // buffer slot of each S3M channel, kDisabled for a disabled one
};

Identity LoaderS3M::Identify() {
  uint8_t tag[4];
  ImageSeek(44, 0);
  ReadBytes(tag, 4);
  return MineIf(std::memcmp(tag, "SCRM", 4) == 0);
}

int LoaderS3M::Prepare() {
  cells_ = MemAllocOf<S3mCell>(kS3mChannels * kS3mRows);
  return cells_ == nullptr ? QX_ERR_NO_MEMORY : QX_OK;
}

int LoaderS3M::Load() {
  ReadHeader(header_);
  if (ReadFailed()) return QX_ERR_CORRUPT;

  char name[32];
  std::snprintf(name, sizeof name, "ScreamTracker v%x.%02x", (header_.trackerVersion & 0x0F00) >> 8,
                header_.trackerVersion & 0xFF);
  if (!SetTrackerName(name)) return QX_ERR_NO_MEMORY;
  module->title = DupName(header_.songName, sizeof header_.songName);
  uint16_t instruments =
      header_.instrumentCount < kMaxInstruments ? header_.instrumentCount : kMaxInstruments;
  module->numPatterns = header_.patternCount < kMaxPatterns ? header_.patternCount : kMaxPatterns;
  module->numInstruments = module->numSamples = instruments;
  module->initSpeed = header_.initialSpeed;
  // The tick length divides by the tempo.
  module->initTempo = header_.initialTempo != 0 ? header_.initialTempo : 125;
  SetChannels();
  ReadOrders();
  if (module->numOrders == 0) return QX_ERR_CORRUPT;

  uint32_t pointerCount = uint32_t{header_.instrumentCount} + header_.patternCount;
  if (ImageRemaining() < pointerCount * 2) return QX_ERR_CORRUPT;
  pointers_ = MemAllocOf<uint16_t>(pointerCount);
  if (pointers_ == nullptr) return QX_ERR_NO_MEMORY;
  ReadU16LEArray(pointers_, pointerCount);
  if (header_.panFlag == 0xFC) {
    uint8_t pans[kS3mChannels];
    ReadBytes(pans, sizeof pans);
    for (int c = 0; c < module->numChannels; ++c)
      if (pans[c] & 0x20) module->chanPan[c] = static_cast<uint8_t>((pans[c] & 0x0F) * 16);
  }
  if (ReadFailed()) return QX_ERR_CORRUPT;
  if (!AllocSamples() || !AllocInstruments()) return QX_ERR_NO_MEMORY;
  for (uint16_t i = 0; i < instruments; ++i)
    if (int result = ReadInstrument(i); result != QX_OK) return result;

  uint16_t filePatterns = module->numPatterns;
  bool added = false;
  for (uint16_t o = 0; o < module->numOrders; ++o) {
    if (module->orders[o] >= filePatterns) {
      module->orders[o] = static_cast<uint8_t>(filePatterns);
      added = true;
    }
  }
  if (added) ++module->numPatterns;
  module->numTracks = static_cast<uint16_t>(module->numPatterns * module->numChannels);
  if (!AllocTrackTable() || !AllocPatternTables()) return QX_ERR_NO_MEMORY;
  for (uint16_t p = 0; p < filePatterns; ++p)
    if (int result = ReadPattern(p); result != QX_OK) return result;
  if (added) {
    for (int c = 0; c < module->numChannels; ++c) {
      uint8_t* track = EmptyTrack(kS3mRows);
      if (track == nullptr) return QX_ERR_NO_MEMORY;
      module->tracks[filePatterns * module->numChannels + c] = track;
    }
  }
  module->songFlags |= SONG_S3M_RULES;
  return QX_OK;
}

// Module channel c carries S3M channel c up to the highest enabled one; disabled ones stay silent.
void LoaderS3M::SetChannels() {
  uint8_t nextSlot = 0;
  module->numChannels = 0;
  for (int c = 0; c < kS3mChannels; ++c) {
    uint8_t setting = header_.channelSettings[c];
    if (setting == kDisabled) {
      slotOf_[c] = kDisabled;
      continue;
    }
    slotOf_[c] = nextSlot++;
    module->chanPan[c] = setting < 8 ? 0x30 : 0xC0;
    module->numChannels = static_cast<uint8_t>(c + 1);
  }
}

// Markers (0xFE) and end marks (0xFF) are dropped wherever they stand; at most 256 entries are
// kept.
void LoaderS3M::ReadOrders() {
  uint16_t kept = 0;
  for (uint16_t i = 0; i < header_.orderCount; ++i) {
    uint8_t entry = ReadU8();
    if (entry < 0xFE && kept < kMaxOrders) module->orders[kept++] = entry;
  }
  module->numOrders = kept;
}

int LoaderS3M::ReadInstrument(uint16_t i) {
  S3mInstrument ins;
  ImageSeek(int64_t{pointers_[i]} * 16, 0);
  ReadInstrumentHeader(ins);
  if (ReadFailed()) return QX_ERR_CORRUPT;
  module->instruments[i].name = DupName(ins.name, sizeof ins.name);
  MODSAMPLE& smp = module->samples[i];
  smp.c4Speed = static_cast<int32_t>(ins.middleC);
  smp.length = ins.length;
  smp.loopStart = ins.loopBegin;
  smp.loopEnd = ins.loopEnd;
  smp.defaultVol = ins.volume < 64 ? ins.volume : 64;
  smp.fileOffset = ((uint32_t{ins.dataPointerHigh} << 16) + ins.dataPointerLow) * 16;
  smp.flags = 0;
  if (ins.flags & kS3mLoop) smp.flags |= SMP_LOOP;
  if (ins.flags & kS3m16Bit) smp.flags |= SMP_16BIT;
  if (header_.sampleFormat == 1) smp.flags |= SMP_SIGNED;
  if (std::memcmp(ins.tag, "SCRS", 4) != 0) smp.length = 0;
  if (ins.pack == kPackAdpcm && !(smp.flags & SMP_16BIT)) {
    // Decodes to signed values; a truncated file cuts the sample.
    smp.flags |= SMP_SIGNED | SMP_PACKED_ADPCM4;
    smp.length = AdpcmFramesInImage(smp.fileOffset, smp.length);
  }
  KeepLoopInside(smp);
  return QX_OK;
}

int LoaderS3M::ReadPattern(uint16_t p) {
  const uint16_t* patternPointers = pointers_ + header_.instrumentCount;
  // A pattern at the pointer of an earlier one plays that one's tracks.
  for (uint16_t q = 0; q < p; ++q) {
    if (patternPointers[q] == patternPointers[p]) {
      SharePattern(*module, p, q);
      return QX_OK;
    }
  }
  ImageSeek(int64_t{patternPointers[p]} * 16, 0);
  uint16_t packedLength = ReadU16LE();
  if (packedLength == 0)
    std::memset(cells_, kEmpty, sizeof(S3mCell) * kS3mChannels * kS3mRows);
  else
    UnpackPattern();
  for (int c = 0; c < module->numChannels; ++c) {
    uint8_t* track;
    if (slotOf_[c] == kDisabled) {
      track = EmptyTrack(kS3mRows);
    } else {
      const S3mCell* column = cells_ + slotOf_[c] * kS3mRows;
      TrackBegin();
      for (int r = 0; r < kS3mRows; ++r) {
        WriteCell(column[r], r);
        TrackEndRow();
      }
      track = TrackFinish();
    }
    if (track == nullptr) return QX_ERR_NO_MEMORY;
    module->tracks[p * module->numChannels + c] = track;
  }
  return QX_OK;
}

// Reads until 64 row ends; past the image end every byte reads as 0, which ends a row.
void LoaderS3M::UnpackPattern() {
  std::memset(cells_, kEmpty, sizeof(S3mCell) * kS3mChannels * kS3mRows);
  for (int row = 0; row < kS3mRows;) {
    uint8_t b = ReadU8();
    if (b == 0) {
      ++row;
      continue;
    }
    uint8_t slot = slotOf_[b & 0x1F];
    S3mCell discard;
    S3mCell& cell = slot == kDisabled ? discard : cells_[slot * kS3mRows + row];
    if (b & kHasNote) {
      cell.note = ReadU8();
      cell.instrument = ReadU8();
    }
    if (b & kHasVolume) cell.volume = ReadU8();
    if (b & kHasCommand) {
      cell.command = ReadU8();
      cell.info = ReadU8();
    }
  }
}

void LoaderS3M::Release() {
  MemFree(cells_);
  cells_ = nullptr;
  MemFree(pointers_);
  pointers_ = nullptr;
}

}  // namespace

std::unique_ptr<ModLoader> MakeLoaderS3M(MODDATA* module) {
  return std::make_unique<LoaderS3M>(module);
}
