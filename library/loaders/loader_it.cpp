// Impulse Tracker modules. Every part is reached through 32-bit file offsets; a module uses
// instruments (new-note actions, duplicate checks, three envelopes) or plays samples directly;
// patterns are packed with per-channel masks that repeat a channel's last values; samples may be
// IT 2.14 compressed. With linear slides each sample's middle-C rate becomes a relative note and a
// finetune, and the relative note is folded into the instruments' note maps.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <span>

#include "engine/debug.h"
#include "loaders/it_decompress.h"
#include "loaders/loader_table.h"
#include "loaders/sample_bounds.h"

namespace {

// File header at offset 0, 192 bytes, little-endian.
struct ItHeader {
  uint8_t tag[4];         // "IMPM"
  uint8_t songName[26];   // title
  uint16_t rowHighlight;  // ignored
  uint16_t orderCount;    // bytes of the order list
  uint16_t instrumentCount;
  uint16_t sampleCount;
  uint16_t patternCount;
  uint16_t createdWith;       // tracker version that wrote the file
  uint16_t compatibleWith;    // oldest version that reads it: instrument layout, sample sign
  uint16_t flags;             // 0x04 instruments, 0x08 linear slides, 0x10 old effects,
                              // 0x20 compatible tone portamento
  uint16_t special;           // ignored (the song message is not read)
  uint8_t globalVolume;       // ignored
  uint8_t mixVolume;          // ignored
  uint8_t initialSpeed;       // ticks per row
  uint8_t initialTempo;       // BPM
  uint8_t separation;         // ignored
  uint8_t pitchWheelDepth;    // ignored
  uint16_t messageLength;     // ignored
  uint32_t messageOffset;     // ignored
  uint32_t reserved;          // ignored
  uint8_t channelPan[64];     // 0..64, 100 surround, +128 disabled
  uint8_t channelVolume[64];  // 0..64
};
// Then: order list (orderCount bytes, 0xFE skip, 0xFF end), instrument, sample and pattern offsets
// (32 bits each; pattern offset 0 = empty pattern).

void ReadHeader(ItHeader& h) {
  ReadBytes(h.tag, sizeof h.tag);
  ReadBytes(h.songName, sizeof h.songName);
  h.rowHighlight = ReadU16LE();
  h.orderCount = ReadU16LE();
  h.instrumentCount = ReadU16LE();
  h.sampleCount = ReadU16LE();
  h.patternCount = ReadU16LE();
  h.createdWith = ReadU16LE();
  h.compatibleWith = ReadU16LE();
  h.flags = ReadU16LE();
  h.special = ReadU16LE();
  h.globalVolume = ReadU8();
  h.mixVolume = ReadU8();
  h.initialSpeed = ReadU8();
  h.initialTempo = ReadU8();
  h.separation = ReadU8();
  h.pitchWheelDepth = ReadU8();
  h.messageLength = ReadU16LE();
  h.messageOffset = ReadU32LE();
  h.reserved = ReadU32LE();
  ReadBytes(h.channelPan, sizeof h.channelPan);
  ReadBytes(h.channelVolume, sizeof h.channelVolume);
}

constexpr uint16_t kInstrumentsInUse = 0x04, kLinearSlides = 0x08, kOldEffects = 0x10,
                   kCompatiblePorta = 0x20;

// Sample header at its offset, 80 bytes (the "IMPS" tag is skipped unread).
struct ItSample {
  uint8_t fileName[12];  // ignored
  uint8_t zero;          // ignored
  uint8_t globalVolume;  // 0..64
  uint8_t flags;         // 0x02 16-bit, 0x08 compressed, 0x10 loop, 0x40 ping-pong loop
  uint8_t volume;        // default volume 0..64
  uint8_t name[26];
  uint8_t convert;     // 0x01 signed, 0x04 delta (delta from compatible version 0x200 on)
  uint8_t defaultPan;  // bits 0..6 pan 0..64, bit 7 = use it
  uint32_t length;     // frames
  uint32_t loopBegin;
  uint32_t loopEnd;
  uint32_t middleC;       // rate in Hz that plays C-5
  uint32_t sustainBegin;  // ignored
  uint32_t sustainEnd;    // ignored
  uint32_t dataOffset;    // file offset of the data
  uint8_t vibratoSpeed;
  uint8_t vibratoDepth;
  uint8_t vibratoRate;  // sweep
  uint8_t vibratoType;
};
// ItSample::flags, ::convert and ::defaultPan bits.
constexpr uint8_t kItSample16Bit = 0x02, kItSampleCompressed = 0x08, kItSampleLoop = 0x10,
                  kItSamplePingPong = 0x40;
constexpr uint8_t kItConvertSigned = 0x01, kItConvertDelta = 0x04;
constexpr uint8_t kItPanOn = 0x80;

// Little-endian fields from a header copied out of the image.
class FieldReader {
 public:
  explicit FieldReader(const uint8_t* bytes) : p_(bytes) {}
  uint8_t U8() { return *p_++; }
  uint16_t U16() {
    uint16_t v = static_cast<uint16_t>(p_[0] | p_[1] << 8);
    p_ += 2;
    return v;
  }
  uint32_t U32() {
    uint32_t low = U16();
    return low | uint32_t{U16()} << 16;
  }
  void Bytes(uint8_t* out, size_t n) {
    std::memcpy(out, p_, n);
    p_ += n;
  }

 private:
  const uint8_t* p_;
};

constexpr uint32_t kSampleHeaderBytes = 76;  // after the tag

// Sample headers may reach past the image end (the last one of a file cut short): the missing bytes
// read as 0 without marking the image as failed, so the instrument checkpoints stay meaningful.
void ReadSampleHeader(ItSample& s, int64_t offset) {
  uint8_t bytes[kSampleHeaderBytes] = {};
  if (offset >= 0 && offset < ImageSize()) {
    auto available = static_cast<uint32_t>(ImageSize() - offset);
    std::memcpy(bytes, ImageData() + offset, std::min(available, kSampleHeaderBytes));
  }
  FieldReader r(bytes);
  r.Bytes(s.fileName, sizeof s.fileName);
  s.zero = r.U8();
  s.globalVolume = r.U8();
  s.flags = r.U8();
  s.volume = r.U8();
  r.Bytes(s.name, sizeof s.name);
  s.convert = r.U8();
  s.defaultPan = r.U8();
  s.length = r.U32();
  s.loopBegin = r.U32();
  s.loopEnd = r.U32();
  s.middleC = r.U32();
  s.sustainBegin = r.U32();
  s.sustainEnd = r.U32();
  s.dataOffset = r.U32();
  s.vibratoSpeed = r.U8();
  s.vibratoDepth = r.U8();
  s.vibratoRate = r.U8();
  s.vibratoType = r.U8();
}

// Instrument header, new layout (compatible version 0x200 on), after the "IMPI" tag.
struct ItEnvelope {
  uint8_t flags;  // 0x01 on, 0x02 loop, 0x04 sustain loop
  uint8_t count;  // points
  uint8_t loopBegin, loopEnd;
  uint8_t sustainBegin, sustainEnd;
  int8_t value[25];  // signed for panning and pitch
  uint16_t tick[25];
  uint8_t reserved;
};

struct ItInstrument {
  uint8_t fileName[12];        // ignored
  uint8_t zero;                // ignored
  uint8_t newNoteAction;       // 0 cut, 1 continue, 2 note off, 3 note fade
  uint8_t dupCheckType;        // 0 off, 1 note, 2 sample, 3 instrument
  uint8_t dupCheckAction;      // codes as the new-note action
  uint16_t fadeout;            // x 32 for the model
  uint8_t pitchPanSeparation;  // ignored
  uint8_t pitchPanCentre;      // ignored
  uint8_t globalVolume;        // 0..128
  uint8_t defaultPan;          // bits 0..6 pan 0..64, bit 7 = do not use
  uint8_t randomVolume;        // ignored
  uint8_t randomPan;           // ignored
  uint16_t trackerVersion;     // ignored
  uint8_t sampleCount;         // ignored
  uint8_t reserved;            // ignored
  uint8_t name[26];
  uint8_t filterAndMidi[6];  // initial cutoff, initial resonance (bit 7: set), MIDI (ignored)
  uint16_t keyboard[120];    // low byte note, high byte sample number (0 = none)
  ItEnvelope volume, panning, pitch;
};

void ReadEnvelope(ItEnvelope& e) {
  e.flags = ReadU8();
  e.count = ReadU8();
  e.loopBegin = ReadU8();
  e.loopEnd = ReadU8();
  e.sustainBegin = ReadU8();
  e.sustainEnd = ReadU8();
  for (int i = 0; i < 25; ++i) {
    e.value[i] = static_cast<int8_t>(ReadU8());
    e.tick[i] = ReadU16LE();
  }
  e.reserved = ReadU8();
}

void ReadInstrumentHeader(ItInstrument& h) {
  ReadBytes(h.fileName, sizeof h.fileName);
  h.zero = ReadU8();
  h.newNoteAction = ReadU8();
  h.dupCheckType = ReadU8();
  h.dupCheckAction = ReadU8();
  h.fadeout = ReadU16LE();
  h.pitchPanSeparation = ReadU8();
  h.pitchPanCentre = ReadU8();
  h.globalVolume = ReadU8();
  h.defaultPan = ReadU8();
  h.randomVolume = ReadU8();
  h.randomPan = ReadU8();
  h.trackerVersion = ReadU16LE();
  h.sampleCount = ReadU8();
  h.reserved = ReadU8();
  ReadBytes(h.name, sizeof h.name);
  ReadBytes(h.filterAndMidi, sizeof h.filterAndMidi);
  ReadU16LEArray(h.keyboard, 120);
  ReadEnvelope(h.volume);
  ReadEnvelope(h.panning);
  ReadEnvelope(h.pitch);
}

// Instrument header, old layout (compatible version below 0x200), after the tag.
struct ItOldInstrument {
  uint8_t fileName[12];   // ignored
  uint8_t zero;           // ignored
  uint8_t envelopeFlags;  // 0x01 on, 0x02 loop, 0x04 sustain loop
  uint8_t loopBegin, loopEnd;
  uint8_t sustainBegin, sustainEnd;
  uint16_t reserved;  // ignored
  uint16_t fadeout;   // x 64 for the model
  uint8_t newNoteAction;
  uint8_t dupNoteCheck;     // non-zero: same-note check, action cut
  uint16_t trackerVersion;  // ignored
  uint8_t sampleCount;      // ignored
  uint8_t reserved2;        // ignored
  uint8_t name[26];
  uint8_t reserved3[6];        // ignored
  uint16_t keyboard[120];      // as in the new layout
  uint8_t envelopeTable[200];  // ignored
  uint8_t nodes[50];           // 25 pairs of tick, value 0..64; tick 0xFF ends the list
};

void ReadOldInstrumentHeader(ItOldInstrument& h) {
  ReadBytes(h.fileName, sizeof h.fileName);
  h.zero = ReadU8();
  h.envelopeFlags = ReadU8();
  h.loopBegin = ReadU8();
  h.loopEnd = ReadU8();
  h.sustainBegin = ReadU8();
  h.sustainEnd = ReadU8();
  h.reserved = ReadU16LE();
  h.fadeout = ReadU16LE();
  h.newNoteAction = ReadU8();
  h.dupNoteCheck = ReadU8();
  h.trackerVersion = ReadU16LE();
  h.sampleCount = ReadU8();
  h.reserved2 = ReadU8();
  ReadBytes(h.name, sizeof h.name);
  ReadBytes(h.reserved3, sizeof h.reserved3);
  ReadU16LEArray(h.keyboard, 120);
  ReadBytes(h.envelopeTable, sizeof h.envelopeTable);
  ReadBytes(h.nodes, sizeof h.nodes);
}

// Pattern at its offset: packed length (kept, not used to bound the reading), row count, 4 ignored
// bytes, packed rows. A row is a list of entries ending with 0; an entry is a channel byte b
// (channel (b - 1) & 63; bit 0x80: a new mask byte follows, else the channel's last mask) and the
// mask's fields.
constexpr uint8_t kReadNote = 0x01, kReadInstrument = 0x02, kReadVolume = 0x04, kReadCommand = 0x08,
                  kLastNote = 0x10, kLastInstrument = 0x20, kLastVolume = 0x40, kLastCommand = 0x80;

// One unpacked cell; 0xFF = empty field. Notes 0..119, 0xFD key off (the file's 0xFF), 0xFE note
// cut.
struct ItCell {
  uint8_t note, instrument, volume, command, parameter;
};
constexpr uint8_t kEmpty = 0xFF, kNoteCut = 0xFE, kKeyOff = 0xFD;

// Values a channel repeats through the mask bits 0x10..0x80.
struct ItChannelMemory {
  uint8_t mask, note, instrument, volume, command, parameter;
};

// Order entries 0xFE and 0xFF are markers, so patterns 0..253 are all an order can name; instrument
// byte 0xFF is the empty cell, so a cell names instruments 1..254; a keyboard entry names samples
// 1..255 (0 = none), and 0xFF is the model's "no sample".
constexpr uint16_t kMaxPatterns = 254;
constexpr uint16_t kMaxInstruments = 254;
constexpr uint16_t kMaxSamples = 255;
// The track writer makes room only when a command is written, so a track must not end in a run of
// more empty rows than a nearly full buffer can take; 256 rows (FastTracker's limit) always fit.
constexpr uint16_t kMaxRows = 256;
constexpr uint32_t kPatternCells = 12800;  // 64000 bytes: 200 rows of 64 channels
constexpr uint8_t kNoSample = 0xFF;

// --- Pitch adaptation (linear slides) ---

// floor(535232 x 2^(-i/768)): the player's linear frequency table.
const std::array<uint32_t, 768>& LinearFrequencies() {
  static const std::array<uint32_t, 768> table = [] {
    std::array<uint32_t, 768> t{};
    for (int i = 0; i < 768; ++i)
      t[i] = static_cast<uint32_t>(std::floor(535232.0 * std::exp2(-i / 768.0)));
    return t;
  }();
  return table;
}

uint16_t ItPeriod(int note, int fine) {
  return static_cast<uint16_t>(7744 - 64 * note - (fine >> 1));  // fine / 2 rounded down
}

int64_t ItFrequency(uint16_t period) {
  return LinearFrequencies()[period % 768] >> ((period / 768) % 32);
}

// Highest frequency the table gives (period 0); a rate above twice it has no note.
constexpr int64_t kTopFrequency = 535232;

// The note and finetune whose linear frequency comes nearest to rate / 2 (IT's C-5 is the model's
// note 60, an octave above middle C). Returns the finetune; *relNote = note - 48.
int ItFindNote(uint32_t rate, int8_t* relNote) {
  int64_t target = std::min<int64_t>(rate / 2, kTopFrequency);
  int note = 1, fine = 0;
  int64_t previous = 0, f;
  for (;;) {
    f = ItFrequency(ItPeriod(note, 0));
    if (f >= target || note >= 121) break;
    previous = f;
    ++note;
  }
  if (f != target) {
    if (f - target < target - previous) {
      while (f > target) f = ItFrequency(ItPeriod(note, --fine));
    } else {
      --note;
      while (previous < target) previous = ItFrequency(ItPeriod(note, ++fine));
    }
  }
  *relNote = static_cast<int8_t>(note - 48);
  return fine;
}

// --- MIDI macros ---

// The macro configuration a file may embed: 9 global macros, then 16 for SF0..SFF and 128 for
// Z80..ZFF, 32 characters each.
constexpr uint32_t kMacroBytes = 32;
constexpr uint32_t kGlobalMacros = 9;
constexpr uint16_t kSpecialEmbedsHistory = 0x02, kSpecialEmbedsMacros = 0x08;

// What a macro text does, for the filter macros ("F0F000z" cutoff, "F0F001xx" resonance, with z
// the command's parameter or two hex digits); other macros do nothing here.
MODMACRO ParseMacro(const uint8_t* text) {
  char t[kMacroBytes + 1];
  int n = 0;
  for (uint32_t i = 0; i < kMacroBytes && text[i] != 0; ++i)
    if (text[i] != ' ') t[n++] = static_cast<char>(std::toupper(text[i]));
  t[n] = 0;
  uint8_t kind = std::strncmp(t, "F0F000", 6) == 0   ? MACRO_CUTOFF
                 : std::strncmp(t, "F0F001", 6) == 0 ? MACRO_RESONANCE
                                                     : MACRO_NONE;
  if (kind == MACRO_NONE) return {};
  const char* arg = t + 6;
  if (std::strcmp(arg, "Z") == 0) return {kind, kMacroParameter};
  auto hex = [](char c) {
    return std::isdigit(c) ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
  };
  if (std::strlen(arg) == 2 && hex(arg[0]) >= 0 && hex(arg[1]) >= 0)
    return {kind, static_cast<uint8_t>(std::min(hex(arg[0]) * 16 + hex(arg[1]), 127))};
  return {};
}

// Impulse Tracker's own configuration: SF0 sets the cutoff to the parameter, Z80..Z8F the
// resonance to 0, 8, .. 120.
void DefaultMacros(MODDATA& m) {
  std::fill(std::begin(m.paramMacros), std::end(m.paramMacros), MODMACRO{});
  std::fill(std::begin(m.fixedMacros), std::end(m.fixedMacros), MODMACRO{});
  m.paramMacros[0] = {MACRO_CUTOFF, kMacroParameter};
  for (int i = 0; i < 16; ++i) m.fixedMacros[i] = {MACRO_RESONANCE, static_cast<uint8_t>(i * 8)};
}

// --- Effect translation ---

// itMode bits.
constexpr uint8_t kModeOldEffects = 0x1, kModeLinear = 0x2;

// Command letters (1 = A) to track commands. Compatible mode is the old-effects mode: linear slides
// change how periods slide, not how vibrato, tremor or panning commands read.
enum class Cmd : uint8_t {
  kNothing,
  kPlain,    // code by mode, parameter as stored
  kSlide,    // code by mode with parameter 0, then CMD_VOL_SLIDE_FINE (K, L)
  kJump,     // CMD_JUMP through orderMap
  kBreak,    // CMD_BREAK: the row number as the two decimal digits the player reads
  kRetrig,   // CMD_RETRIG; new mode: a non-zero parameter without interval retriggers every tick
  kTempo,    // CMD_TEMPO above 0x20 (lower values are tempo slides)
  kPan,      // CMD_SET_PAN; compatible mode counts 0..0x80
  kUnknown,  // dropped with a diagnostic
};
struct ItCommand {
  Cmd how;
  uint8_t newCode;
  uint8_t compatCode;
};
constexpr ItCommand kCommands[] = {
    {Cmd::kNothing, 0, 0},                                    // 0
    {Cmd::kPlain, CMD_SPEED, CMD_SPEED},                      // A
    {Cmd::kJump, CMD_JUMP, CMD_JUMP},                         // B
    {Cmd::kBreak, CMD_BREAK, CMD_BREAK},                      // C
    {Cmd::kPlain, CMD_VOL_SLIDE_FINE, CMD_VOL_SLIDE_FINE},    // D
    {Cmd::kPlain, CMD_PORTA_DOWN_FINE, CMD_PORTA_DOWN_FINE},  // E
    {Cmd::kPlain, CMD_PORTA_UP_FINE, CMD_PORTA_UP_FINE},      // F
    {Cmd::kPlain, CMD_TONE_PORTA, CMD_TONE_PORTA},            // G
    {Cmd::kPlain, CMD_VIBRATO_FINE, CMD_VIBRATO},             // H
    {Cmd::kPlain, CMD_TREMOR_MEM, CMD_TREMOR},                // I
    {Cmd::kPlain, CMD_ARPEGGIO, CMD_ARPEGGIO},                // J
    {Cmd::kSlide, CMD_VIBRATO_FINE, CMD_VIBRATO},             // K
    {Cmd::kSlide, CMD_TONE_PORTA_CONT, CMD_TONE_PORTA},       // L
    {Cmd::kPlain, CMD_CHAN_VOL, CMD_CHAN_VOL},                // M
    {Cmd::kPlain, CMD_CHAN_VOL_SLIDE, CMD_CHAN_VOL_SLIDE},    // N
    {Cmd::kPlain, CMD_OFFSET, CMD_OFFSET},                    // O
    {Cmd::kPlain, CMD_PAN_SLIDE_FINE, CMD_PAN_SLIDE_FINE},    // P
    {Cmd::kRetrig, CMD_RETRIG, CMD_RETRIG},                   // Q
    {Cmd::kPlain, CMD_TREMOLO, CMD_TREMOLO},                  // R
    {Cmd::kPlain, CMD_SPECIAL, CMD_SPECIAL},                  // S
    {Cmd::kTempo, CMD_TEMPO, CMD_TEMPO},                      // T
    {Cmd::kNothing, 0, 0},                                    // U fine vibrato
    {Cmd::kPlain, CMD_SET_GVOL, CMD_SET_GVOL},                // V
    {Cmd::kPlain, CMD_GVOL_SLIDE_FINE, CMD_GVOL_SLIDE_FINE},  // W
    {Cmd::kPan, CMD_SET_PAN, CMD_SET_PAN},                    // X
    {Cmd::kNothing, 0, 0},                                    // Y panbrello
    {Cmd::kPlain, CMD_MIDI_MACRO, CMD_MIDI_MACRO},            // Z MIDI macro
    {Cmd::kNothing, 0, 0},                                    // [ (OpenMPT: none in IT files)
    // \ OpenMPT's smooth macro, which glides to the value over the row: set from the row on.
    {Cmd::kPlain, CMD_MIDI_MACRO, CMD_MIDI_MACRO},
};
constexpr int kCommandCount = sizeof kCommands / sizeof kCommands[0];

// IT counts the break row in plain numbers (C10 is row 16); the player reads two decimal digits.
constexpr uint8_t BreakRowDigits(uint8_t row) {
  return row > 99 ? 0x99 : static_cast<uint8_t>((row / 10) << 4 | row % 10);
}

// Tone portamento speeds of the volume column's 193..202.
constexpr uint8_t kVolumePortaSpeeds[10] = {1, 4, 8, 16, 32, 64, 96, 128, 255, 0};

void WriteVolume(uint8_t v) {
  if (v <= 64)
    TrackCommand(CMD_SET_VOL, v);
  else if (v <= 74)
    TrackCommand(CMD_VOL_SLIDE_FINE, static_cast<uint8_t>((v - 65) * 16 + 0x0F));
  else if (v <= 84)
    TrackCommand(CMD_VOL_SLIDE_FINE, static_cast<uint8_t>(0xF0 + (v - 75)));
  else if (v <= 94)
    TrackCommand(CMD_VOL_SLIDE_FINE, static_cast<uint8_t>((v - 85) * 16));
  else if (v <= 104)
    TrackCommand(CMD_VOL_SLIDE_FINE, static_cast<uint8_t>(v - 95));
  else if (v < 128)
    return;
  else if (v <= 192)
    TrackCommand(CMD_SET_PAN, v == 192 ? 255 : static_cast<uint8_t>((v - 128) * 4));
  else if (v <= 202)
    TrackCommand(CMD_TONE_PORTA, kVolumePortaSpeeds[v - 193]);
  else if (v <= 212)
    TrackCommand(CMD_VIBRATO, static_cast<uint8_t>(v - 203));
}

class LoaderIT final : public ModLoader {
 public:
  using ModLoader::ModLoader;

  Identity Identify() override;
  int Prepare() override;
  int Load() override;
  void Release() override;
  SampleRead ReadSampleData(void* buffer, uint16_t flags, uint32_t length,
                            uint32_t fileOffset) override;
  void GetFormatName(char* out) override { std::strcpy(out, "Impulse tracker"); }
  void GetLoaderVersion(char* out) override { std::strcpy(out, "IT loader v0.4"); }

 private:
  int ReadOrders(bool* missing);
  void ReadMacros();
  void SetChannels();
  int HighestChannelInPatterns();
  void ReadSample(uint16_t i);
  void BoundPackedSample(MODSAMPLE& smp);
  int ReadInstrument(uint16_t i);
  void ReadNewInstrument(MODINSTR& ins);
  void ReadOldInstrument(MODINSTR& ins);
  void SetKeyboard(MODINSTR& ins, const uint16_t* keyboard);
  int ReadPattern(uint16_t p);
  void UnpackPattern(uint16_t rows);
  void WriteCell(const ItCell& cell);
  void WriteCommand(uint8_t command, uint8_t p);
  uint32_t CompressedSize(uint32_t fileOffset) const;
  bool CompatibleMode() const { return (itMode_ & kModeOldEffects) != 0; }

  ItHeader header_{};
  uint8_t* orderMap_ = nullptr;  // 256: file order position -> module order position
  ItCell* cells_ = nullptr;      // one pattern, channel-major: cell (c, r) at rows x c + r
  uint32_t cellCapacity_ = 0;
  uint32_t* offsets_ = nullptr;    // instrument, sample and pattern offsets, as in the file
  uint8_t* fileOrders_ = nullptr;  // the file's order list
  int8_t relNote_[256]{};          // relative note of each sample (linear slides only)
  uint8_t itMode_ = 0;
  ItChannelMemory last_[64]{};
  uint16_t keptPatterns_ = 0;
  int64_t patternBytes_ = 0;  // of the file, read by the patterns so far
};

Identity LoaderIT::Identify() {
  uint8_t tag[4];
  ReadBytes(tag, 4);
  return MineIf(std::memcmp(tag, "IMPM", 4) == 0);
}

int LoaderIT::Prepare() {
  orderMap_ = static_cast<uint8_t*>(MemAlloc(256));
  cells_ = MemAllocOf<ItCell>(kPatternCells);
  if (orderMap_ == nullptr || cells_ == nullptr) return QX_ERR_NO_MEMORY;
  cellCapacity_ = kPatternCells;
  return QX_OK;
}

int LoaderIT::Load() {
  std::memset(relNote_, 0, sizeof relNote_);
  std::memset(last_, 0, sizeof last_);
  patternBytes_ = 0;
  ReadHeader(header_);
  if (ReadFailed()) return QX_ERR_CORRUPT;
  if (!SetTrackerName("ImpulseTracker")) return QX_ERR_NO_MEMORY;
  module->title = DupName(header_.songName, sizeof header_.songName);
  keptPatterns_ = std::min(header_.patternCount, kMaxPatterns);
  module->numPatterns = keptPatterns_;
  bool instruments = (header_.flags & kInstrumentsInUse) != 0;
  module->numSamples = std::min(header_.sampleCount, kMaxSamples);
  module->numInstruments = instruments ? std::min(header_.instrumentCount, kMaxInstruments)
                                       : std::min(module->numSamples, kMaxInstruments);
  module->initSpeed = header_.initialSpeed;
  // The tick length divides by the tempo.
  module->initTempo = header_.initialTempo != 0 ? header_.initialTempo : 125;
  module->restartOrder = 0;
  std::memcpy(module->chanPan, header_.channelPan, sizeof module->chanPan);
  for (int c = 0; c < kMaxChannels; ++c)
    module->chanVol[c] = std::min<uint8_t>(header_.channelVolume[c], 64);

  // The order list and the offset tables must lie in the image before anything is sized on them.
  uint32_t offsetCount =
      uint32_t{header_.instrumentCount} + header_.sampleCount + header_.patternCount;
  if (ImageRemaining() < header_.orderCount + uint64_t{offsetCount} * 4) return QX_ERR_CORRUPT;
  fileOrders_ = static_cast<uint8_t*>(MemAlloc(header_.orderCount));
  offsets_ = MemAllocOf<uint32_t>(offsetCount);
  if (fileOrders_ == nullptr || offsets_ == nullptr) return QX_ERR_NO_MEMORY;
  ReadBytes(fileOrders_, header_.orderCount);
  ReadU32LEArray(offsets_, offsetCount);

  bool missing = false;
  if (ReadOrders(&missing) != QX_OK) return QX_ERR_CORRUPT;
  ReadMacros();

  itMode_ = 0;
  if (header_.flags & kLinearSlides) {
    module->songFlags |= SONG_LINEAR_SLIDES;
    itMode_ |= kModeLinear;
  }
  if (header_.createdWith >= 0x106) {
    if (header_.flags & kOldEffects) itMode_ |= kModeOldEffects;
    if (!(header_.flags & kCompatiblePorta)) module->songFlags |= SONG_PORTA_INSTR_NOW;
  }
  if (!AllocInstruments() || !AllocSamples()) return QX_ERR_NO_MEMORY;
  for (uint16_t i = 0; i < module->numSamples; ++i) ReadSample(i);
  for (uint16_t i = 0; i < module->numSamples; ++i)
    if (module->samples[i].flags & SMP_PACKING) BoundPackedSample(module->samples[i]);
  if (instruments) {
    for (uint16_t i = 0; i < module->numInstruments; ++i)
      if (int result = ReadInstrument(i); result != QX_OK) return result;
  } else if (module->songFlags & SONG_LINEAR_FREQ) {
    for (uint16_t i = 0; i < module->numInstruments; ++i) {
      MODINSTR& ins = module->instruments[i];
      for (int n = 0; n < kNotes; ++n)
        ins.noteMap[n] = static_cast<uint8_t>(ins.noteMap[n] + relNote_[ins.noteSample[n]]);
    }
  }

  SetChannels();
  if (missing) ++module->numPatterns;
  module->numTracks = static_cast<uint16_t>(module->numPatterns * module->numChannels);
  if (!AllocTrackTable() || !AllocPatternTables()) return QX_ERR_NO_MEMORY;
  for (uint16_t p = 0; p < keptPatterns_; ++p)
    if (int result = ReadPattern(p); result != QX_OK) return result;
  if (missing) {
    for (int c = 0; c < module->numChannels; ++c) {
      TrackBegin();
      for (int r = 0; r < 64; ++r) TrackEndRow();
      uint8_t* track = TrackFinish();
      if (track == nullptr) return QX_ERR_NO_MEMORY;
      module->tracks[keptPatterns_ * module->numChannels + c] = track;
    }
  }
  module->songFlags |= SONG_IT_RULES;
  return QX_OK;
}

// The embedded configuration follows the offset tables (and the edit history, when the file has
// one); without it, or when it lies beyond the image, the tracker's own applies.
void LoaderIT::ReadMacros() {
  DefaultMacros(*module);
  if (!(header_.special & kSpecialEmbedsMacros)) return;
  int64_t at = ImageTell();
  if (header_.special & kSpecialEmbedsHistory) {
    if (at + 2 > ImageSize()) return;
    at += 2 + int64_t{8} * (ImageData()[at] | ImageData()[at + 1] << 8);
  }
  const int64_t size = int64_t{kMacroBytes} * (kGlobalMacros + 16 + 128);
  if (at + size > ImageSize()) return;
  const uint8_t* macros = ImageData() + at + kMacroBytes * kGlobalMacros;
  for (int i = 0; i < 16; ++i) module->paramMacros[i] = ParseMacro(macros + kMacroBytes * i);
  for (int i = 0; i < 128; ++i)
    module->fixedMacros[i] = ParseMacro(macros + kMacroBytes * (16 + i));
}

// Channels up to the highest enabled one (pan byte without bit 7) are the module's, and so are
// disabled channels up to the highest one the patterns use: a disabled channel's notes are not
// heard (channel volume 0) but its commands act, breaks and tempo changes above all.
void LoaderIT::SetChannels() {
  int highest = -1;
  for (int c = 0; c < kMaxChannels; ++c)
    if (!(header_.channelPan[c] & 0x80)) highest = c;
  highest = std::max(highest, HighestChannelInPatterns());
  module->numChannels = static_cast<uint8_t>(highest + 1);
  for (int c = 0; c < module->numChannels; ++c) {
    uint8_t pan = header_.channelPan[c] & 0x7F;
    if (pan == 100) module->chanFlags[c] |= 1;  // surround; chanPan keeps 100
    module->chanPan[c] = pan == 100  ? 100
                         : pan == 64 ? 255
                                     : static_cast<uint8_t>(std::min(pan * 4, 255));
    if (header_.channelPan[c] & 0x80) module->chanVol[c] = 0;
  }
}

// Walks the packed patterns as the unpacking will (with its own mask memory) for the highest
// channel that has an entry; -1 when none has.
int LoaderIT::HighestChannelInPatterns() {
  uint8_t masks[64] = {};
  int highest = -1;
  for (uint16_t p = 0; p < keptPatterns_; ++p) {
    uint32_t offset = offsets_[header_.instrumentCount + header_.sampleCount + p];
    if (offset == 0) continue;
    ImageSeek(offset + 2, 0);
    uint16_t rows = std::min(ReadU16LE(), kMaxRows);
    ImageSeek(4, 1);
    for (uint32_t row = 0; row < rows;) {
      uint8_t b = ReadU8();
      if (b == 0) {
        ++row;
        continue;
      }
      int channel = (b - 1) & 63;
      if (b & 0x80) masks[channel] = ReadU8();
      highest = std::max(highest, channel);
      uint8_t mask = masks[channel];
      int skip = (mask & kReadNote ? 1 : 0) + (mask & kReadInstrument ? 1 : 0) +
                 (mask & kReadVolume ? 1 : 0) + (mask & kReadCommand ? 2 : 0);
      ImageSeek(skip, 1);
    }
  }
  return highest;
}

// Trailing markers go; the rest is compacted without the 0xFE skips, and orderMap takes every file
// position to its place in the compacted list. The song ends before the first 0xFF that remains.
int LoaderIT::ReadOrders(bool* missing) {
  uint32_t length = header_.orderCount;
  while (length > 0 && fileOrders_[length - 1] >= 0xFE) --length;
  if (length == 0) return QX_ERR_CORRUPT;
  uint32_t kept = 0;  // at every position p below 256, kept <= p, so it fits orderMap
  bool ended = false;
  module->numOrders = 0;
  for (uint32_t p = 0; p < length; ++p) {
    if (p < 256) orderMap_[p] = static_cast<uint8_t>(kept);
    uint8_t entry = fileOrders_[p];
    if (entry == 0xFE) continue;
    if (entry == 0xFF) ended = true;
    if (kept < kMaxOrders) {
      bool named = entry != 0xFF && entry < keptPatterns_;
      module->orders[kept] = named ? entry : static_cast<uint8_t>(keptPatterns_);
      if (!named) *missing = true;
      if (!ended) module->numOrders = static_cast<uint16_t>(kept + 1);
    }
    ++kept;
  }
  for (uint32_t p = length; p < 256; ++p) orderMap_[p] = static_cast<uint8_t>(kept);
  return QX_OK;
}

void LoaderIT::ReadSample(uint16_t i) {
  ItSample h;
  ReadSampleHeader(h, int64_t{offsets_[header_.instrumentCount + i]} + 4);
  MODSAMPLE& smp = module->samples[i];
  smp.name = DupName(h.name, sizeof h.name);
  if (module->songFlags & SONG_LINEAR_FREQ)
    smp.c4Speed = ItFindNote(h.middleC, &relNote_[i]);
  else
    smp.c4Speed = static_cast<int32_t>(h.middleC / 2);
  smp.defaultPan = (h.defaultPan & 0x7F) == 64 ? 255 : static_cast<uint8_t>(h.defaultPan * 4);
  smp.length = h.length;
  smp.loopStart = h.loopBegin;
  smp.loopEnd = h.loopEnd;
  smp.defaultVol = std::min<uint8_t>(h.volume, 64);
  smp.globalVol = std::min<uint8_t>(h.globalVolume, 64);
  smp.fileOffset = h.dataOffset;
  if (h.vibratoRate != 0) {
    smp.autoVib.oscFlags = static_cast<uint16_t>(h.vibratoType | OSC_ON_FIRST_TICK | OSC_SWEEP);
    smp.autoVib.sweep = static_cast<uint8_t>(std::min(h.vibratoRate * 2, 255));
    smp.autoVib.depth = h.vibratoDepth;
    smp.autoVib.speed = h.vibratoSpeed;
  }
  uint16_t compatible = header_.compatibleWith;
  smp.flags = 0;
  if (h.defaultPan & kItPanOn) smp.flags |= SMP_PAN;
  if (h.flags & kItSample16Bit) smp.flags |= SMP_16BIT;
  if (h.flags & kItSampleLoop) smp.flags |= SMP_LOOP;
  if (h.flags & kItSamplePingPong) smp.flags |= SMP_PINGPONG;
  // The convert byte's bit 0 tells the sign in files of every version: IT 1.x wrote unsigned
  // samples with it clear.
  if (h.convert & kItConvertSigned) smp.flags |= SMP_SIGNED;
  if (compatible >= 0x200 && (h.convert & kItConvertDelta)) smp.flags |= SMP_DELTA;
  // Each sample says itself whether it is compressed: files of any version mix both kinds.
  if (h.flags & kItSampleCompressed) smp.flags |= SMP_PACKED_IT214;
  KeepLoopInside(smp);
}

// The compressed data runs from fileOffset to the next sample's data or the image end.
uint32_t LoaderIT::CompressedSize(uint32_t fileOffset) const {
  uint32_t size = fileOffset < ImageSize() ? ImageSize() - fileOffset : 0;
  for (uint16_t s = 0; s < module->numSamples; ++s) {
    uint32_t other = module->samples[s].fileOffset;
    if (other > fileOffset && other - fileOffset < size) size = other - fileOffset;
  }
  return size;
}

// A packed sample cannot be longer than its blocks can make; the player sizes its buffer on length.
void LoaderIT::BoundPackedSample(MODSAMPLE& smp) {
  uint32_t size = CompressedSize(smp.fileOffset);
  uint64_t most = size == 0 ? 0
                            : It214MaxFrames(std::span(ImageData() + smp.fileOffset, size),
                                             (smp.flags & SMP_16BIT) != 0);
  if (smp.length <= most) return;
  DebugTrace("packed sample cut from %u to %u frames", smp.length, static_cast<uint32_t>(most));
  CutSample(smp, static_cast<uint32_t>(most));
}

// Point counts and indices within the 25 points, so no envelope step leaves the table.
void FitEnvelope(MODENV& env) {
  if (env.numPoints > kMaxEnvPoints) env.numPoints = kMaxEnvPoints;
  if (env.numPoints == 0) env.flags &= static_cast<uint8_t>(~ENV_ON);
  uint8_t last = env.numPoints > 0 ? static_cast<uint8_t>(env.numPoints - 1) : 0;
  env.susEnd = std::min(env.susEnd, last);
  env.susStart = std::min(env.susStart, env.susEnd);
  env.loopEnd = std::min(env.loopEnd, last);
  env.loopStart = std::min(env.loopStart, env.loopEnd);
}

// IT envelope flag bits; loop and sustain are the model's the other way round.
constexpr uint8_t kItEnvOn = 0x01, kItEnvLoop = 0x02, kItEnvSustain = 0x04, kItEnvFilter = 0x80;
constexpr uint8_t EnvelopeFlags(uint8_t flags) {
  return static_cast<uint8_t>((flags & kItEnvOn ? ENV_ON : 0) |
                              (flags & kItEnvLoop ? ENV_LOOP : 0) |
                              (flags & kItEnvSustain ? ENV_SUSTAIN : 0));
}

enum class EnvKind { kVolume, kPanning, kPitch };

void SetEnvelope(MODENV& env, const ItEnvelope& e, EnvKind kind) {
  env.flags = EnvelopeFlags(e.flags);
  // Bit 7 of the pitch envelope's flags turns it into the filter envelope.
  if (kind == EnvKind::kPitch && (e.flags & kItEnvFilter)) env.flags |= ENV_FILTER;
  env.numPoints = e.count;
  env.loopStart = e.loopBegin;
  env.loopEnd = e.loopEnd;
  env.susStart = e.sustainBegin;
  env.susEnd = e.sustainEnd;
  for (int i = 0; i < 25; ++i) {
    env.points[i].tick = e.tick[i];
    int v = kind == EnvKind::kVolume    ? e.value[i] * 4
            : kind == EnvKind::kPanning ? e.value[i] * 4 + 128
                                        : e.value[i] + 32;
    env.points[i].value = static_cast<uint16_t>(v);
  }
  FitEnvelope(env);
}

int LoaderIT::ReadInstrument(uint16_t i) {
  MODINSTR& ins = module->instruments[i];
  ImageSeek(int64_t{offsets_[i]} + 4, 0);
  if (header_.compatibleWith >= 0x200)
    ReadNewInstrument(ins);
  else
    ReadOldInstrument(ins);
  return ReadFailed() ? QX_ERR_CORRUPT : QX_OK;
}

// Keyboard: high byte sample number (0 = none), low byte the note sounded.
void LoaderIT::SetKeyboard(MODINSTR& ins, const uint16_t* keyboard) {
  for (int n = 0; n < kNotes; ++n) {
    uint8_t sample = static_cast<uint8_t>(keyboard[n] >> 8);
    ins.noteSample[n] = sample == 0 ? kNoSample : static_cast<uint8_t>(sample - 1);
    ins.noteMap[n] = static_cast<uint8_t>(keyboard[n] & 0xFF);
    if ((module->songFlags & SONG_LINEAR_FREQ) && ins.noteSample[n] != kNoSample)
      ins.noteMap[n] = static_cast<uint8_t>(ins.noteMap[n] + relNote_[ins.noteSample[n]]);
  }
}

void LoaderIT::ReadNewInstrument(MODINSTR& ins) {
  ItInstrument h;
  ReadInstrumentHeader(h);
  SetKeyboard(ins, h.keyboard);
  ins.name = DupName(h.name, sizeof h.name);
  ins.nna = h.newNoteAction;
  uint8_t pan = h.defaultPan & 0x7F;
  ins.defaultPan = pan == 64 ? 255 : static_cast<uint8_t>(std::min(pan * 4, 255));
  if (!(h.defaultPan & kItPanOn)) ins.flags |= INS_PAN;
  ins.globalVol = std::min<uint8_t>(h.globalVolume, 128);
  ins.fadeout = static_cast<uint16_t>(std::min(h.fadeout * 32, 0xFFFF));
  ins.dupCheck = h.dupCheckType;
  ins.dupAction = h.dupCheckAction;
  ins.filterCutoff = h.filterAndMidi[0];
  ins.filterResonance = h.filterAndMidi[1];
  SetEnvelope(ins.volEnv, h.volume, EnvKind::kVolume);
  SetEnvelope(ins.panEnv, h.panning, EnvKind::kPanning);
  SetEnvelope(ins.pitchEnv, h.pitch, EnvKind::kPitch);
}

void LoaderIT::ReadOldInstrument(MODINSTR& ins) {
  ItOldInstrument h;
  ReadOldInstrumentHeader(h);
  SetKeyboard(ins, h.keyboard);
  ins.name = DupName(h.name, sizeof h.name);
  ins.nna = h.newNoteAction;
  ins.fadeout = static_cast<uint16_t>(std::min(h.fadeout * 64, 0xFFFF));
  if (h.dupNoteCheck != 0) {
    ins.dupCheck = 1;
    ins.dupAction = 0;
  }
  MODENV& env = ins.volEnv;
  env.flags = EnvelopeFlags(h.envelopeFlags);
  env.loopStart = h.loopBegin;
  env.loopEnd = h.loopEnd;
  env.susStart = h.sustainBegin;
  env.susEnd = h.sustainEnd;
  env.numPoints = 0;
  if (env.flags & ENV_ON) {
    for (int i = 0; i < kMaxEnvPoints && h.nodes[2 * i] != 0xFF; ++i) {
      env.points[i].tick = h.nodes[2 * i];
      env.points[i].value = static_cast<uint16_t>(h.nodes[2 * i + 1] * 4);
      ++env.numPoints;
    }
  }
  FitEnvelope(env);
}

int LoaderIT::ReadPattern(uint16_t p) {
  const uint32_t* patternOffsets = offsets_ + header_.instrumentCount + header_.sampleCount;
  uint32_t offset = patternOffsets[p];
  // A pattern at the offset of an earlier one plays that one's tracks.
  for (uint16_t q = 0; q < p && offset != 0; ++q) {
    if (patternOffsets[q] == offset) {
      SharePattern(*module, p, q);
      return QX_OK;
    }
  }
  uint16_t rows = 64;
  bool empty = offset == 0;
  if (!empty) {
    ImageSeek(offset, 0);
    ReadU16LE();  // packed length
    uint16_t fileRows = ReadU16LE();
    ImageSeek(4, 1);
    // A pattern without rows plays as 64 empty ones; a longer one than the limit is cut to it.
    if (fileRows == 0) {
      empty = true;
    } else {
      if (fileRows > kMaxRows) DebugTrace("IT pattern %u cut from %u rows", p, fileRows);
      rows = std::min(fileRows, kMaxRows);
    }
  }
  module->patternRows[p] = rows;
  uint32_t channels = module->numChannels;
  if (empty) {
    for (uint32_t c = 0; c < channels; ++c) {
      TrackBegin();
      for (uint32_t r = 0; r < rows; ++r) TrackEndRow();
      uint8_t* track = TrackFinish();
      if (track == nullptr) return QX_ERR_NO_MEMORY;
      module->tracks[p * channels + c] = track;
    }
    return QX_OK;
  }
  if (uint32_t needed = uint32_t{rows} * channels; needed > cellCapacity_) {
    MemFree(cells_);
    cells_ = MemAllocOf<ItCell>(needed);
    cellCapacity_ = cells_ != nullptr ? needed : 0;
    if (cells_ == nullptr) return QX_ERR_NO_MEMORY;
  }
  UnpackPattern(rows);
  // Patterns are separate parts of the file: reading more of it than it holds, they overlap, and
  // each would cost its tracks again.
  patternBytes_ += std::min<int64_t>(ImageTell(), ImageSize()) - offset;
  if (patternBytes_ > ImageSize()) return QX_ERR_CORRUPT;
  for (uint32_t c = 0; c < channels; ++c) {
    const ItCell* column = cells_ + size_t{rows} * c;
    TrackBegin();
    for (uint32_t r = 0; r < rows; ++r) {
      WriteCell(column[r]);
      TrackEndRow();
    }
    uint8_t* track = TrackFinish();
    if (track == nullptr) return QX_ERR_NO_MEMORY;
    module->tracks[p * channels + c] = track;
  }
  return QX_OK;
}

// Reads until the row count is reached; past the image end every byte reads as 0, which ends a row.
// Channels beyond the module's are read and dropped.
void LoaderIT::UnpackPattern(uint16_t rows) {
  uint32_t channels = module->numChannels;
  std::memset(cells_, kEmpty, sizeof(ItCell) * rows * channels);
  for (uint32_t row = 0; row < rows;) {
    uint8_t b = ReadU8();
    if (b == 0) {
      ++row;
      continue;
    }
    uint32_t channel = (b - 1u) & 63;
    ItChannelMemory& m = last_[channel];
    if (b & 0x80) m.mask = ReadU8();
    ItCell discard;
    ItCell& cell = channel < channels ? cells_[size_t{rows} * channel + row] : discard;
    if (m.mask & kReadNote) {
      uint8_t note = ReadU8();
      m.note = note == 0xFF ? kKeyOff : note;
      cell.note = m.note;
    }
    if (m.mask & kReadInstrument) cell.instrument = m.instrument = ReadU8();
    if (m.mask & kReadVolume) cell.volume = m.volume = ReadU8();
    if (m.mask & kReadCommand) {
      cell.command = m.command = ReadU8();
      cell.parameter = m.parameter = ReadU8();
    }
    if (m.mask & kLastNote) cell.note = m.note;
    if (m.mask & kLastInstrument) cell.instrument = m.instrument;
    if (m.mask & kLastVolume) cell.volume = m.volume;
    if (m.mask & kLastCommand) {
      cell.command = m.command;
      cell.parameter = m.parameter;
    }
  }
}

void LoaderIT::WriteCell(const ItCell& cell) {
  if (cell.instrument != 0 && cell.instrument != kEmpty)
    TrackInstrument(static_cast<uint8_t>(cell.instrument - 1));
  if (cell.note == kKeyOff)
    TrackPutByte(CMD_KEY_OFF);
  else if (cell.note == kNoteCut)
    TrackPutByte(CMD_NOTE_CUT);
  else if (cell.note < kNotes)
    TrackNote(cell.note);
  WriteVolume(cell.volume);
  if (cell.command != 0 && cell.command != kEmpty) WriteCommand(cell.command, cell.parameter);
}

void LoaderIT::WriteCommand(uint8_t command, uint8_t p) {
  if (command >= kCommandCount) {
    DebugTrace("IT UNKNOWN COMMAND $%x val:$%x", command, p);
    return;
  }
  const ItCommand& c = kCommands[command];
  bool compatible = CompatibleMode();
  uint8_t code = compatible ? c.compatCode : c.newCode;
  switch (c.how) {
    case Cmd::kNothing:
    case Cmd::kUnknown:
      break;
    case Cmd::kPlain:
      TrackCommand(code, p);
      break;
    case Cmd::kSlide:
      TrackCommand(code, 0);
      TrackCommand(CMD_VOL_SLIDE_FINE, p);
      break;
    case Cmd::kJump:
      TrackCommand(code, orderMap_[p]);
      break;
    case Cmd::kBreak:
      TrackCommand(code, BreakRowDigits(p));
      break;
    case Cmd::kRetrig:
      TrackCommand(code, !compatible && p != 0 && (p & 0x0F) == 0 ? 1 : p);
      break;
    case Cmd::kTempo:
      if (p > 0x20) TrackCommand(code, p);
      break;
    case Cmd::kPan:
      TrackCommand(code, !compatible ? p : p == 0x80 ? 255 : static_cast<uint8_t>(p * 2));
      break;
  }
}

void LoaderIT::Release() {
  MemFree(orderMap_);
  orderMap_ = nullptr;
  MemFree(cells_);
  cells_ = nullptr;
  cellCapacity_ = 0;
  MemFree(offsets_);
  offsets_ = nullptr;
  MemFree(fileOrders_);
  fileOrders_ = nullptr;
}

SampleRead LoaderIT::ReadSampleData(void* buffer, uint16_t flags, uint32_t length,
                                    uint32_t fileOffset) {
  uint16_t packing = flags & SMP_PACKING;
  if (packing == 0) return SampleRead::kGeneric;
  bool sixteenBit = (flags & SMP_16BIT) != 0;
  if (packing != SMP_PACKED_IT214) {
    DebugTrace("***ERROR IT undefined packing type");
    std::memset(buffer, 0, size_t{length} * (sixteenBit ? 2 : 1));
    return SampleRead::kFilled;
  }
  uint32_t size = CompressedSize(fileOffset);
  if (size == 0) return SampleRead::kFailed;
  DebugTrace("smp len:%ld / %ld ->%d%% seek:%d", static_cast<long>(sixteenBit ? size / 2 : size),
             static_cast<long>(length), static_cast<int>(uint64_t{size} * 100 / length),
             static_cast<int>(fileOffset));
  It214Decompress(std::span(ImageData() + fileOffset, size), buffer, length, sixteenBit,
                  (flags & SMP_DELTA) != 0);
  return SampleRead::kFilled;
}

}  // namespace

std::unique_ptr<ModLoader> MakeLoaderIT(MODDATA* module) {
  return std::make_unique<LoaderIT>(module);
}
