// FastTracker 2 extended modules. Instruments carry their own samples, a note-to-sample map, volume
// and panning envelopes, a fadeout and an auto-vibrato; all samples are numbered consecutively in
// the model. Samples are stored delta-coded; pitch is finetune plus relative note, the latter
// folded into the instruments' note maps.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/debug.h"
#include "loaders/adpcm.h"
#include "loaders/loader_table.h"
#include "loaders/sample_bounds.h"

namespace {

// File header at offset 0, little-endian. From version 1.04 on, the patterns follow the header and
// each instrument its sample headers and data; versions 1.02 and 1.03 store all instruments with
// their sample headers first, then the patterns, then the data of all samples.
struct XmHeader {
  uint8_t idText[17];       // "Extended Module: "
  uint8_t moduleName[20];   // title
  uint8_t marker;           // 0x1A; ignored
  uint8_t trackerName[20];  // blank or FastTracker 2's own: its pattern-loop rule applies
  uint16_t version;         // 0x0104 = FastTracker v1.04
  uint32_t headerSize;  // bytes from offset 60 to the first pattern (the order table may be short)
  uint16_t songLength;  // orders
  uint16_t restartPosition;  // restartOrder
  uint16_t channelCount;
  uint16_t patternCount;
  uint16_t instrumentCount;
  uint16_t flags;         // bit 0: linear frequency table
  uint16_t defaultTempo;  // ticks per row
  uint16_t defaultBpm;
  uint8_t orderTable[256];  // pattern per order; only headerSize - 20 bytes of it are in the file
};
constexpr uint16_t kXmLinearFreq = 0x01;     // XmHeader::flags: the linear frequency table
constexpr uint32_t kFixedHeader = 20;        // header bytes from offset 60 before the order table
constexpr uint16_t kPatternsFirst = 0x0104;  // versions before it store the instruments first

// FastTracker 2 itself names itself so (some versions with a blank before the 2) or not at all.
bool WrittenByFastTracker2(const uint8_t (&name)[20]) {
  size_t length = sizeof name;
  while (length > 0 && (name[length - 1] == ' ' || name[length - 1] == 0)) --length;
  const std::string_view text(reinterpret_cast<const char*>(name), length);
  return text.empty() || text == "FastTracker v2.00" || text == "FastTracker v 2.00";
}

void ReadHeader(XmHeader& h) {
  ReadBytes(h.idText, sizeof h.idText);
  ReadBytes(h.moduleName, sizeof h.moduleName);
  h.marker = ReadU8();
  ReadBytes(h.trackerName, sizeof h.trackerName);
  h.version = ReadU16LE();
  h.headerSize = ReadU32LE();
  h.songLength = ReadU16LE();
  h.restartPosition = ReadU16LE();
  h.channelCount = ReadU16LE();
  h.patternCount = ReadU16LE();
  h.instrumentCount = ReadU16LE();
  h.flags = ReadU16LE();
  h.defaultTempo = ReadU16LE();
  h.defaultBpm = ReadU16LE();
  std::memset(h.orderTable, 0, sizeof h.orderTable);
  uint32_t orderBytes = h.headerSize > kFixedHeader ? h.headerSize - kFixedHeader : 0;
  ReadBytes(h.orderTable, std::min<uint32_t>(orderBytes, sizeof h.orderTable));
}

// Pattern header, then its packed cells.
struct XmPatternHeader {
  uint32_t headerLength;  // from the start of this field to the cells
  uint8_t packingType;    // ignored
  uint16_t rows;          // patternRows; one byte + 1 in the 8-byte header of version 1.02
  uint16_t packedSize;    // bytes of cells; 0 = empty pattern, no cells follow
};

// Cell: a first byte b. With bit 0x80, the fields present follow: note (b & 0x01), instrument
// (0x02), volume (0x04), effect (0x08), parameter (0x10). Otherwise b is the note and the four
// others follow.
struct XmCell {
  uint8_t note;        // 0 none, 1..96 notes, 97 key off
  uint8_t instrument;  // 0 or 0xFF none
  uint8_t volume;      // volume column
  uint8_t effect;
  uint8_t parameter;
};

// Instrument header; the fields from sampleHeaderSize on are there only when size > 29, the map and
// everything after it only when the instrument also has samples.
struct XmInstrument {
  uint32_t size;  // bytes of the header from this field on
  uint8_t name[22];
  uint8_t type;  // ignored
  uint16_t sampleCount;
  uint32_t sampleHeaderSize;  // ignored (always 40)
  uint8_t noteSample[96];     // sample of the instrument per note
  uint16_t volPoints[24];     // 12 points of (tick, value 0..64)
  uint16_t panPoints[24];     // 12 points of (tick, value 0..64, 32 = centre)
  uint8_t volCount, panCount;
  uint8_t volSustain, volLoopStart, volLoopEnd;
  uint8_t panSustain, panLoopStart, panLoopEnd;
  uint8_t volType, panType;  // bit 0 on, bit 1 sustain, bit 2 loop
  uint8_t vibratoType, vibratoSweep, vibratoDepth, vibratoRate;
  uint16_t fadeout;
};
constexpr uint32_t kShortInstrument = 29;  // bytes up to and including sampleCount
constexpr int kXmEnvPoints = 12;

// Sample header, 40 bytes; the data of an instrument's samples follows all its headers, in order.
struct XmSample {
  uint32_t length;      // bytes
  uint32_t loopStart;   // bytes
  uint32_t loopLength;  // bytes
  uint8_t volume;       // 0..64
  int8_t finetune;      // -128..127
  uint8_t type;         // bits 0-1 loop (0 none, 1 forward, 2 ping-pong, 3 both), bit 4 16-bit
  uint8_t panning;      // 0..255
  int8_t relativeNote;
  uint8_t reserved;  // 0xAD: an 8-bit sample packed as 4-bit ADPCM (adpcm.h)
  uint8_t name[22];
  // Taken from the instrument and the file position, not part of the 40 bytes:
  uint32_t dataOffset;
  uint8_t vibratoType, vibratoSweep, vibratoDepth, vibratoRate;
};
// XmSample::type bits.
constexpr uint8_t kXmLoopBits = 0x03, kXmPingPong = 0x02, kXm16Bit = 0x10;

void ReadSampleHeader(XmSample& s) {
  s.length = ReadU32LE();
  s.loopStart = ReadU32LE();
  s.loopLength = ReadU32LE();
  s.volume = ReadU8();
  s.finetune = static_cast<int8_t>(ReadU8());
  s.type = ReadU8();
  s.panning = ReadU8();
  s.relativeNote = static_cast<int8_t>(ReadU8());
  s.reserved = ReadU8();
  ReadBytes(s.name, sizeof s.name);
}

// Order bytes can name patterns 0..255; instrument byte 0xFF means "none", so a cell names 1..254;
// and the model's noteSample bytes keep 0xFF for "no sample", so samples 0..254 can be played.
constexpr uint16_t kMaxPatterns = 256;
constexpr uint16_t kMaxInstruments = 254;
constexpr uint16_t kMaxSamples = 255;
// The track writer makes room only when a command is written, so a track must not end in a run of
// more empty rows than a nearly full buffer can take; 256 rows (FastTracker's limit) always fit.
constexpr uint16_t kMaxRows = 256;
constexpr uint8_t kNoSample = 0xFF;
constexpr uint8_t kNoInstrument = 0xFF;
constexpr uint8_t kKeyOff = 97;
constexpr uint8_t kAdpcmMark = 0xAD;

bool PackedAdpcm(const XmSample& s) {
  return s.reserved == kAdpcmMark && !(s.type & kXm16Bit);
}
// Bytes the sample's data takes in the file.
uint64_t StoredBytes(const XmSample& s) {
  return PackedAdpcm(s) ? AdpcmPackedBytes(s.length) : s.length;
}

// XM auto-vibrato waveform (0 sine, 1 square, 2 ramp down, 3 ramp up) to the oscillator's.
constexpr uint8_t ConvertVibratoType(uint8_t type) {
  return type == 1 ? 2 : (type == 2 || type == 3) ? 1 : 0;
}

// Volume column by its high nibble (low nibble y).
enum class Vol : uint8_t {
  kNothing,
  kSetVolume,
  kSlideMem,
  kSlideMemUp,
  kEffect,
  kEffectHigh,
  kPanSlide,
  kPanSlideUp
};
struct XmVolume {
  Vol how;
  uint8_t code;  // classic effect number (kEffect, kEffectHigh) or command code
  uint8_t base;  // added to y (kEffect)
};
constexpr XmVolume kVolumeColumn[16] = {
    {Vol::kNothing, 0, 0},                     // 0x00..0x0F
    {Vol::kSetVolume, 12, 0},                  // 0x10..0x1F set volume (CMD_SET_VOL)
    {Vol::kSetVolume, 12, 0},                  // 0x20..
    {Vol::kSetVolume, 12, 0},                  // 0x30..
    {Vol::kSetVolume, 12, 0},                  // 0x40..
    {Vol::kSetVolume, 12, 0},                  // 0x50 only (0x51..0x5F nothing)
    {Vol::kSlideMem, CMD_VOL_SLIDE_MEM, 0},    // 0x6y slide down
    {Vol::kSlideMemUp, CMD_VOL_SLIDE_MEM, 0},  // 0x7y slide up
    {Vol::kEffect, 14, 0xB0},                  // 0x8y fine volume down (CMD_EXTENDED)
    {Vol::kEffect, 14, 0xA0},                  // 0x9y fine volume up
    {Vol::kEffectHigh, 4, 0},                  // 0xAy vibrato speed (CMD_VIBRATO)
    {Vol::kEffect, 4, 0},                      // 0xBy vibrato depth
    {Vol::kEffectHigh, 8, 0},                  // 0xCy set panning (CMD_SET_PAN)
    {Vol::kPanSlide, CMD_PAN_SLIDE, 0},        // 0xDy pan slide left
    {Vol::kPanSlideUp, CMD_PAN_SLIDE, 0},      // 0xEy pan slide right
    {Vol::kEffectHigh, 3, 0},                  // 0xFy tone portamento (CMD_TONE_PORTA)
};

void WriteVolume(uint8_t v) {
  const XmVolume& c = kVolumeColumn[v >> 4];
  uint8_t y = v & 0x0F;
  switch (c.how) {
    case Vol::kNothing:
      break;
    case Vol::kSetVolume:
      if (v <= 0x50) TrackEffect(c.code, static_cast<uint8_t>(v - 0x10));
      break;
    case Vol::kSlideMem:
    case Vol::kPanSlide:
      if (y != 0) {
        TrackPutByte(c.code);
        TrackPutByte(y);
      }
      break;
    case Vol::kSlideMemUp:
    case Vol::kPanSlideUp:
      if (y != 0) {
        TrackPutByte(c.code);
        TrackPutByte(static_cast<uint8_t>(y << 4));
      }
      break;
    case Vol::kEffect:
      TrackEffect(c.code, static_cast<uint8_t>(c.base + y));
      break;
    case Vol::kEffectHigh:
      TrackEffect(c.code, static_cast<uint8_t>(y << 4));
      break;
  }
}

// Effect numbers 0..35 (0..9, then A = 10 ... Z = 35).
enum class Fx : uint8_t { kUnknown, kClassic, kPlain, kGlobalVolume, kKeyOff, kExtraFine };
struct XmEffect {
  Fx how;
  uint8_t code = 0;  // command code for kPlain
};
constexpr XmEffect kEffects[36] = {
    {Fx::kClassic},                   // 0 arpeggio
    {Fx::kClassic},                   // 1 portamento up
    {Fx::kClassic},                   // 2 portamento down
    {Fx::kClassic},                   // 3 tone portamento
    {Fx::kClassic},                   // 4 vibrato
    {Fx::kClassic},                   // 5 tone portamento + volume slide
    {Fx::kClassic},                   // 6 vibrato + volume slide
    {Fx::kClassic},                   // 7 tremolo
    {Fx::kClassic},                   // 8 set panning
    {Fx::kClassic},                   // 9 sample offset
    {Fx::kPlain, CMD_VOL_SLIDE_MEM},  // A volume slide
    {Fx::kClassic},                   // B jump
    {Fx::kClassic},                   // C set volume
    {Fx::kClassic},                   // D break
    {Fx::kClassic},                   // E extended
    {Fx::kClassic},                   // F speed or tempo
    {Fx::kGlobalVolume},              // G global volume
    {Fx::kPlain, CMD_GVOL_SLIDE},     // H global volume slide
    {Fx::kUnknown},                   // I
    {Fx::kUnknown},                   // J
    {Fx::kKeyOff},                    // K key off
    {Fx::kUnknown},                   // L set envelope position
    {Fx::kUnknown},                   // M
    {Fx::kUnknown},                   // N
    {Fx::kUnknown},                   // O
    {Fx::kPlain, CMD_PAN_SLIDE},      // P panning slide
    {Fx::kUnknown},                   // Q
    {Fx::kPlain, CMD_RETRIG},         // R multi retrigger
    {Fx::kUnknown},                   // S
    {Fx::kPlain, CMD_TREMOR},         // T tremor
    {Fx::kUnknown},                   // U
    {Fx::kUnknown},                   // V
    {Fx::kUnknown},                   // W
    {Fx::kExtraFine},                 // X extra-fine portamento
    {Fx::kUnknown},                   // Y
    {Fx::kUnknown},                   // Z
};

void WriteEffect(uint8_t effect, uint8_t p) {
  Fx how = effect < 36 ? kEffects[effect].how : Fx::kUnknown;
  switch (how) {
    case Fx::kUnknown:
      DebugTrace("XM UNKNOWN EFFECT $%x", effect);
      break;
    case Fx::kClassic:
      TrackEffect(effect, p);
      break;
    case Fx::kPlain:
      TrackPutByte(kEffects[effect].code);
      TrackPutByte(p);
      break;
    case Fx::kGlobalVolume:
      TrackPutByte(CMD_SET_GVOL);
      TrackPutByte(static_cast<uint8_t>(std::min<uint8_t>(p, 64) * 2));
      break;
    case Fx::kKeyOff:
      TrackPutByte(CMD_KEY_OFF);
      break;
    case Fx::kExtraFine:
      if (p >> 4 == 1) {
        TrackPutByte(CMD_XFINE_PORTA_UP);
        TrackPutByte(p & 0x0F);
      } else if (p >> 4 == 2) {
        TrackPutByte(CMD_XFINE_PORTA_DOWN);
        TrackPutByte(p & 0x0F);
      }
      break;
  }
}

void WriteCell(const XmCell& cell) {
  if (cell.instrument != 0 && cell.instrument != kNoInstrument)
    TrackInstrument(static_cast<uint8_t>(cell.instrument - 1));
  if (cell.note == kKeyOff)
    TrackPutByte(CMD_KEY_OFF);
  else if (cell.note != 0 && cell.note - 1 < kNotes)  // notes past the model's range are dropped
    TrackNote(static_cast<uint8_t>(cell.note - 1));
  WriteVolume(cell.volume);
  if (cell.effect != 0 || cell.parameter != 0) WriteEffect(cell.effect, cell.parameter);
}

void ReadCell(XmCell& cell) {
  uint8_t b = ReadU8();
  if (b & 0x80) {
    cell.note = (b & 0x01) ? ReadU8() : 0;
    cell.instrument = (b & 0x02) ? ReadU8() : kNoInstrument;
    cell.volume = (b & 0x04) ? ReadU8() : 0;
    cell.effect = (b & 0x08) ? ReadU8() : 0;
    cell.parameter = (b & 0x10) ? ReadU8() : 0;
  } else {
    cell.note = b;
    cell.instrument = ReadU8();
    cell.volume = ReadU8();
    cell.effect = ReadU8();
    cell.parameter = ReadU8();
  }
}

// Point counts and indices within the points the file holds, so no envelope step leaves the table.
void FitEnvelope(MODENV& env, int maxPoints) {
  if (env.numPoints > maxPoints) env.numPoints = static_cast<uint8_t>(maxPoints);
  uint8_t last = env.numPoints > 0 ? static_cast<uint8_t>(env.numPoints - 1) : 0;
  env.susEnd = std::min(env.susEnd, last);
  env.susStart = std::min(env.susStart, env.susEnd);
  env.loopEnd = std::min(env.loopEnd, last);
  env.loopStart = std::min(env.loopStart, env.loopEnd);
}

void SetEnvelope(MODENV& env, const uint16_t* points, uint8_t count, uint8_t type, uint8_t sustain,
                 uint8_t loopStart, uint8_t loopEnd) {
  for (int i = 0; i < kXmEnvPoints; ++i) {
    env.points[i].tick = points[2 * i];
    env.points[i].value = static_cast<uint16_t>(points[2 * i + 1] * 4);
  }
  env.flags = type & (ENV_ON | ENV_SUSTAIN | ENV_LOOP);
  env.numPoints = count;
  env.susStart = env.susEnd = sustain;
  env.loopStart = loopStart;
  env.loopEnd = loopEnd;
  if ((env.flags & ENV_ON) && count < 2) env.flags &= static_cast<uint8_t>(~ENV_ON);
  FitEnvelope(env, kXmEnvPoints);
}

class LoaderXM final : public ModLoader {
 public:
  using ModLoader::ModLoader;

  Identity Identify() override;
  int Prepare() override;
  int Load() override;
  void Release() override;
  void GetFormatName(char* out) override { std::strcpy(out, "FastTracker 2.x"); }
  void GetLoaderVersion(char* out) override { std::strcpy(out, "XM loader v0.4"); }
  SampleRead ReadSampleData(void* buffer, uint16_t flags, uint32_t length,
                            uint32_t fileOffset) override {
    return ReadAdpcmSample(buffer, flags, length, fileOffset);
  }

 private:
  int ReadPatterns();
  int ReadPattern(uint16_t p);
  int ReadInstruments();
  int ReadInstrument(uint16_t i, uint32_t& sampleCount);
  void PlaceSampleData(uint32_t first, uint32_t end);
  void MakeSamples();

  XmHeader header_{};
  uint16_t keptPatterns_ = 0;  // patterns of the file the model keeps
  uint16_t fileChannels_ = 0;  // channels of the file's cells (the model keeps at most 64)
  XmCell* cells_ = nullptr;    // one pattern, channel-major: (rows x c + r)
  XmSample* sampleTable_ = nullptr;
  bool patternsFirst_ = true;  // version 1.04 on; else instruments, patterns, then sample data
};

Identity LoaderXM::Identify() {
  uint8_t id[17];
  ReadBytes(id, sizeof id);
  return MineIf(std::memcmp(id, "Extended Module: ", sizeof id) == 0);
}

int LoaderXM::Prepare() {
  return QX_OK;  // the header is a member; the pattern buffer is sized per pattern
}

int LoaderXM::Load() {
  ReadHeader(header_);
  if (ReadFailed()) return QX_ERR_CORRUPT;

  char name[32];
  std::snprintf(name, sizeof name, "FastTracker v%x.%02x", header_.version >> 8,
                header_.version & 0xFF);
  if (!SetTrackerName(name)) return QX_ERR_NO_MEMORY;
  module->title = DupName(header_.moduleName, sizeof header_.moduleName);
  module->initSpeed = static_cast<uint8_t>(header_.defaultTempo);
  // The tick length divides by the tempo.
  module->initTempo =
      (header_.defaultBpm & 0xFF) != 0 ? static_cast<uint8_t>(header_.defaultBpm) : 125;
  fileChannels_ = header_.channelCount & 0xFF;
  if (fileChannels_ == 0) return QX_ERR_CORRUPT;
  module->numChannels = static_cast<uint8_t>(std::min<int>(fileChannels_, kMaxChannels));
  module->numPatterns = std::min(header_.patternCount, kMaxPatterns);
  uint32_t orderBytes = header_.headerSize > kFixedHeader ? header_.headerSize - kFixedHeader : 0;
  module->numOrders =
      static_cast<uint16_t>(std::min<uint32_t>({header_.songLength, kMaxOrders, orderBytes}));
  if (module->numOrders == 0) return QX_ERR_CORRUPT;
  module->restartOrder = header_.restartPosition < module->numOrders ? header_.restartPosition : 0;
  module->numInstruments = std::min(header_.instrumentCount, kMaxInstruments);
  module->songFlags |= SONG_PERIOD_TABLES;
  if (header_.flags & kXmLinearFreq) module->songFlags |= SONG_LINEAR_FREQ;
  if (WrittenByFastTracker2(header_.trackerName)) module->songFlags |= SONG_FT2_LOOP_START;
  patternsFirst_ = header_.version >= kPatternsFirst;

  bool added = false;
  for (uint16_t o = 0; o < module->numOrders; ++o) {
    module->orders[o] = header_.orderTable[o];
    if (module->orders[o] >= module->numPatterns) {
      module->orders[o] = static_cast<uint8_t>(module->numPatterns);
      added = true;
    }
  }
  keptPatterns_ = module->numPatterns;
  if (added) ++module->numPatterns;
  module->numTracks = static_cast<uint16_t>(module->numPatterns * module->numChannels);
  if (!AllocTrackTable() || !AllocPatternTables()) return QX_ERR_NO_MEMORY;

  ImageSeek(60 + int64_t{header_.headerSize}, 0);
  if (!patternsFirst_)
    if (int result = ReadInstruments(); result != QX_OK) return result;
  for (uint16_t p = 0; p < header_.patternCount; ++p)
    if (int result = ReadPattern(p); result != QX_OK) return result;
  if (added) {
    // A missing pattern plays as 64 rows of key-off.
    for (int c = 0; c < module->numChannels; ++c) {
      TrackBegin();
      for (int r = 0; r < 64; ++r) {
        TrackPutByte(CMD_KEY_OFF);
        TrackEndRow();
      }
      module->tracks[keptPatterns_ * module->numChannels + c] = TrackFinish();
    }
  }
  if (patternsFirst_) {
    if (int result = ReadInstruments(); result != QX_OK) return result;
  } else {
    // The data of all samples follows the patterns, in sample order.
    PlaceSampleData(0, module->numSamples);
  }
  MakeSamples();
  module->songFlags |= SONG_XM_RULES;
  return QX_OK;
}

// Patterns follow each other: the cells start headerLength bytes after the pattern's start and the
// next pattern packedSize bytes after them. Patterns past the model's limit are skipped.
int LoaderXM::ReadPattern(uint16_t p) {
  int64_t start = ImageTell();
  XmPatternHeader h;
  h.headerLength = ReadU32LE();
  h.packingType = ReadU8();
  if (!patternsFirst_ && h.headerLength < 9)  // 1.02's header; 1.03 has 1.04's
    h.rows = static_cast<uint16_t>(ReadU8() + 1);
  else
    h.rows = ReadU16LE();
  h.packedSize = ReadU16LE();
  if (ReadFailed()) return QX_ERR_CORRUPT;
  int64_t cellsAt = start + h.headerLength;
  int64_t next = cellsAt + h.packedSize;
  if (p >= keptPatterns_) {
    ImageSeek(next, 0);
    return QX_OK;
  }
  // A pattern without rows plays as 64 empty ones; a longer one than the limit is cut to it (the
  // cells of the rows beyond are skipped with the packed size).
  bool empty = h.packedSize == 0 || h.rows == 0;
  uint16_t rows = h.rows == 0 ? 64 : std::min(h.rows, kMaxRows);
  if (h.rows > kMaxRows) DebugTrace("XM pattern %u cut from %u rows", p, h.rows);
  module->patternRows[p] = rows;
  uint8_t channels = module->numChannels;
  size_t count = size_t{rows} * channels;
  cells_ = MemAllocOf<XmCell>(count);
  if (cells_ == nullptr) return QX_ERR_NO_MEMORY;
  std::memset(cells_, 0, sizeof(XmCell) * count);
  if (!empty) {
    ImageSeek(cellsAt, 0);
    XmCell discard;
    for (uint32_t r = 0; r < rows; ++r)
      for (uint16_t c = 0; c < fileChannels_; ++c)
        ReadCell(c < channels ? cells_[size_t{rows} * c + r] : discard);
    if (ReadFailed()) return QX_ERR_CORRUPT;
  }
  for (uint8_t c = 0; c < channels; ++c) {
    const XmCell* column = cells_ + size_t{rows} * c;
    TrackBegin();
    for (uint32_t r = 0; r < rows; ++r) {
      WriteCell(column[r]);
      TrackEndRow();
    }
    // A track that cannot be kept plays as an empty channel.
    module->tracks[p * channels + c] = TrackFinish();
  }
  MemFree(cells_);
  cells_ = nullptr;
  ImageSeek(next, 0);
  return QX_OK;
}

int LoaderXM::ReadInstruments() {
  if (!AllocInstruments()) return QX_ERR_NO_MEMORY;
  sampleTable_ = MemAllocOf<XmSample>(kMaxSamples);
  if (sampleTable_ == nullptr) return QX_ERR_NO_MEMORY;
  uint32_t sampleCount = 0;  // samples of all instruments so far, also those past the model's limit
  for (uint16_t i = 0; i < module->numInstruments; ++i)
    if (int result = ReadInstrument(i, sampleCount); result != QX_OK) return result;
  module->numSamples = static_cast<uint16_t>(std::min<uint32_t>(sampleCount, kMaxSamples));
  if (!AllocSamples()) return QX_ERR_NO_MEMORY;
  return QX_OK;
}

int LoaderXM::ReadInstrument(uint16_t i, uint32_t& sampleCount) {
  MODINSTR& ins = module->instruments[i];
  std::memset(ins.noteSample, kNoSample, sizeof ins.noteSample);
  int64_t start = ImageTell();
  XmInstrument h{};
  h.size = ReadU32LE();
  ReadBytes(h.name, sizeof h.name);
  h.type = ReadU8();
  h.sampleCount = ReadU16LE();
  ins.name = DupName(h.name, sizeof h.name);
  ins.flags = INS_XM;
  bool extra = h.size > kShortInstrument && h.sampleCount > 0;
  if (h.size > kShortInstrument) h.sampleHeaderSize = ReadU32LE();
  if (extra) {
    ReadBytes(h.noteSample, sizeof h.noteSample);
    ReadU16LEArray(h.volPoints, 24);
    ReadU16LEArray(h.panPoints, 24);
    h.volCount = ReadU8();
    h.panCount = ReadU8();
    h.volSustain = ReadU8();
    h.volLoopStart = ReadU8();
    h.volLoopEnd = ReadU8();
    h.panSustain = ReadU8();
    h.panLoopStart = ReadU8();
    h.panLoopEnd = ReadU8();
    h.volType = ReadU8();
    h.panType = ReadU8();
    h.vibratoType = ConvertVibratoType(ReadU8());
    h.vibratoSweep = ReadU8();
    h.vibratoDepth = ReadU8();
    h.vibratoRate = ReadU8();
    h.fadeout = ReadU16LE();
  }
  // The header is size bytes long whatever it holds (instruments without samples too).
  if (start + h.size > ImageTell()) ImageSeek(start + h.size, 0);
  if (!extra) return QX_OK;
  if (ReadFailed()) return QX_ERR_CORRUPT;

  // A map entry beyond the instrument's own samples names no sample.
  for (int n = 0; n < 96; ++n) {
    uint32_t s = sampleCount + h.noteSample[n];
    if (h.noteSample[n] < h.sampleCount && s < kMaxSamples)
      ins.noteSample[n] = static_cast<uint8_t>(s);
  }
  ins.fadeout = h.fadeout;
  SetEnvelope(ins.volEnv, h.volPoints, h.volCount, h.volType, h.volSustain, h.volLoopStart,
              h.volLoopEnd);
  SetEnvelope(ins.panEnv, h.panPoints, h.panCount, h.panType, h.panSustain, h.panLoopStart,
              h.panLoopEnd);

  uint64_t dataBytes = 0;
  XmSample discard;
  for (uint16_t s = 0; s < h.sampleCount; ++s) {
    uint32_t index = sampleCount + s;
    XmSample& smp = index < kMaxSamples ? sampleTable_[index] : discard;
    ReadSampleHeader(smp);
    if (ReadFailed()) return QX_ERR_CORRUPT;
    smp.vibratoType = h.vibratoType;
    smp.vibratoSweep = h.vibratoSweep;
    smp.vibratoDepth = h.vibratoDepth;
    smp.vibratoRate = h.vibratoRate;
    dataBytes += StoredBytes(smp);
  }
  const uint32_t first = sampleCount;
  sampleCount += h.sampleCount;
  if (!patternsFirst_) return QX_OK;  // the data is placed once the patterns are read
  // The data of these samples starts here, in sample order.
  PlaceSampleData(first, std::min<uint32_t>(sampleCount, kMaxSamples));
  ImageSeek(static_cast<int64_t>(dataBytes), 1);
  return QX_OK;
}

// Samples first..end-1 have their data from the reader's position on, one after the other.
void LoaderXM::PlaceSampleData(uint32_t first, uint32_t end) {
  uint64_t at = static_cast<uint64_t>(std::max<int64_t>(ImageTell(), 0));
  for (uint32_t s = first; s < end; ++s) {
    sampleTable_[s].dataOffset = static_cast<uint32_t>(std::min<uint64_t>(at, UINT32_MAX));
    at += StoredBytes(sampleTable_[s]);
  }
}

void LoaderXM::MakeSamples() {
  for (uint16_t i = 0; i < module->numSamples; ++i) {
    const XmSample& h = sampleTable_[i];
    MODSAMPLE& smp = module->samples[i];
    smp.name = DupName(h.name, sizeof h.name);
    smp.length = h.length;
    smp.loopStart = h.loopStart;
    smp.loopEnd =
        static_cast<uint32_t>(std::min<uint64_t>(uint64_t{h.loopStart} + h.loopLength, UINT32_MAX));
    smp.defaultVol = std::min<uint8_t>(h.volume, 64);
    smp.c4Speed = h.finetune + 128;
    smp.defaultPan = h.panning;
    smp.fileOffset = h.dataOffset;
    smp.autoVib.speed = h.vibratoRate;
    smp.autoVib.depth = h.vibratoDepth;
    smp.autoVib.oscFlags = static_cast<uint16_t>(h.vibratoType | OSC_ON_FIRST_TICK | OSC_FADE_IN);
    smp.autoVib.sweep = h.vibratoSweep;
    smp.flags = SMP_PAN | SMP_DELTA | SMP_SIGNED;
    if (PackedAdpcm(h)) {  // decodes to plain values; a truncated file cuts it
      smp.flags = SMP_PAN | SMP_SIGNED | SMP_PACKED_ADPCM4;
      smp.length = AdpcmFramesInImage(smp.fileOffset, smp.length);
    }
    if (h.type & kXmLoopBits) smp.flags |= SMP_LOOP;
    if (h.type & kXmPingPong) smp.flags |= SMP_PINGPONG;
    if (h.type & kXm16Bit) MakeSixteenBit(smp);
    KeepLoopInside(smp);
  }
  for (uint16_t i = 0; i < module->numInstruments; ++i) {
    MODINSTR& ins = module->instruments[i];
    for (int n = 0; n < 96; ++n)
      if (ins.noteSample[n] < module->numSamples)
        ins.noteMap[n] = static_cast<uint8_t>(n + sampleTable_[ins.noteSample[n]].relativeNote);
  }
}

void LoaderXM::Release() {
  MemFree(cells_);
  cells_ = nullptr;
  MemFree(sampleTable_);
  sampleTable_ = nullptr;
}

}  // namespace

std::unique_ptr<ModLoader> MakeLoaderXM(MODDATA* module) {
  return std::make_unique<LoaderXM>(module);
}
