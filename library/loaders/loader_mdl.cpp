// DigiTrakker modules: "DMDL", a version byte, then tagged blocks. The loader indexes the blocks,
// then reads the song information, the shared tracks, the patterns (which name tracks by number),
// the instruments' note-to-sample ranges and the sample descriptions. Sample data may be
// bit-packed; ReadSampleData unpacks it (mdl_unpack.h).
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "engine/debug.h"
#include "loaders/loader_table.h"
#include "loaders/mdl_unpack.h"
#include "loaders/sample_bounds.h"

namespace {

// Block kinds, by the two characters that start a block. A block is the kind (2), a 32-bit
// little-endian data length and the data; the next block starts length + 6 bytes later.
enum MdlBlock { kIN, kME, kPA, kII, kTR, kVE, kPE, kFE, kIS, kSA, kMdlBlockKinds };
constexpr char kMdlBlockIds[kMdlBlockKinds][3] = {"IN", "ME", "PA", "II", "TR",
                                                  "VE", "PE", "FE", "IS", "SA"};
constexpr uint32_t kMdlFirstBlock = 5;  // behind "DMDL" and the version byte
constexpr uint32_t kMdlBlockHeadBytes = 6;

constexpr int kMdlTrackRows = 256;
constexpr int kMdlChannels = 32;

// "IN" data, 91 bytes, followed by the order list.
struct MdlInfo {
  char songName[32];            // title
  char composer[20];            // ignored
  uint16_t orderCount;          // order positions
  uint16_t restartOrder;        // where a repeating song continues
  uint8_t globalVolume;         // ignored
  uint8_t speed;                // ticks per row
  uint8_t tempo;                // beats per minute
  uint8_t channelSettings[32];  // bit 7 = channel off, bits 0..6 panning 0..127

  void Read() {
    ReadBytes(songName, 32);
    ReadBytes(composer, 20);
    orderCount = ReadU16LE();
    restartOrder = ReadU16LE();
    globalVolume = ReadU8();
    speed = ReadU8();
    tempo = ReadU8();
    ReadBytes(channelSettings, 32);
  }
};

// "TR" data: track count (2), then tracks 1.., each a byte length (2) and packed rows: a byte b
// with x = b >> 2 and by b & 3: 0 skip x + 1 empty rows; 1 repeat the previous row x + 1 times; 2
// copy row x here; 3 a new row whose fields follow for the bits set: 0x04 note, 0x08 instrument,
// 0x10 volume, 0x20 effects (low nibble first, high nibble second), 0x40 first and 0x80 second
// parameter.
struct MdlCell {
  uint8_t note;        // 1..120, 0xFF key off
  uint8_t instrument;  // 1-based
  uint8_t volume;      // 1..255
  uint8_t effects;     // low nibble first effect, high nibble second
  uint8_t param1;
  uint8_t param2;
};

// "PA" data: pattern count (1); per pattern: channel count (1), last row (1), name (16), one 16-bit
// track number per channel. Files of version 0.x store only the track numbers of 32 channels for a
// pattern of 64 rows.
constexpr uint32_t kMdlPatternNameBytes = 16;
constexpr int kMdlOldPatternRows = 64;

// "II" data: instrument count (1); per instrument: number (1-based), range count, name (32), then
// 14-byte ranges of which the first two bytes count: sample number (1-based), last note of the
// range.
constexpr uint32_t kMdlRangeBytes = 14;

// "IS" data: sample count (1), then one of these per sample, 59 bytes (57 in version 0.x files,
// whose middle-C rate has 16 bits). Version 0.x files have no "II" block: every sample is also the
// instrument of the same number.
struct MdlSampleInfo {
  uint8_t number;       // 1-based
  char name[32];        // sample name
  char fileName[8];     // ignored
  uint32_t c4Speed;     // middle-C rate
  uint32_t length;      // bytes
  uint32_t loopStart;   // bytes
  uint32_t loopLength;  // bytes, 0 = no loop
  uint8_t volume;       // ignored
  uint8_t flags;        // bit 0 16-bit, bit 1 ping-pong, bits 2..3 packing 0..3

  void Read(bool old) {
    number = ReadU8();
    ReadBytes(name, 32);
    ReadBytes(fileName, 8);
    c4Speed = old ? ReadU16LE() : ReadU32LE();
    length = ReadU32LE();
    loopStart = ReadU32LE();
    loopLength = ReadU32LE();
    volume = ReadU8();
    flags = ReadU8();
  }
};
// MdlSampleInfo::flags bits.
constexpr uint8_t kMdl16Bit = 0x01, kMdlPingPong = 0x02;
constexpr int kMdlPackingShift = 2;  // bits 2..3: the packing method
constexpr uint32_t kMdlSampleInfoBytes = 59;
constexpr uint32_t kMdlOldSampleInfoBytes = 57;

// "SA" data: the samples' data in sample-number order; a packed sample is a 32-bit packed size and
// that many bytes.
constexpr uint32_t kMdlPackedSizeBytes = 4;

// Sample flags by packing method (bits 2..3 of the IS flags).
constexpr uint16_t kMdlPackingFlags[4] = {SMP_SIGNED, SMP_PACKED_MDL8 | SMP_DELTA | SMP_SIGNED,
                                          SMP_PACKED_MDL16 | SMP_SIGNED,
                                          SMP_PACKED_MDL_OTHER | SMP_SIGNED};

// What an effect number (first column 0..15, second column 1..9 moved to 16..24 and 0 to 15)
// writes.
enum class MdlFx : uint8_t { None, Param, Pan, Extended, VolColumn, Unknown };
struct MdlEffect {
  MdlFx kind;
  uint8_t code;
};
constexpr MdlEffect kMdlEffects[25] = {
    {MdlFx::None, 0},
    {MdlFx::Param, CMD_PORTA_UP_FINE},
    {MdlFx::Param, CMD_PORTA_DOWN_FINE},
    {MdlFx::Param, CMD_TONE_PORTA},
    {MdlFx::Param, CMD_VIBRATO},
    {MdlFx::Param, CMD_ARPEGGIO},
    {MdlFx::None, 0},
    {MdlFx::Param, CMD_TEMPO},
    {MdlFx::Pan, CMD_SET_PAN},
    {MdlFx::None, 0},
    {MdlFx::None, 0},
    {MdlFx::Param, CMD_JUMP},
    {MdlFx::Param, CMD_SET_GVOL},
    {MdlFx::Param, CMD_BREAK},  // the row as two decimal digits, in the file as in the track
    {MdlFx::Extended, 0},
    {MdlFx::Param, CMD_SPEED_TEMPO},
    {MdlFx::VolColumn, CMD_VOL_UP},
    {MdlFx::VolColumn, CMD_VOL_DOWN},
    {MdlFx::None, 0},
    {MdlFx::None, 0},
    {MdlFx::None, 0},
    {MdlFx::None, 0},
    {MdlFx::Unknown, 0},
    {MdlFx::Unknown, 0},
    {MdlFx::Unknown, 0},
};

void WriteEffect(uint8_t e, uint8_t p) {
  const MdlEffect& fx = kMdlEffects[e];
  switch (fx.kind) {
    case MdlFx::None:
      break;
    case MdlFx::Param:
      TrackCommand(fx.code, p);
      break;
    case MdlFx::Pan:
      TrackCommand(fx.code, static_cast<uint8_t>(p * 2));
      break;
    case MdlFx::Extended:
      if (p >> 4 == 0x6)
        TrackEffect(14, static_cast<uint8_t>(0x60 + (p & 0x0F)));
      else if (p >> 4 == 0xC)
        TrackPutByte(CMD_NOTE_CUT);
      break;
    case MdlFx::VolColumn:
      TrackCommand(fx.code, static_cast<uint8_t>(p >> 2));
      break;
    case MdlFx::Unknown:
      DebugTrace("*** UNKNOWN MDL COMMAND:%d (dec) val %x (hex)", e, p);
      break;
  }
}

void WriteCell(const MdlCell& cell) {
  if (cell.instrument != 0) TrackInstrument(static_cast<uint8_t>(cell.instrument - 1));
  if (cell.note == 0xFF)
    TrackPutByte(CMD_KEY_OFF);
  else if (cell.note != 0 && cell.note <= kNotes)  // notes above the model's range are not written
    TrackNote(static_cast<uint8_t>(cell.note - 1));
  if (cell.volume != 0) TrackCommand(CMD_SET_VOL, static_cast<uint8_t>(cell.volume >> 2));
  uint8_t first = cell.effects & 0x0F;
  WriteEffect(first, cell.param1);
  if (first == 14 && cell.param1 >> 4 == 0xF) return;
  uint8_t second = cell.effects >> 4;
  WriteEffect(static_cast<uint8_t>(second < 10 ? second + 15 : second), cell.param2);
}

class LoaderMDL final : public ModLoader {
 public:
  using ModLoader::ModLoader;

  Identity Identify() override {
    char magic[4];
    ReadBytes(magic, 4);
    return MineIf(std::memcmp(magic, "DMDL", 4) == 0);
  }

  int Prepare() override {
    blocks_.fill(0);
    return QX_OK;
  }

  int Load() override {
    ImageSeek(4, 0);
    uint8_t version = ReadU8();
    old_ = version >> 4 == 0;
    IndexBlocks();
    char name[32];
    std::snprintf(name, sizeof name, "DigiTracker v%x.%x", version >> 4, version & 0x0F);
    if (!SetTrackerName(name)) return QX_ERR_NO_MEMORY;
    int result = LoadInfo();
    if (result == 0) result = LoadTracks();
    if (result == 0) result = LoadPatterns();
    if (result == 0 && !old_) result = LoadInstruments();
    if (result == 0) result = LoadSamples();
    if (result == 0 && old_) result = SampleInstruments();
    // The structure blocks must lie whole in the file; sample data may be cut short.
    if (result == 0 && ReadFailed()) result = QX_ERR_CORRUPT;
    if (result == 0) result = PlaceSampleData();
    module->songFlags |= SONG_MDL_RULES;
    return result;
  }

  void Release() override {}

  SampleRead ReadSampleData(void* buffer, uint16_t flags, uint32_t length,
                            uint32_t fileOffset) override {
    uint16_t packing = flags & SMP_PACKING;
    if (packing == 0) return SampleRead::kGeneric;
    if (packing == SMP_PACKED_MDL_OTHER) {
      DebugTrace("***ERROR MDL undefine packing type");
      return SampleRead::kFilled;
    }
    if (fileOffset == 0) return SampleRead::kFailed;  // no sample data block
    std::span<const uint8_t> packed = PackedBytes(fileOffset);
    if (packing == SMP_PACKED_MDL8)
      MdlUnpack8(packed, {static_cast<uint8_t*>(buffer), length});
    else
      MdlUnpack16(packed, {static_cast<uint16_t*>(buffer), length});
    return SampleRead::kFilled;
  }

  void GetFormatName(char* out) override { std::strcpy(out, "DigiTrakker"); }
  void GetLoaderVersion(char* out) override { std::strcpy(out, "MDL loader v0.4"); }

 private:
  // Records where each kind of block starts; a later block of a kind replaces an earlier one.
  void IndexBlocks() {
    uint64_t at = kMdlFirstBlock;
    while (at + kMdlBlockHeadBytes <= ImageSize()) {
      ImageSeek(static_cast<int64_t>(at), 0);
      char id[2];
      ReadBytes(id, 2);
      uint32_t length = ReadU32LE();
      for (int k = 0; k < kMdlBlockKinds; ++k)
        if (id[0] == kMdlBlockIds[k][0] && id[1] == kMdlBlockIds[k][1])
          blocks_[k] = static_cast<uint32_t>(at);
      at += kMdlBlockHeadBytes + uint64_t{length};
    }
  }

  // Leaves the reader at a block's data and returns its length; 0 for an absent block.
  uint32_t OpenBlock(MdlBlock kind) {
    if (blocks_[kind] == 0) return 0;
    ImageSeek(blocks_[kind] + 2, 0);
    return ReadU32LE();
  }

  int LoadInfo() {
    if (OpenBlock(kIN) == 0) return QX_ERR_CORRUPT;
    MdlInfo info;
    info.Read();
    module->initSpeed = info.speed;
    module->initTempo = info.tempo != 0 ? info.tempo : 125;  // a tick needs a tempo
    module->title = DupName(info.songName, sizeof info.songName);
    // Orders beyond the model's 256 are dropped.
    module->numOrders = std::min<uint16_t>(info.orderCount, kMaxOrders);
    module->restartOrder = info.restartOrder < module->numOrders ? info.restartOrder : 0;
    for (int c = 0; c < kMdlChannels; ++c) {
      if (info.channelSettings[c] & 0x80) continue;
      module->chanPan[c] = static_cast<uint8_t>((info.channelSettings[c] & 0x7F) * 2);
      module->numChannels = static_cast<uint8_t>(c + 1);
    }
    ReadBytes(module->orders, module->numOrders);
    return QX_OK;
  }

  int LoadTracks() {
    if (OpenBlock(kTR) == 0) return QX_ERR_CORRUPT;
    uint32_t count = ReadU16LE();
    // Track numbers are 16-bit with track 0 added; each track needs at least its length field.
    if (count + 1 > 0xFFFF || uint64_t{count} * 2 > ImageRemaining()) return QX_ERR_CORRUPT;
    module->numTracks = static_cast<uint16_t>(count + 1);
    if (!AllocTrackTable()) return QX_ERR_NO_MEMORY;
    // Track 0, for channels a pattern does not fill: 256 rows without commands.
    TrackBegin();
    for (int r = 0; r < kMdlTrackRows; ++r) TrackEndRow();
    if ((module->tracks[0] = TrackFinish()) == nullptr) return QX_ERR_NO_MEMORY;
    for (uint32_t k = 1; k <= count; ++k) {
      uint32_t bytes = ReadU16LE();
      int64_t start = ImageTell();
      uint32_t inImage = std::min<uint32_t>(bytes, ImageRemaining());
      DecodeRows(inImage != 0 ? std::span(ImageData() + start, inImage)
                              : std::span<const uint8_t>());
      ImageSeek(start + bytes, 0);
      if ((module->tracks[k] = EncodeRows()) == nullptr) return QX_ERR_NO_MEMORY;
    }
    return QX_OK;
  }

  // Decodes one track's packed rows into rows_; rows past the 256th are not kept.
  void DecodeRows(std::span<const uint8_t> data) {
    rows_.fill(MdlCell{});
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < data.size() ? data[at++] : 0; };
    int row = 0;
    while (at < data.size() && row < kMdlTrackRows) {
      uint8_t b = data[at++];
      int x = b >> 2;
      switch (b & 3) {
        case 0:
          row += x + 1;
          break;
        case 1:
          for (int n = 0; n <= x && row < kMdlTrackRows; ++n, ++row)
            rows_[row] = row > 0 ? rows_[row - 1] : MdlCell{};
          break;
        case 2:
          rows_[row++] = rows_[x];
          break;
        case 3: {
          MdlCell cell{};
          if (b & 0x04) cell.note = next();
          if (b & 0x08) cell.instrument = next();
          if (b & 0x10) cell.volume = next();
          if (b & 0x20) cell.effects = next();
          if (b & 0x40) cell.param1 = next();
          if (b & 0x80) cell.param2 = next();
          rows_[row++] = cell;
          break;
        }
      }
    }
  }

  uint8_t* EncodeRows() {
    TrackBegin();
    for (const MdlCell& cell : rows_) {
      WriteCell(cell);
      TrackEndRow();
    }
    return TrackFinish();
  }

  int LoadPatterns() {
    if (OpenBlock(kPA) == 0) return QX_ERR_CORRUPT;
    uint8_t count = ReadU8();
    // Orders that name a pattern the file lacks get an empty 64-row one.
    int patterns = count;
    for (int i = 0; i < module->numOrders; ++i)
      patterns = std::max(patterns, module->orders[i] + 1);
    module->numPatterns = static_cast<uint16_t>(patterns);
    if (!AllocPatternTables()) return QX_ERR_NO_MEMORY;
    uint8_t channels = module->numChannels;
    std::fill_n(module->patternTracks, size_t{module->numPatterns} * channels, uint16_t{0});
    for (int p = 0; p < count; ++p) {
      uint8_t patternChannels = kMdlChannels;
      uint8_t lastRow = kMdlOldPatternRows - 1;
      if (!old_) {
        patternChannels = ReadU8();
        lastRow = ReadU8();
        ImageSeek(kMdlPatternNameBytes, 1);
      }
      module->patternRows[p] = static_cast<uint16_t>(lastRow + 1);
      for (int c = 0; c < patternChannels; ++c) {
        uint16_t track = ReadU16LE();
        if (c < channels) module->patternTracks[p * channels + c] = track;
      }
    }
    return QX_OK;
  }

  int LoadInstruments() {
    if (OpenBlock(kII) == 0) return QX_ERR_CORRUPT;
    int64_t start = ImageTell();
    uint8_t count = ReadU8();
    int highest = 0;
    for (int i = 0; i < count; ++i) {
      highest = std::max<int>(highest, ReadU8());
      uint8_t ranges = ReadU8();
      ImageSeek(32 + int64_t{ranges} * kMdlRangeBytes, 1);
    }
    module->numInstruments = static_cast<uint16_t>(highest);
    if (!AllocInstruments()) return QX_ERR_NO_MEMORY;
    ImageSeek(start + 1, 0);
    for (int i = 0; i < count; ++i) {
      uint8_t number = ReadU8();
      uint8_t ranges = ReadU8();
      char name[32];
      ReadBytes(name, 32);
      MODINSTR* ins = number != 0 ? &module->instruments[number - 1] : nullptr;
      if (ins != nullptr) {
        MemFree(ins->name);
        ins->name = DupName(name, 32);
      }
      int note = 0;
      for (int r = 0; r < ranges; ++r) {
        uint8_t sample = ReadU8();
        uint8_t lastNote = ReadU8();
        ImageSeek(kMdlRangeBytes - 2, 1);
        if (ins == nullptr) continue;
        for (; note <= lastNote && note < kNotes; ++note)
          ins->noteSample[note] = static_cast<uint8_t>(sample - 1);
        note = lastNote + 1;
      }
    }
    return QX_OK;
  }

  int LoadSamples() {
    if (OpenBlock(kIS) == 0) return QX_ERR_CORRUPT;
    int64_t start = ImageTell();
    uint8_t count = ReadU8();
    int highest = 0;
    const uint32_t infoBytes = old_ ? kMdlOldSampleInfoBytes : kMdlSampleInfoBytes;
    for (int i = 0; i < count; ++i) {
      highest = std::max<int>(highest, ReadU8());
      ImageSeek(infoBytes - 1, 1);
    }
    module->numSamples = static_cast<uint16_t>(highest);
    if (!AllocSamples()) return QX_ERR_NO_MEMORY;
    ImageSeek(start + 1, 0);
    for (int i = 0; i < count; ++i) {
      MdlSampleInfo info;
      info.Read(old_);
      if (info.number != 0) Describe(module->samples[info.number - 1], info);
    }
    return QX_OK;
  }

  // Version 0.x: instrument n plays sample n on every note and takes its name.
  int SampleInstruments() {
    module->numInstruments = module->numSamples;
    if (!AllocInstruments()) return QX_ERR_NO_MEMORY;
    for (uint16_t i = 0; i < module->numInstruments; ++i) {
      const char* name = module->samples[i].name;
      if (name != nullptr) module->instruments[i].name = DupName(name, std::strlen(name));
    }
    return QX_OK;
  }

  static void Describe(MODSAMPLE& smp, const MdlSampleInfo& info) {
    MemFree(smp.name);
    smp.name = DupName(info.name, sizeof info.name);
    smp.defaultVol = 64;
    smp.c4Speed = static_cast<int32_t>(info.c4Speed);
    smp.flags = kMdlPackingFlags[(info.flags >> kMdlPackingShift) & 3];
    smp.length = info.length;
    smp.loopStart = smp.loopEnd = 0;  // a number listed twice keeps nothing of its first entry
    if (info.loopLength != 0) {
      smp.loopStart = info.loopStart;
      smp.loopEnd = static_cast<uint32_t>(
          std::min<uint64_t>(uint64_t{info.loopStart} + info.loopLength, 0xFFFFFFFF));
      smp.flags |= SMP_LOOP;
    }
    if (info.flags & kMdl16Bit) MakeSixteenBit(smp);
    if (info.flags & kMdlPingPong) smp.flags |= SMP_PINGPONG;
    KeepLoopInside(smp);
  }

  // Walks the sample data block in sample order: each sample's fileOffset is where its data (or,
  // packed, its packed size) lies, and a packed sample is no longer than its bits can yield. Data
  // the file does not hold leaves the sample shorter or empty.
  int PlaceSampleData() {
    uint64_t size = ImageSize();
    uint64_t at = uint64_t{blocks_[kSA]} + kMdlBlockHeadBytes;
    for (uint16_t s = 0; s < module->numSamples; ++s) {
      MODSAMPLE& smp = module->samples[s];
      if (smp.length == 0) continue;
      bool packed = (smp.flags & SMP_PACKING) != 0;
      if (blocks_[kSA] == 0) {
        // Packed data cannot be read without its block; raw samples simply have none.
        if (packed) return QX_ERR_SAMPLE_LOAD;
        TraceCut(smp, 0);
        continue;
      }
      if (at + (packed ? kMdlPackedSizeBytes : 1) > size) {
        TraceCut(smp, 0);
        continue;
      }
      smp.fileOffset = static_cast<uint32_t>(at);
      if (!packed) {
        at += uint64_t{smp.length} * ((smp.flags & SMP_16BIT) ? 2 : 1);
        continue;
      }
      std::span<const uint8_t> bits = PackedBytes(smp.fileOffset);
      uint32_t frames =
          MdlPackedFrameLimit(static_cast<uint32_t>(bits.size()), (smp.flags & SMP_16BIT) != 0);
      if (smp.length > frames) TraceCut(smp, frames);
      at += kMdlPackedSizeBytes + uint64_t{StoredPackedSize(smp.fileOffset)};
    }
    return QX_OK;
  }

  static void TraceCut(MODSAMPLE& smp, uint32_t frames) {
    DebugTrace("MDL sample cut from %u to %u frames", smp.length, frames);
    CutSample(smp, frames);
  }

  // The packed bytes of the sample whose packed size lies at fileOffset, as far as the image holds.
  static std::span<const uint8_t> PackedBytes(uint32_t fileOffset) {
    uint64_t size = ImageSize();
    uint64_t from = uint64_t{fileOffset} + kMdlPackedSizeBytes;
    if (from > size) return {};
    uint64_t bytes = std::min<uint64_t>(StoredPackedSize(fileOffset), size - from);
    return {ImageData() + from, static_cast<size_t>(bytes)};
  }

  // The 32-bit packed size at fileOffset, which lies in the image.
  static uint32_t StoredPackedSize(uint32_t fileOffset) {
    const uint8_t* p = ImageData() + fileOffset;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  }

  std::array<uint32_t, kMdlBlockKinds> blocks_{};  // block start per kind, 0 = absent
  bool old_ = false;                               // a version 0.x file
  std::array<MdlCell, kMdlTrackRows> rows_{};      // the track being decoded
};

}  // namespace

std::unique_ptr<ModLoader> MakeLoaderMDL(MODDATA* module) {
  return std::make_unique<LoaderMDL>(module);
}
