#include "playback/song_scan.h"

#include <algorithm>
#include <span>

#include "engine/debug.h"
#include "model/track.h"
#include "playback/sequencer.h"

namespace {

// Song time runs in units of 10 microseconds. Every tick adds a whole number of them, so the sum
// is kept as an integer: exactly what a double would hold this far below 2^53.
constexpr int64_t kUnitsPerMs = 100;
constexpr int64_t kUnitsPerMapEntry = 10000;
constexpr uint32_t kUnitsPerTickAtTempo1 = 250000;  // one tick lasts 2.5 / tempo seconds
constexpr int kTrailingEntries = 20;

struct TimingCommand {
  uint16_t row;
  uint8_t channel;
  uint8_t code;
  uint8_t param;
};

bool IsTimingCommand(uint8_t code, uint8_t param) {
  switch (code) {
    case CMD_JUMP:
    case CMD_BREAK:
    case CMD_SPEED_TEMPO:
    case CMD_SPEED:
    case CMD_TEMPO:
    case CMD_TEMPO_FRAC:
    case CMD_SPECIAL:
      return true;  // every one: each keeps the channel's parameter memory
    case CMD_EXTENDED:
      return param >> 4 == EXT_PATTERN_LOOP || param >> 4 == EXT_PATTERN_DELAY;
    default:
      return false;
  }
}

// The timing commands of one pattern, row by row in the order playback meets them (channel by
// channel, then as stored). Decoded once per pattern, so that a scan through long loops costs
// nothing per row beyond its own timing commands.
class PatternTiming {
 public:
  void Build(const MODDATA& m, uint8_t p) {
    pattern_ = p;
    commands_.clear();
    const uint16_t rows = p < m.numPatterns && m.patternRows ? m.patternRows[p] : 0;
    for (int c = 0; c < m.numChannels && m.patternTracks != nullptr && m.tracks != nullptr; ++c) {
      const uint16_t k = m.patternTracks[p * m.numChannels + c];
      if (k >= m.numTracks || m.tracks[k] == nullptr) continue;
      uint32_t first = 0;  // first row of the record
      for (const uint8_t* record = m.tracks[k]; *record != 0 && first < rows;
           record += *record & 31) {
        const uint32_t covered = (*record >> 5) + 1u;
        RowCursor cursor = RowBegin(record);
        for (uint8_t code; (code = cursor.Next()) != 0;) {
          const int params = CommandParams(code);
          const uint8_t param = params > 0 ? cursor.Next() : 0;
          for (int extra = params - 1; extra > 0; --extra) cursor.Next();
          if (!IsTimingCommand(code, param)) continue;
          for (uint32_t r = first; r < first + covered && r < rows; ++r)
            commands_.push_back({static_cast<uint16_t>(r), static_cast<uint8_t>(c), code, param});
        }
        first += covered;
      }
    }
    std::stable_sort(commands_.begin(), commands_.end(),
                     [](const TimingCommand& a, const TimingCommand& b) { return a.row < b.row; });
    // Where each row's commands begin, so that a row is found without a search.
    rowStart_.assign(size_t{rows} + 1, 0);
    size_t at = 0;
    for (uint32_t r = 0; r <= rows; ++r) {
      while (at < commands_.size() && commands_[at].row < r) ++at;
      rowStart_[r] = static_cast<uint32_t>(at);
    }
  }

  int Pattern() const { return pattern_; }

  std::span<const TimingCommand> Row(int row) const {
    if (row < 0 || static_cast<size_t>(row) + 1 >= rowStart_.size()) return {};
    return {commands_.data() + rowStart_[row], commands_.data() + rowStart_[row + 1]};
  }

 private:
  int pattern_ = -1;
  std::vector<TimingCommand> commands_;
  std::vector<uint32_t> rowStart_;  // rows + 1 entries
};

// The timing handlers as playback's command table reaches them.
void Apply(PlayState& s, const TimingCommand& t, std::array<uint8_t, kMaxChannels>& specialMem) {
  uint8_t param = t.param;
  switch (t.code) {
    case CMD_SPEED:
      CmdSpeed(s, param);
      break;
    case CMD_TEMPO:
      CmdTempo(s, param);
      break;
    case CMD_TEMPO_FRAC:
      CmdTempoFraction(s, param);
      break;
    case CMD_SPEED_TEMPO:
      CmdSpeedTempo(s, param);
      break;
    case CMD_BREAK:
      CmdBreak(s, param);
      break;
    case CMD_JUMP:
      CmdJump(s, param);
      break;
    case CMD_SPECIAL:
      if (param != 0)
        specialMem[t.channel] = param;
      else
        param = specialMem[t.channel];
      param = SpecialAsExtended(param);
      [[fallthrough]];
    case CMD_EXTENDED:
      if (param >> 4 == EXT_PATTERN_LOOP) PatternLoop(s, param & 0x0F);
      if (param >> 4 == EXT_PATTERN_DELAY) PatternDelay(s, param & 0x0F);
      break;
    default:
      break;
  }
}

void MapPosition(SongTimeline& out, const SequencerState& q) {
  out.orderAtTime.push_back(static_cast<uint8_t>(q.order));
  out.rowAtTime.push_back(static_cast<uint8_t>(q.row));
}

}  // namespace

SongTimeline ScanSong(PlayState& s) {
  SongTimeline out;
  out.orderAtTime.reserve(1200);
  out.rowAtTime.reserve(1200);
  const MODDATA& m = *s.module;
  SequencerState& q = s.seq;
  // Each pattern's timing commands, decoded when the song first reaches the pattern.
  std::vector<PatternTiming> timings(256);
  std::array<uint8_t, kMaxChannels> specialMem{};
  std::array<bool, kMaxOrders> entered{};
  const int64_t ceiling = int64_t{kScanCeilingMs} * kUnitsPerMs;

  int64_t t = 0;
  int64_t nextMapEntry = 0;  // song time of the next map entry
  uint32_t tickTempo = 0;    // the tempo (in 1/256 BPM) tickUnits was worked out for
  int64_t tickUnits = 0;
  for (;;) {
    ++q.tick;
    if (q.tick >= q.speed) {
      const Advance step = AdvanceRow(s, false);
      if (step == Advance::Ended) break;
      if (step == Advance::NewOrder && !entered[q.order]) {
        entered[q.order] = true;
        out.orderStartMs[q.order] = static_cast<uint32_t>(t / kUnitsPerMs);
      }
    }
    // The timing commands act on a row's first tick (speed, tempo, break, jump, delay) and on its
    // last (loop); running them on exactly those ticks keeps the scan in step with playback.
    if ((q.tick == 0 || q.tick == q.speed - 1) && q.order < m.numOrders && q.row >= 0) {
      PatternTiming& timing = timings[m.orders[q.order]];
      if (timing.Pattern() != m.orders[q.order]) timing.Build(m, m.orders[q.order]);
      for (const TimingCommand& command : timing.Row(q.row)) {
        s.current = s.ChannelRecord(command.channel);  // whose pattern loop it is
        Apply(s, command, specialMem);
      }
    }
    TakePendingRow(q);
    for (; t >= nextMapEntry; nextMapEntry += kUnitsPerMapEntry) MapPosition(out, q);
    if (const uint32_t tempo256 = uint32_t{q.tempo} << 8 | q.tempoFrac; tempo256 != tickTempo) {
      tickTempo = tempo256;
      tickUnits = int64_t{kUnitsPerTickAtTempo1} * 256 / tempo256;  // 250000 / tempo at fraction 0
    }
    t += tickUnits;
    if (t >= ceiling) {
      out.capped = true;
      DebugTrace("song-length scan stopped at %u ms", kScanCeilingMs);
      break;
    }
  }
  out.songLengthMs = static_cast<uint32_t>(t / kUnitsPerMs);
  for (; nextMapEntry <= t; nextMapEntry += kUnitsPerMapEntry) MapPosition(out, q);
  for (int i = 0; i < kTrailingEntries; ++i) MapPosition(out, q);
  DebugTrace("B");
  return out;
}

void DecideVblankTiming(PlayState& s) {
  MODDATA& m = *s.module;
  if (!(m.songFlags & SONG_VBLANK_CANDIDATE)) return;
  m.songFlags &= ~uint32_t{SONG_VBLANK_CANDIDATE};
  PlaybackInit(s);
  const uint32_t tempoTimed = ScanSong(s).songLengthMs;
  if (tempoTimed < kVblankTempoLengthMs) return;
  m.songFlags |= SONG_VBLANK;
  PlaybackInit(s);
  const uint32_t vblankTimed = ScanSong(s).songLengthMs;
  if (vblankTimed >= tempoTimed) m.songFlags &= ~uint32_t{SONG_VBLANK};
  DebugTrace("MOD timing: %s (%u ms by tempo, %u ms by vertical blank)",
             (m.songFlags & SONG_VBLANK) ? "vertical blank" : "tempo", tempoTimed, vblankTimed);
}
