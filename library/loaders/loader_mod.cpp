// Amiga-style MOD files: 31-sample files recognised by the tag at 1080 (which also gives the
// channel count), and the older 15-sample files without a tag.
//
// File layout (big-endian, N = 31 or 15 samples):
//   0           20   song title
//   20 + 30i    30   sample header i (ModSampleHeader)
//   20 + 30N     1   song length (order entries used)
//   21 + 30N     1   restart byte (0x78 in 15-sample files; not used)
//   22 + 30N   128   order table (pattern numbers)
//   1080         4   tag (31-sample files only)
//   1084 / 600       patterns: 64 rows of C cells of 4 bytes
//   then             sample data, signed 8-bit, sample 0 first
#include <array>
#include <cstring>

#include "loaders/loader_table.h"

namespace {

constexpr int kRows = 64;
constexpr int kCellBytes = 4;
constexpr int kTaggedHeaderBytes = 1084;
constexpr int kTitleBytes = 20;
constexpr int kSampleHeaderBytes = 30;
constexpr int kOrderBytes = 128;
constexpr int kTagOffset = 1080;
constexpr int kRestartOffset15 = 471;  // the restart byte of a 15-sample file
constexpr uint8_t kRestart15 = 0x78;

// One sample header as stored (30 bytes).
struct ModSampleHeader {
  char name[22];         // sample name
  uint16_t lengthWords;  // length in 16-bit words
  uint8_t finetune;      // low nibble: finetune 0..7, 8..15 = -8..-1
  uint8_t volume;        // 0..64 (taken as stored)
  uint16_t loopStart;    // loop start in words
  uint16_t loopLength;   // loop length in words; 0 or 1 = no loop
};

struct ModTag {
  uint32_t tag;      // big-endian value at 1080
  uint8_t channels;  // pattern channels
  uint8_t type;      // index into modTypeNames
};

constexpr uint32_t Tag(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 |
         uint8_t(d);
}

// Entry 0 stands for tagless files and is never compared.
constexpr std::array<ModTag, 47> modTagTable = [] {
  std::array<ModTag, 47> t{};
  t[0] = {Tag(' ', ' ', ' ', ' '), 4, 0};
  t[1] = {Tag('M', '.', 'K', '.'), 4, 1};
  t[2] = {Tag('M', '!', 'K', '!'), 4, 1};
  t[3] = {Tag('F', 'L', 'T', '4'), 4, 2};
  t[4] = {Tag('C', 'D', '8', '1'), 8, 4};
  t[5] = {Tag('O', 'K', 'T', 'A'), 8, 4};
  for (int n = 1; n <= 9; ++n)  // "1CHN" .. "9CHN"
    t[5 + n] = {Tag(char('0' + n), 'C', 'H', 'N'), uint8_t(n), 3};
  for (int n = 10; n <= 32; ++n)  // "10CH" .. "32CH"
    t[5 + n] = {Tag(char('0' + n / 10), char('0' + n % 10), 'C', 'H'), uint8_t(n), 3};
  for (int n = 1; n <= 9; ++n)  // "TDZ1" .. "TDZ9"
    t[37 + n] = {Tag('T', 'D', 'Z', char('0' + n)), uint8_t(n), 5};
  return t;
}();

constexpr const char* modTypeNames[6] = {"15 instrument",           "ProTracker", "StarTracker",
                                         "FastTracker/TakeTracker", "Oktalyzer",  "Unknown"};

// Amiga periods of five octaves, highest period first; note = index + 24.
constexpr uint16_t modPeriods[60] = {
    1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 906,  //
    856,  808,  762,  720,  678,  640,  604,  570,  538,  508,  480, 453,  //
    428,  404,  381,  360,  339,  320,  302,  285,  269,  254,  240, 226,  //
    214,  202,  190,  180,  170,  160,  151,  143,  135,  127,  120, 113,  //
    107,  101,  95,   90,   85,   80,   75,   71,   67,   63,   60,  56};

uint16_t BigEndian16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

class LoaderMOD final : public ModLoader {
 public:
  using ModLoader::ModLoader;

  int Identify() override;
  int Prepare() override;
  int Load() override;
  void Release() override;
  void GetFormatName(char* out) override { std::strcpy(out, "Standard module"); }
  void GetLoaderVersion(char* out) override { std::strcpy(out, "MOD loader v0.4"); }

 private:
  ModSampleHeader SampleHeader(int i) const;
  void TranslateCell(const uint8_t* cell);
  int LoadPatterns();

  int sampleCount_ = 31;
  int tagIndex_ = 0;
  bool fifteenSamples_ = false;
  uint8_t* header_ = nullptr;    // the file header as read (kTaggedHeaderBytes)
  uint8_t* patterns_ = nullptr;  // one pattern as read
};

int LoaderMOD::Identify() {
  // A file too short for the tag has none (and no 15-sample header byte when shorter still).
  if (ImageSize() >= kTagOffset + 4) {
    ImageSeek(kTagOffset, 0);
    uint32_t tag = ReadU32BE();
    for (int i = 1; i < static_cast<int>(modTagTable.size()); ++i) {
      if (modTagTable[i].tag != tag) continue;
      sampleCount_ = 31;
      tagIndex_ = i;
      fifteenSamples_ = false;
      return 0;
    }
  }
  if (ImageSize() > kRestartOffset15) {
    ImageSeek(kRestartOffset15, 0);
    if (ReadU8() == kRestart15) {
      sampleCount_ = 15;
      tagIndex_ = 0;
      fifteenSamples_ = true;
      return 0;
    }
  }
  return QX_ERR_UNKNOWN_MODULE;
}

int LoaderMOD::Prepare() {
  header_ = static_cast<uint8_t*>(MemAlloc(kTaggedHeaderBytes));
  patterns_ = nullptr;
  return header_ == nullptr ? QX_ERR_NO_MEMORY : QX_OK;
}

void LoaderMOD::Release() {
  MemFree(header_);
  header_ = nullptr;
  MemFree(patterns_);
  patterns_ = nullptr;
}

ModSampleHeader LoaderMOD::SampleHeader(int i) const {
  const uint8_t* p = header_ + kTitleBytes + kSampleHeaderBytes * i;
  ModSampleHeader h{};
  std::memcpy(h.name, p, sizeof h.name);
  h.lengthWords = BigEndian16(p + 22);
  h.finetune = p[24];
  h.volume = p[25];
  h.loopStart = BigEndian16(p + 26);
  h.loopLength = BigEndian16(p + 28);
  return h;
}

int LoaderMOD::Load() {
  const int n = sampleCount_;
  const int headerBytes =
      kTitleBytes + kSampleHeaderBytes * n + 2 + kOrderBytes + (n == 31 ? 4 : 0);
  ReadBytes(header_, headerBytes);
  if (ReadFailed()) return QX_ERR_CORRUPT;
  const uint8_t* songLength = header_ + kTitleBytes + kSampleHeaderBytes * n;
  const uint8_t* orders = songLength + 2;

  MODDATA& m = *module;
  const ModTag& entry = modTagTable[tagIndex_];
  m.initSpeed = 6;
  m.initTempo = 125;
  m.numChannels = entry.channels;
  if (!SetTrackerName(modTypeNames[entry.type])) return QX_ERR_NO_MEMORY;
  m.title = DupName(header_, kTitleBytes);
  m.numOrders = songLength[0];
  m.songFlags = SONG_PERIOD_PLUS8;
  uint8_t highest = 0;
  for (int i = 0; i < kOrderBytes; ++i) {
    m.orders[i] = orders[i];
    if (orders[i] > highest) highest = orders[i];
  }
  m.numPatterns = static_cast<uint16_t>(highest + 1);  // the tail beyond the song length counts too
  m.numTracks = static_cast<uint16_t>(m.numPatterns * m.numChannels);
  m.numInstruments = m.numSamples = static_cast<uint16_t>(n);
  if (AllocInstruments() == nullptr || AllocSamples() == nullptr) return QX_ERR_NO_MEMORY;

  for (int i = 0; i < n; ++i) {
    const ModSampleHeader h = SampleHeader(i);
    MODSAMPLE& smp = m.samples[i];
    smp.name = DupName(h.name, sizeof h.name);
    m.instruments[i].name = DupName(h.name, sizeof h.name);
    smp.c4Speed = finetuneSpeeds[h.finetune & 0x0F];
    smp.defaultVol = h.volume;
    smp.length = uint32_t{h.lengthWords} * 2;
    smp.loopStart = uint32_t{h.loopStart} * 2;
    smp.loopEnd = smp.loopStart + uint32_t{h.loopLength} * 2;
    smp.fileOffset = 0;
    smp.flags = SMP_SIGNED;
    if (fifteenSamples_) smp.flags |= SMP_LOOPSTART;
    if (h.loopLength > 1) smp.flags |= SMP_LOOP;
    if (smp.loopEnd > smp.length) smp.loopEnd = smp.length;
  }

  if (int r = LoadPatterns(); r != 0) return r;

  uint8_t pan = 0;  // left, right, right, left, ...
  for (int c = 0; c < m.numChannels; ++c) {
    if (c & 1) pan = static_cast<uint8_t>(~pan);
    m.chanPan[c] = pan;
  }
  m.songFlags |= SONG_NOTE_SAMPLE_ONLY;
  return QX_OK;  // the reader stands at the first sample's data
}

int LoaderMOD::LoadPatterns() {
  MODDATA& m = *module;
  if (!AllocPatternTables() || !AllocTrackTable()) return QX_ERR_NO_MEMORY;
  const int rowBytes = m.numChannels * kCellBytes;
  patterns_ = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(rowBytes) * kRows));
  if (patterns_ == nullptr) return QX_ERR_NO_MEMORY;
  for (int p = 0; p < m.numPatterns; ++p) {
    ReadBytes(patterns_, static_cast<uint32_t>(rowBytes * kRows));
    for (int c = 0; c < m.numChannels; ++c) {
      TrackBegin();
      for (int r = 0; r < kRows; ++r) {
        TranslateCell(patterns_ + r * rowBytes + c * kCellBytes);
        TrackEndRow();
      }
      uint8_t* track = TrackFinish();
      if (track == nullptr) return QX_ERR_NO_MEMORY;
      m.tracks[p * m.numChannels + c] = track;
    }
  }
  return QX_OK;
}

// Instrument, note, effect: the order the player reads them in.
void LoaderMOD::TranslateCell(const uint8_t* cell) {
  const uint8_t instrument = (cell[0] & 0x10) | (cell[2] >> 4);
  const uint16_t period = static_cast<uint16_t>((cell[0] & 0x0F) << 8 | cell[1]);
  if (instrument != 0) TrackInstrument(static_cast<uint8_t>(instrument - 1));
  if (period != 0) {
    for (int i = 0; i < 60; ++i) {
      if (period >= modPeriods[i]) {
        TrackNote(static_cast<uint8_t>(i + 24));
        break;
      }
    }
  }
  TrackEffect(cell[2] & 0x0F, cell[3]);
}

}  // namespace

std::unique_ptr<ModLoader> MakeLoaderMOD(MODDATA* module) {
  return std::make_unique<LoaderMOD>(module);
}
