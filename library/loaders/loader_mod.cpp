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
//   then             sample data, signed 8-bit, sample 0 first; a sample whose data begins with
//                    "ADPCM" is packed (adpcm.h) and takes 5 + 16 + (length + 1) / 2 bytes
#include <algorithm>
#include <array>
#include <cstring>

#include "loaders/adpcm.h"
#include "loaders/loader_table.h"
#include "loaders/sample_bounds.h"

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

// The note of a period: the nearest note on the logarithmic scale, table periods giving their own
// notes. Periods beyond the table are taken octaves up or down into it and give the notes beyond,
// within the notes the player plays.
int NoteOfPeriod(uint16_t period) {
  double p = period;
  int octaves = 0;
  for (; p > modPeriods[0]; p /= 2) --octaves;
  for (; p < modPeriods[59]; p *= 2) ++octaves;
  int i = 0;
  while (i < 59 && p < modPeriods[i + 1]) ++i;  // modPeriods[i] >= p >= modPeriods[i + 1]
  // Nearer to the shorter period in log terms when p lies below their geometric mean.
  if (i < 59 && p * p < static_cast<double>(modPeriods[i]) * modPeriods[i + 1]) ++i;
  const int note = i + 24 + 12 * octaves;
  return note < 0 ? 0 : note >= kNotes ? kNotes - 1 : note;
}

// What the patterns say about the tracker that wrote them, looked at before they are translated.
struct PatternSurvey {
  bool soundtrackerEffects = true;   // no effect but 1 and 2 (nothing for effect 0 with 0)
  bool tempoCommands = false;        // some Fxx >= 0x20
  bool speedAndTempoInARow = false;  // a row with an Fxx below 0x20 and one at or above it
};

constexpr uint8_t kTempoFrom = 0x20;
constexpr uint32_t kSoundtrackerSampleLimit = 9999;  // bytes of the earliest trackers' samples

class LoaderMOD final : public ModLoader {
 public:
  using ModLoader::ModLoader;

  Identity Identify() override;
  int Prepare() override;
  int Load() override;
  void Release() override;
  void GetFormatName(char* out) override { std::strcpy(out, "Standard module"); }
  void GetLoaderVersion(char* out) override { std::strcpy(out, "MOD loader v0.4"); }
  SampleRead ReadSampleData(void* buffer, uint16_t flags, uint32_t length,
                            uint32_t fileOffset) override {
    return ReadAdpcmSample(buffer, flags, length, fileOffset);
  }

 private:
  ModSampleHeader SampleHeader(int i) const;
  void TranslateCell(const uint8_t* cell);
  int LoadPatterns();
  uint32_t SampleBytes() const;
  int ChannelsBySize(int tagged) const;
  PatternSurvey SurveyPatterns() const;
  bool IsUltimateSoundtracker(const PatternSurvey& survey) const;
  void FindPackedSamples();

  int sampleCount_ = 31;
  int tagIndex_ = 0;
  bool fifteenSamples_ = false;
  bool soundtracker_ = false;    // 1xy is arpeggio and 2xy a slide either way
  uint8_t* header_ = nullptr;    // the file header as read (kTaggedHeaderBytes)
  uint8_t* patterns_ = nullptr;  // one pattern as read
};

Identity LoaderMOD::Identify() {
  // A file too short for the tag has none (and no 15-sample header byte when shorter still).
  if (ImageSize() >= kTagOffset + 4) {
    ImageSeek(kTagOffset, 0);
    uint32_t tag = ReadU32BE();
    for (int i = 1; i < static_cast<int>(modTagTable.size()); ++i) {
      if (modTagTable[i].tag != tag) continue;
      sampleCount_ = 31;
      tagIndex_ = i;
      fifteenSamples_ = false;
      return Identity::kMine;
    }
  }
  if (ImageSize() > kRestartOffset15) {
    ImageSeek(kRestartOffset15, 0);
    if (ReadU8() == kRestart15) {
      sampleCount_ = 15;
      tagIndex_ = 0;
      fifteenSamples_ = true;
      return Identity::kMine;
    }
  }
  return Identity::kNotMine;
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
  if (!SetTrackerName(modTypeNames[entry.type])) return QX_ERR_NO_MEMORY;
  m.title = DupName(header_, kTitleBytes);
  m.numOrders = songLength[0];
  m.songFlags = SONG_PROTRACKER_RULES;
  uint8_t highest = 0;
  for (int i = 0; i < kOrderBytes; ++i) {
    m.orders[i] = orders[i];
    if (orders[i] > highest) highest = orders[i];
  }
  m.numPatterns = static_cast<uint16_t>(highest + 1);  // the tail beyond the song length counts too
  // A tracker wrote 8-channel files with the 4-channel tag; the file's size tells them apart.
  m.numChannels =
      static_cast<uint8_t>(tagIndex_ == 1 ? ChannelsBySize(entry.channels) : entry.channels);
  m.numTracks = static_cast<uint16_t>(m.numPatterns * m.numChannels);
  m.numInstruments = m.numSamples = static_cast<uint16_t>(n);
  if (AllocInstruments() == nullptr || AllocSamples() == nullptr) return QX_ERR_NO_MEMORY;

  const PatternSurvey survey = SurveyPatterns();
  soundtracker_ = fifteenSamples_ && IsUltimateSoundtracker(survey);
  for (int i = 0; i < n; ++i) {
    const ModSampleHeader h = SampleHeader(i);
    MODSAMPLE& smp = m.samples[i];
    smp.name = DupName(h.name, sizeof h.name);
    m.instruments[i].name = DupName(h.name, sizeof h.name);
    smp.c4Speed = finetuneSpeeds[h.finetune & 0x0F];
    smp.defaultVol = h.volume;
    smp.length = uint32_t{h.lengthWords} * 2;
    // 15-sample files count the loop start in bytes.
    smp.loopStart = uint32_t{h.loopStart} * (fifteenSamples_ ? 1 : 2);
    smp.loopEnd = smp.loopStart + uint32_t{h.loopLength} * 2;
    smp.fileOffset = 0;
    smp.flags = SMP_SIGNED;
    if (fifteenSamples_) smp.flags |= SMP_LOOPSTART;
    if (h.loopLength > 1) smp.flags |= SMP_LOOP;
    // 15-sample files start notes at the loop start, also of an empty loop inside the sample,
    // which is kept for that. A loop start past the end is none: the note plays from the start.
    if (!(fifteenSamples_ && h.loopLength == 0 && smp.loopStart < smp.length)) KeepLoopInside(smp);
  }

  if (int r = LoadPatterns(); r != 0) return r;
  FindPackedSamples();

  uint8_t pan = 0;  // left, right, right, left, ...
  for (int c = 0; c < m.numChannels; ++c) {
    if (c & 1) pan = static_cast<uint8_t>(~pan);
    m.chanPan[c] = pan;
  }
  m.songFlags |= SONG_NOTE_SAMPLE_ONLY;
  // Songs timed by the Amiga's vertical blank use Fxx >= 0x20 as a speed; whether this one is, the
  // player finds out from the song's length both ways.
  const bool vblankTag = tagIndex_ == 1 || tagIndex_ == 2;  // "M.K.", "M!K!"
  if (vblankTag && survey.tempoCommands && !survey.speedAndTempoInARow)
    m.songFlags |= SONG_VBLANK_CANDIDATE;
  return QX_OK;  // the reader stands at the first sample's data
}

// Bytes of sample data the headers declare.
uint32_t LoaderMOD::SampleBytes() const {
  uint32_t bytes = 0;
  for (int i = 0; i < sampleCount_; ++i) bytes += uint32_t{SampleHeader(i).lengthWords} * 2;
  return bytes;
}

// The tag's count, unless the file's size fits 8-channel patterns (and a stray last byte) and
// not the tag's: the 8-channel files with the 4-channel tag have the restart byte 0.
int LoaderMOD::ChannelsBySize(int tagged) const {
  const auto bytesWith = [&](int channels) {
    return uint64_t{kTaggedHeaderBytes} +
           uint64_t{module->numPatterns} * kRows * kCellBytes * channels + SampleBytes();
  };
  const uint8_t restart = header_[kTitleBytes + kSampleHeaderBytes * sampleCount_ + 1];
  const uint64_t size = ImageSize();
  if (size == bytesWith(tagged) || restart != 0) return tagged;
  return size == bytesWith(8) || size == bytesWith(8) + 1 ? 8 : tagged;
}

// Reads the patterns' cells where they lie, without moving the reader; cells past the end of the
// file are empty.
PatternSurvey LoaderMOD::SurveyPatterns() const {
  PatternSurvey survey;
  const MODDATA& m = *module;
  const int64_t start = ImageTell();
  const int64_t size = ImageSize();
  const uint8_t* image = ImageData();
  const int rowBytes = m.numChannels * kCellBytes;
  for (int64_t row = 0; row < int64_t{m.numPatterns} * kRows; ++row) {
    const int64_t at = start + row * rowBytes;
    if (at + rowBytes > size) break;
    bool speed = false, tempo = false;
    for (int c = 0; c < m.numChannels; ++c) {
      const uint8_t* cell = image + at + c * kCellBytes;
      const uint8_t effect = cell[2] & 0x0F, param = cell[3];
      if (effect > 2 || (effect == 0 && param != 0)) survey.soundtrackerEffects = false;
      if (effect == 0xF && param >= kTempoFrom) tempo = true;
      if (effect == 0xF && param != 0 && param < kTempoFrom) speed = true;
    }
    survey.tempoCommands |= tempo;
    survey.speedAndTempoInARow |= speed && tempo;
  }
  return survey;
}

// The earliest 15-sample files: no finetune, no effect but 1 and 2, samples within that tracker's
// limit. (Their restart byte holds the tempo, 0x78, which is what identifies a 15-sample file.)
bool LoaderMOD::IsUltimateSoundtracker(const PatternSurvey& survey) const {
  if (!survey.soundtrackerEffects) return false;
  for (int i = 0; i < sampleCount_; ++i) {
    const ModSampleHeader h = SampleHeader(i);
    if (h.finetune != 0 || uint32_t{h.lengthWords} * 2 > kSoundtrackerSampleLimit ||
        h.loopStart > kSoundtrackerSampleLimit)
      return false;
  }
  return true;
}

// Samples whose data begins with "ADPCM" are packed. Once one is, every sample gets the offset of
// its data, since the packed ones do not take their length in bytes.
void LoaderMOD::FindPackedSamples() {
  MODDATA& m = *module;
  const uint8_t* image = ImageData();
  const uint64_t size = ImageSize();
  bool packed = false;
  uint64_t at = static_cast<uint64_t>(ImageTell());
  for (int i = 0; i < m.numSamples; ++i) {
    MODSAMPLE& smp = m.samples[i];
    if (smp.length == 0) continue;
    if (at + 5 <= size && std::memcmp(image + at, "ADPCM", 5) == 0) {
      packed = true;
      at += 5;
      if (at > UINT32_MAX) break;
      smp.flags |= SMP_PACKED_ADPCM4;
      smp.fileOffset = static_cast<uint32_t>(at);
      const uint32_t frames = AdpcmFramesInImage(smp.fileOffset, smp.length);
      at += AdpcmPackedBytes(smp.length);
      if (frames < smp.length) CutSample(smp, frames);  // a truncated file
    } else {
      at += smp.length;
    }
  }
  if (!packed) return;
  at = static_cast<uint64_t>(ImageTell());
  for (int i = 0; i < m.numSamples; ++i) {
    MODSAMPLE& smp = m.samples[i];
    if ((smp.flags & SMP_PACKING) == SMP_PACKED_ADPCM4) {
      at = smp.fileOffset + AdpcmPackedBytes(SampleHeader(i).lengthWords * 2u);
      continue;
    }
    if (smp.length == 0) continue;
    smp.fileOffset = static_cast<uint32_t>(std::min<uint64_t>(at, UINT32_MAX));
    at += smp.length;
  }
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
  if (period != 0) TrackNote(static_cast<uint8_t>(NoteOfPeriod(period)));
  uint8_t effect = cell[2] & 0x0F, param = cell[3];
  if (soundtracker_ && effect == 1) {
    effect = 0;  // arpeggio
  } else if (soundtracker_ && effect == 2) {
    // 20y slides up by y, 2x0 down by x.
    effect = (param & 0x0F) != 0 ? 1 : 2;
    param = (param & 0x0F) != 0 ? param & 0x0F : param >> 4;
  }
  TrackEffect(effect, param);
}

}  // namespace

std::unique_ptr<ModLoader> MakeLoaderMOD(MODDATA* module) {
  return std::make_unique<LoaderMOD>(module);
}
