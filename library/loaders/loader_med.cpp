// OctaMED modules in the MMD0 and MMD1 layouts: a header of 32-bit big-endian file offsets leads to
// the song record, the block (pattern) table and the sample table. Blocks have their own track and
// line counts; the widest block gives the channel count, and each block's tracks are as long as its
// line count. Only plain sampled instruments are read.
#include <algorithm>
#include <cstring>

#include "loaders/loader_table.h"
#include "loaders/sample_bounds.h"

namespace {

constexpr int kMedSongSamples = 63;       // sample entries in the song record
constexpr int kMedMaxBlocks = 256;        // the order list can name no more
constexpr uint32_t kMedMaxLines = 32767;  // rows the sequencer can count
constexpr uint32_t kMedLengthLimit =
    0x4D4D442F;  // longer "samples" are the file's own tag or worse

// File header at offset 0 (big-endian), 52 bytes.
struct MedHeader {
  char id[4];                  // 0: "MMD0" or "MMD1", selects the block layout
  uint32_t moduleLength;       // 4: ignored
  uint32_t songOffset;         // 8: song record
  uint16_t playState[2];       // 12: ignored
  uint32_t blockTableOffset;   // 16: block offset table
  uint32_t flags;              // 20: ignored
  uint32_t sampleTableOffset;  // 24: sample offset table
  uint32_t reserved;           // 28: ignored
  uint32_t expansionOffset;    // 32: ignored
  uint8_t playState2[16];      // 36: reserved and playing state, ignored

  void Read() {
    ReadBytes(id, 4);
    moduleLength = ReadU32BE();
    songOffset = ReadU32BE();
    ReadU16BEArray(playState, 2);
    blockTableOffset = ReadU32BE();
    flags = ReadU32BE();
    sampleTableOffset = ReadU32BE();
    reserved = ReadU32BE();
    expansionOffset = ReadU32BE();
    ReadBytes(playState2, 16);
  }
};

// One of the 63 sample entries of the song record, 8 bytes.
struct MedSampleEntry {
  uint16_t repeatStart;   // loop start in words
  uint16_t repeatLength;  // loop length in words; more than 1 = the sample loops
  uint8_t midiChannel;    // ignored
  uint8_t midiPreset;     // ignored
  uint8_t volume;         // the sample's default volume, 0..64
  int8_t transpose;       // semitones the sample's notes sound higher
};

// Song record at songOffset (big-endian), 788 bytes.
struct MedSong {
  MedSampleEntry samples[kMedSongSamples];  // 0
  uint16_t blockCount;                      // 504: blocks in the block table
  uint16_t songLength;                      // 506: order positions
  uint8_t playSequence[256];                // 508: block per order position
  uint16_t defaultTempo;                    // 764: MED tempo (see MedTempoRule)
  int8_t transpose;                         // 766: semitones added to every note
  uint8_t flags;                            // 767: MedSongFlags
  uint8_t flags2;                           // 768: BPM mode and lines per beat
  uint8_t secondaryTempo;                   // 769: ticks per line at song start
  uint8_t trackVolume[16];                  // 770: ignored
  uint8_t masterVolume;                     // 786: ignored
  uint8_t sampleCount;                      // 787: entries of the sample table

  void Read() {
    for (MedSampleEntry& e : samples) {
      e.repeatStart = ReadU16BE();
      e.repeatLength = ReadU16BE();
      e.midiChannel = ReadU8();
      e.midiPreset = ReadU8();
      e.volume = ReadU8();
      e.transpose = static_cast<int8_t>(ReadU8());
    }
    blockCount = ReadU16BE();
    songLength = ReadU16BE();
    ReadBytes(playSequence, 256);
    defaultTempo = ReadU16BE();
    transpose = static_cast<int8_t>(ReadU8());
    flags = ReadU8();
    flags2 = ReadU8();
    secondaryTempo = ReadU8();
    ReadBytes(trackVolume, 16);
    masterVolume = ReadU8();
    sampleCount = ReadU8();
  }
};

// Song record flags.
constexpr uint8_t kMedVolumeHex = 0x10;  // volume commands count in hex (else in decimal)
constexpr uint8_t kMedStSlides = 0x20;   // slides skip a line's first tick, as SoundTracker's do

// At each offset of the sample table: length in bytes (4), type (2: 0 and up sampled, -1
// synthetic, -2 hybrid), then signed 8-bit data. A hybrid instrument is a synth program whose first
// waveform is a sample: at kMedWaveformTable its 64 waveform offsets (from the instrument's start)
// follow, and the first leads to a sample of the layout above.
constexpr uint32_t kMedSampleHeadBytes = 6;
constexpr int16_t kMedHybrid = -2;
constexpr uint32_t kMedWaveformTable = 278;

// A block, MMD0: track count (1), line count - 1 (1), then lines x tracks cells of 3 bytes, row by
// row: b0 bits 0..5 note, bit 6 instrument bit 5, bit 7 instrument bit 4; b1 high nibble instrument
// bits 0..3, low nibble effect; b2 parameter.
// A block, MMD1: track count (2), line count - 1 (2), block information offset (4, ignored), then
// cells of 4 bytes: note (bits 0..6), instrument (bits 0..5), command (8 bits), parameter. Commands
// 0x00..0x0F are MMD0's effects; 0x10 and up are commands of their own.
struct MedLayout {
  uint32_t headBytes;
  uint32_t cellBytes;
};
constexpr MedLayout kMmd0{2, 3};
constexpr MedLayout kMmd1{8, 4};

// MED note 13 (C-2) plays a sample at its own rate, as note 48 does here; MMD0 and MMD1 number
// notes alike.
constexpr int kMedNoteBase = 35;

struct MedCell {
  uint8_t note, instrument, effect, param;
};

MedCell DecodeCell(const MedLayout& layout, const uint8_t* b) {
  if (layout.cellBytes == 3)
    return {static_cast<uint8_t>(b[0] & 0x3F),
            static_cast<uint8_t>((b[1] >> 4) | (b[0] & 0x80) >> 3 | (b[0] & 0x40) >> 1),
            static_cast<uint8_t>(b[1] & 0x0F), b[2]};
  return {static_cast<uint8_t>(b[0] & 0x7F), static_cast<uint8_t>(b[1] & 0x3F), b[2], b[3]};
}

// How the song counts its tempo (song record flags 2): in BPM mode (bit 5) the tempo is beats per
// minute of (bits 0..4) + 1 lines; otherwise tempos 1..10 are the old SoundTracker-compatible ones
// (a tick lasts tempo / 6 of a 50 Hz frame) and higher ones count 33 to 125 BPM.
struct MedTempoRule {
  bool bpmMode;
  uint32_t linesPerBeat;
};
constexpr uint8_t kMedBpmMode = 0x20;
constexpr uint8_t kMedLinesPerBeat = 0x1F;  // in BPM mode: lines per beat - 1
constexpr uint32_t kMedCompatTempos = 10;

// A MED tempo (1..) to beats per minute in 1/256 BPM, exact but for the last 1/256; beyond 255 BPM
// the tempo is held at the fastest a tick can be.
uint32_t MedBpm256(uint32_t tempo, const MedTempoRule& rule) {
  uint32_t bpm256 = 0;
  if (rule.bpmMode)
    bpm256 = tempo * rule.linesPerBeat * 64;  // 4 lines a beat at 125 BPM is the usual 50 Hz tick
  else if (tempo <= kMedCompatTempos)
    bpm256 = 750 * 256 / tempo;  // 125 BPM at speed 6 is 6 frames of 50 Hz a line
  else
    bpm256 = tempo * 125 * 256 / 33;
  return std::clamp<uint32_t>(bpm256, 256, 255 * 256);
}

// Writes a tempo change; the combined speed-or-tempo command reads values below 32 as speeds.
void WriteTempo(uint32_t bpm256) {
  const auto bpm = static_cast<uint8_t>(bpm256 >> 8);
  if (bpm >= 32)
    TrackEffect(15, bpm);
  else
    TrackCommand(CMD_TEMPO, bpm);
  if ((bpm256 & 0xFF) != 0) TrackCommand(CMD_TEMPO_FRAC, static_cast<uint8_t>(bpm256));
}

// How the song's cells read: its tempo rule, note transpose and volume base.
struct MedSongRule {
  MedTempoRule tempo;
  int transpose;
  bool volumeHex;
};

// A volume command's parameter: hex, or two decimal digits (C-64 is full volume).
uint8_t MedVolume(uint8_t p, bool hex) {
  return hex ? p : static_cast<uint8_t>((p >> 4) * 10 + (p & 0x0F));
}

// MED effect -> how it is written.
enum class MedFx : uint8_t { None, Same, Vibrato, Speed, VolSlide, Tempo };
constexpr MedFx kMedEffects[16] = {MedFx::Same, MedFx::Same,     MedFx::Same, MedFx::Same,
                                   MedFx::Same, MedFx::Vibrato,  MedFx::None, MedFx::None,
                                   MedFx::None, MedFx::Speed,    MedFx::Same, MedFx::Same,
                                   MedFx::Same, MedFx::VolSlide, MedFx::None, MedFx::Tempo};

// MMD1 commands 0x10..0x1F: the extended command they become, its high nibble taking the
// parameter (held to 15) as its low nibble; 0 = not written, or a rule of its own (below).
constexpr uint8_t kMedExtended[16] = {
    0,     // 10 MIDI
    0x10,  // 11 fine slide up
    0x20,  // 12 fine slide down
    0,     // 13
    0,     // 14 vibrato (below)
    0,     // 15 finetune
    0x60,  // 16 loop
    0,     // 17
    0xC0,  // 18 cut the note after p ticks
    0,     // 19 sample offset (below)
    0xA0,  // 1A fine volume up
    0xB0,  // 1B fine volume down
    0,     // 1C
    0,     // 1D break (below)
    0xE0,  // 1E block delay: the line plays p more times
    0,     // 1F note delay and retrigger (below)
};

void WriteCommand1x(uint8_t command, uint8_t p) {
  const uint8_t low = std::min<uint8_t>(p, 15);
  switch (command) {
    case 0x14:
      TrackEffect(4, p);
      return;
    case 0x19:
      TrackEffect(9, p);
      return;
    case 0x1D: {  // to line p (hex, as the tracker shows it) of the next block
      const uint8_t line = std::min<uint8_t>(p, 99);
      TrackEffect(13, static_cast<uint8_t>(line / 10 << 4 | line % 10));
      return;
    }
    case 0x1F:  // x: note delay in ticks, y: retrigger every y ticks
      if (p >> 4 != 0) TrackEffect(14, static_cast<uint8_t>(0xD0 | p >> 4));
      if ((p & 0x0F) != 0) TrackEffect(14, static_cast<uint8_t>(0x90 | (p & 0x0F)));
      return;
    default:
      if (kMedExtended[command & 0x0F] != 0)
        TrackEffect(14, static_cast<uint8_t>(kMedExtended[command & 0x0F] | low));
      return;
  }
}

void WriteCell(const MedCell& cell, const MedSongRule& rule) {
  if (cell.instrument != 0) TrackInstrument(static_cast<uint8_t>(cell.instrument - 1));
  // Notes the transpose moves out of the model's range (0..119) are not written.
  const int note = cell.note + kMedNoteBase + rule.transpose;
  if (cell.note != 0 && note >= 0 && note < kNotes) TrackNote(static_cast<uint8_t>(note));
  uint8_t p = cell.param;
  if (cell.effect >= 0x20) return;  // MMD1 commands without a counterpart here
  if (cell.effect >= 0x10) {
    WriteCommand1x(cell.effect, p);
    return;
  }
  switch (kMedEffects[cell.effect]) {
    case MedFx::None:
      break;
    case MedFx::Same:
      TrackEffect(cell.effect, cell.effect == 0xC ? MedVolume(p, rule.volumeHex) : p);
      break;
    case MedFx::Vibrato:
      TrackEffect(4, static_cast<uint8_t>(p << 4 | p >> 4));
      break;
    case MedFx::Speed:
      // Ticks per line, 1..32; the combined command would read 32 as a tempo.
      if (p < 32)
        TrackEffect(15, p);
      else if (p == 32)
        TrackCommand(CMD_SPEED, p);
      break;
    case MedFx::VolSlide:
      TrackEffect(10, p);
      break;
    case MedFx::Tempo:
      if (p == 0)
        TrackEffect(13, 0);  // pattern break to row 0
      else if (p <= 240)
        WriteTempo(MedBpm256(p, rule.tempo));
      else if (p == 0xFF)
        TrackEffect(12, 0);  // stop the note
      break;
  }
}

class LoaderMED final : public ModLoader {
 public:
  using ModLoader::ModLoader;

  Identity Identify() override {
    char id[4];
    ReadBytes(id, 4);
    return MineIf(std::memcmp(id, "MMD0", 4) == 0 || std::memcmp(id, "MMD1", 4) == 0);
  }

  int Prepare() override {
    blockOffsets_ = nullptr;
    return QX_OK;
  }

  int Load() override {
    header_.Read();
    ImageSeek(header_.songOffset, 0);
    song_.Read();
    if (ReadFailed()) return QX_ERR_CORRUPT;

    // The song record describes 63 samples; the order list reaches 256 blocks.
    int samples = std::min<int>(song_.sampleCount, kMedSongSamples);
    int blocks = std::min<int>(song_.blockCount, kMedMaxBlocks);
    uint32_t sampleOffsets[kMedSongSamples];
    ImageSeek(header_.sampleTableOffset, 0);
    ReadU32BEArray(sampleOffsets, static_cast<uint32_t>(samples));
    blockOffsets_ = MemAllocOf<uint32_t>(static_cast<size_t>(blocks));
    if (blockOffsets_ == nullptr) return QX_ERR_NO_MEMORY;
    ImageSeek(header_.blockTableOffset, 0);
    ReadU32BEArray(blockOffsets_, static_cast<uint32_t>(blocks));
    if (ReadFailed()) return QX_ERR_CORRUPT;

    ReadOrders(blocks);
    module->initSpeed = song_.secondaryTempo != 0 ? song_.secondaryTempo : 6;
    rule_.tempo = {(song_.flags2 & kMedBpmMode) != 0, (song_.flags2 & kMedLinesPerBeat) + 1u};
    rule_.transpose = song_.transpose;
    rule_.volumeHex = (song_.flags & kMedVolumeHex) != 0;
    if (song_.defaultTempo != 0) {
      const uint32_t bpm256 = MedBpm256(song_.defaultTempo, rule_.tempo);
      module->initTempo = static_cast<uint8_t>(bpm256 >> 8);
      module->initTempoFrac = static_cast<uint8_t>(bpm256);
    } else {
      module->initTempo = 125;
    }
    if ((song_.flags & kMedStSlides) == 0) module->songFlags |= SONG_SLIDES_EVERY_TICK;
    if (!SetTrackerName("Octamed v0")) return QX_ERR_NO_MEMORY;
    module->numInstruments = module->numSamples = static_cast<uint16_t>(samples);
    if (!AllocSamples() || !AllocInstruments()) return QX_ERR_NO_MEMORY;
    for (int i = 0; i < samples; ++i)
      if (int result = LoadSample(i, sampleOffsets[i]); result != 0) return result;

    if (std::memcmp(header_.id, "MMD0", 4) == 0) return LoadBlocks(kMmd0, blocks);
    if (std::memcmp(header_.id, "MMD1", 4) == 0) return LoadBlocks(kMmd1, blocks);
    return QX_ERR_VERSION;
  }

  void Release() override {
    MemFree(blockOffsets_);
    blockOffsets_ = nullptr;
  }

  void GetFormatName(char* out) override { std::strcpy(out, "Octamed tracker v0/v1"); }
  void GetLoaderVersion(char* out) override { std::strcpy(out, "MED loader v0.4"); }

 private:
  // numPatterns also covers every block an order names, so that no order points past the tables (a
  // named block that is not in the file plays as an empty 64-line pattern).
  void ReadOrders(int blocks) {
    module->numOrders = std::min<uint16_t>(song_.songLength, kMaxOrders);
    int patterns = blocks;
    for (int i = 0; i < module->numOrders; ++i) {
      module->orders[i] = song_.playSequence[i];
      patterns = std::max(patterns, module->orders[i] + 1);
    }
    module->numPatterns = static_cast<uint16_t>(patterns);
  }

  int LoadSample(int i, uint32_t offset) {
    MODSAMPLE& smp = module->samples[i];
    smp.c4Speed = 8363;
    smp.defaultVol = 64;
    smp.flags = SMP_SIGNED;
    if (offset == 0) return QX_OK;  // no sample in this slot
    ImageSeek(offset, 0);
    uint32_t length = ReadU32BE();
    auto type = static_cast<int16_t>(ReadU16BE());
    if (ReadFailed()) return QX_ERR_CORRUPT;
    uint32_t data = offset + kMedSampleHeadBytes;
    // A hybrid instrument plays its waveform sample; synthetic ones hold only a synth program.
    if (type == kMedHybrid) {
      ImageSeek(int64_t{offset} + kMedWaveformTable, 0);
      const uint64_t wave = uint64_t{offset} + ReadU32BE();
      if (ReadFailed() || wave + kMedSampleHeadBytes > ImageSize()) return QX_OK;
      ImageSeek(static_cast<int64_t>(wave), 0);
      length = ReadU32BE();
      type = static_cast<int16_t>(ReadU16BE());
      data = static_cast<uint32_t>(wave + kMedSampleHeadBytes);
    }
    if (length > kMedLengthLimit || type < 0) return QX_OK;
    smp.length = length;
    smp.fileOffset = data;
    const MedSampleEntry& e = song_.samples[i];
    smp.defaultVol = std::min<uint8_t>(e.volume, 64);
    for (int n = 0; n < kNotes; ++n)
      module->instruments[i].noteMap[n] =
          static_cast<uint8_t>(std::clamp(n + e.transpose, 0, kNotes - 1));
    if (e.repeatLength > 1) {
      smp.loopStart = uint32_t{e.repeatStart} * 2;
      smp.loopEnd = smp.loopStart + uint32_t{e.repeatLength} * 2;
      smp.flags |= SMP_LOOP;
    }
    KeepLoopInside(smp);
    return QX_OK;
  }

  struct BlockShape {
    uint32_t tracks, lines;
  };

  // Reads a block's track and line counts; false when the block or its cells lie outside the image.
  bool ReadBlockShape(const MedLayout& layout, int b, BlockShape* shape) {
    uint64_t at = blockOffsets_[b];
    if (at + layout.headBytes > ImageSize()) return false;
    ImageSeek(static_cast<int64_t>(at), 0);
    if (layout.cellBytes == 3) {
      shape->tracks = ReadU8();
      shape->lines = ReadU8() + 1u;
    } else {
      shape->tracks = ReadU16BE();
      shape->lines = ReadU16BE() + 1u;
    }
    uint64_t cellBytes = uint64_t{shape->tracks} * shape->lines * layout.cellBytes;
    return at + layout.headBytes + cellBytes <= ImageSize();
  }

  // The first block whose table entry equals block b's (b itself when none before it does).
  int FirstBlockAt(int b) const {
    int first = 0;
    while (blockOffsets_[first] != blockOffsets_[b]) ++first;
    return first;
  }

  int LoadBlocks(const MedLayout& layout, int blocks) {
    int channels = 0;
    uint64_t cellBytes = 0;  // of the blocks at distinct offsets
    for (int b = 0; b < blocks; ++b) {
      BlockShape shape{};
      if (!ReadBlockShape(layout, b, &shape)) return QX_ERR_CORRUPT;
      channels = std::max<int>(channels, static_cast<int>(std::min<uint32_t>(shape.tracks, 64)));
      if (FirstBlockAt(b) == b)
        cellBytes += uint64_t{shape.tracks} * shape.lines * layout.cellBytes;
    }
    // Blocks are separate parts of the file: more cells than the file holds means they overlap, and
    // each would cost its tracks again.
    if (cellBytes > ImageSize()) return QX_ERR_CORRUPT;
    module->numChannels = static_cast<uint8_t>(channels);
    module->numTracks = static_cast<uint16_t>(module->numPatterns * module->numChannels);
    if (!AllocTrackTable() || !AllocPatternTables()) return QX_ERR_NO_MEMORY;

    for (int b = 0; b < blocks; ++b) {
      // A block named twice in the table plays the tracks made for its first entry.
      if (int first = FirstBlockAt(b); first != b) {
        SharePattern(*module, static_cast<uint16_t>(b), static_cast<uint16_t>(first));
        continue;
      }
      BlockShape shape{};
      ReadBlockShape(layout, b, &shape);
      // The cells lie in the image (checked above) and are read in place.
      const uint8_t* cells = ImageData() + blockOffsets_[b] + layout.headBytes;
      uint32_t rows = std::min(shape.lines, kMedMaxLines);
      module->patternRows[b] = static_cast<uint16_t>(rows);
      // Channels beyond the block's own tracks keep a null (empty) track.
      int own = static_cast<int>(std::min<uint32_t>(shape.tracks, channels));
      for (int c = 0; c < own; ++c) {
        TrackBegin();
        for (uint32_t r = 0; r < rows; ++r) {
          WriteCell(DecodeCell(layout, cells + (r * shape.tracks + c) * layout.cellBytes), rule_);
          TrackEndRow();
        }
        // A track that cannot be stored plays as an empty channel.
        module->tracks[b * channels + c] = TrackFinish();
      }
    }
    return QX_OK;
  }

  MedHeader header_{};
  MedSong song_{};
  MedSongRule rule_{};
  uint32_t* blockOffsets_ = nullptr;
};

}  // namespace

std::unique_ptr<ModLoader> MakeLoaderMED(MODDATA* module) {
  return std::make_unique<LoaderMED>(module);
}
