#include "playback/sequencer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/debug.h"
#include "engine/memory.h"
#include "model/track.h"
#include "playback/oscillator.h"
#include "playback/voices.h"

namespace {

bool FirstTickOutsideDelay(const SequencerState& q) {
  return q.tick == 0 && q.delayCount == 0;
}

[[noreturn]] void OutOfMemoryForChannels() {
  ShowMessage("QX.DLL termination", "Out of memory for channels.");
  std::_Exit(1);
}

bool RowHasNote(const uint8_t* record) {
  RowCursor scan = RowBegin(record);
  for (uint8_t code; (code = scan.Next()) != 0; scan.SkipParams(code))
    if (code == CMD_NOTE) return true;
  return false;
}

// The current row of the current order is played.
void MarkPlayed(SequencerState& q) {
  q.visited[q.order] = true;
  if (q.row >= 0 && q.row < kTrackedRows) q.playedRows.set(q.order * kTrackedRows + q.row);
}

bool Played(const SequencerState& q, int order, int row) {
  if (!q.visited[order]) return false;
  return row >= kTrackedRows || q.playedRows.test(order * kTrackedRows + row);
}

void ForgetPlayed(SequencerState& q) {
  std::fill(std::begin(q.visited), std::end(q.visited), false);
  q.playedRows.reset();
}

// The order step: enter the current order (OrderStep::Enter) or the next one (OrderStep::Next)
// at breakRow.
Advance StepOrder(PlayState& s, bool repeat) {
  SequencerState& q = s.seq;
  const MODDATA& m = *s.module;
  Advance result = Advance::NewOrder;
  // A start row at or beyond the pattern's rows counts as that pattern's end. The bound ends a song
  // in which no order has a row to play.
  for (int guard = 0; guard <= m.numOrders + 1; ++guard) {
    const bool jump = q.orderStep == OrderStep::Next && q.jumpOrder >= 0;
    q.row = static_cast<int16_t>(q.nextPatternStart != 0 ? q.nextPatternStart - 1 : q.breakRow);
    q.nextPatternStart = 0;
    if (q.orderStep == OrderStep::Next)
      q.order = static_cast<int16_t>(jump ? q.jumpOrder : q.order + 1);
    // A jump back to where the song has been is its end. The row counts: songs jump within their
    // patterns to rows they have not played yet (B00 with D63 on row 1 of the first order).
    if (jump && q.order < m.numOrders && Played(q, q.order, q.row)) q.songEnd = true;
    q.jumpOrder = kNoJump;
    q.orderStep = OrderStep::None;
    q.breakRow = 0;
    if (q.order >= m.numOrders || q.songEnd) {
      if (!repeat) return Advance::Ended;
      ForgetPlayed(q);
      q.songEnd = false;
      q.order = 0;
      if (s.options.useRestart && (!s.options.restartCheck || q.order - m.restartOrder >= 2))
        q.order = static_cast<int16_t>(m.restartOrder < m.numOrders ? m.restartOrder : 0);
      result = Advance::Wrapped;
    }
    const uint16_t rows = RowsAt(s, q.order);
    if (q.row < rows) {
      q.patternRowCount = rows;
      MarkPlayed(q);
      return result;
    }
    q.visited[q.order] = true;
    q.orderStep = OrderStep::Next;
  }
  q.order = static_cast<int16_t>(m.numOrders);
  return Advance::Ended;
}

}  // namespace

// --- Timing commands ---

void CmdSpeed(PlayState& s, uint8_t param) {
  if (!FirstTickOutsideDelay(s.seq) || param == 0) return;
  s.seq.speed = param;
  s.seq.tick = 0;
}

void CmdTempo(PlayState& s, uint8_t param) {
  if (FirstTickOutsideDelay(s.seq) && param != 0) {
    s.seq.tempo = param;
    s.seq.tempoFrac = 0;
  }
}

void CmdSpeedTempo(PlayState& s, uint8_t param) {
  if (!FirstTickOutsideDelay(s.seq)) return;
  if (param >= 32 && !(s.module->songFlags & SONG_VBLANK)) {
    s.seq.tempo = param;
    s.seq.tempoFrac = 0;
  } else if (param != 0) {
    s.seq.speed = param;
  }
}

void CmdTempoFraction(PlayState& s, uint8_t param) {
  if (FirstTickOutsideDelay(s.seq)) s.seq.tempoFrac = param;
}

void CmdBreak(PlayState& s, uint8_t param) {
  if (s.seq.delayCount != 0) return;
  s.seq.breakRow = static_cast<uint16_t>(std::min(10 * (param >> 4) + (param & 0x0F), 64));
  s.seq.orderStep = OrderStep::Next;
  s.seq.nextPatternStart = 0;  // the break's row wins over an earlier E60's
}

void CmdJump(PlayState& s, uint8_t param) {
  SequencerState& q = s.seq;
  if (q.delayCount != 0) return;
  // breakRow is 0 at every row but one whose break already named the row: a jump and a break on one
  // row go to that row of the jump's order, whichever channel holds which.
  q.jumpOrder = param;            // the rest of the row still plays from the current pattern
  q.orderStep = OrderStep::Next;  // the order step tells whether the target was played already
  q.nextPatternStart = 0;
}

void PatternLoop(PlayState& s, uint8_t y) {
  SequencerState& q = s.seq;
  // The row's last tick, in the last pass of a delayed row: the loop jumps after the delay.
  if (q.tick != q.speed - 1 || q.pendingDelay != 0 || q.delayCount > 1) return;
  const int c = s.current != nullptr ? s.current->channel : 0;
  if (y == 0) {
    q.loopStartRow[c] = static_cast<uint16_t>(q.row);
    // FastTracker 2 starts the next pattern at this row too, unless a break or jump names another.
    if (s.module->songFlags & SONG_FT2_LOOP_START)
      q.nextPatternStart = static_cast<uint16_t>(q.row + 1);
    return;
  }
  if (q.loopCount[c] == 0)
    q.loopCount[c] = y;
  else
    --q.loopCount[c];
  if (q.loopCount[c] != 0) q.pendingRow = static_cast<int16_t>(q.loopStartRow[c]);
}

void PatternDelay(PlayState& s, uint8_t y) {
  if (s.seq.tick == 0 && s.seq.delayCount == 0) s.seq.pendingDelay = static_cast<uint8_t>(y + 1);
}

// --- Playback initialisation ---

void PlaybackInit(PlayState& s) {
  DebugTrace("Init ......");
  const MODDATA& m = *s.module;
  SequencerState& q = s.seq;
  q.songEnd = false;
  q.order = 0;
  q.speed = m.initSpeed;
  q.globalVolume = 128;
  q.masterVolume = 128;
  s.numChannels = m.numChannels;
  s.numVoices = kVoices;

  PlaybackFree(s);
  s.records = MemAllocOf<CHANREC>(static_cast<size_t>(s.NumRecords()));
  if (s.records == nullptr) OutOfMemoryForChannels();
  std::memset(static_cast<void*>(s.records), 0, sizeof(CHANREC) * s.NumRecords());
  for (int c = 0; c < s.numChannels; ++c) s.records[c].channel = static_cast<uint8_t>(c);
  s.voiceOwner.fill(nullptr);

  q.tick = q.speed;
  q.pendingDelay = q.delayCount = 0;
  q.tempo = m.initTempo != 0 ? m.initTempo : 125;  // the mixer divides by the tempo
  q.tempoFrac = m.initTempo != 0 ? m.initTempoFrac : 0;
  q.row = 0;
  q.breakRow = 0;
  q.orderStep = OrderStep::Enter;
  q.startCountdown = 2;  // two silent ticks before the first row
  q.pendingRow = kNoPendingRow;
  q.jumpOrder = kNoJump;
  q.nextPatternStart = 0;
  q.patternRowCount = RowsAt(s, 0);
  ForgetPlayed(q);
  s.outOfVoicesReported = false;
  s.randomState = 1;  // two renders of one song are identical

  ResetRecords(s);
  q.loopStartRow = q.loopCount = 0;
}

void PlaybackFree(PlayState& s) {
  s.trackAt.fill({});  // the tracks may go with the module
  MemFree(s.records);
  s.records = nullptr;
  s.current = nullptr;
  s.voiceOwner.fill(nullptr);
}

// --- Rows and orders ---

Advance AdvanceRow(PlayState& s, bool repeat) {
  SequencerState& q = s.seq;
  ++q.row;
  q.tick = 0;
  // A break or jump ends its row at once: a pattern delay on that row has no repetitions left to
  // play, and must not carry over into the next pattern.
  if (q.orderStep != OrderStep::None) q.pendingDelay = q.delayCount = 0;
  if (q.pendingDelay != 0) {
    q.delayCount = q.pendingDelay;
    q.pendingDelay = 0;
  }
  if (q.delayCount != 0 && --q.delayCount != 0) {
    --q.row;  // the row repeats
    return Advance::Row;
  }
  if (q.row >= q.patternRowCount) q.orderStep = OrderStep::Next;
  if (q.orderStep != OrderStep::None) return StepOrder(s, repeat);
  if (q.order >= 0 && q.order < s.module->numOrders) MarkPlayed(q);
  return Advance::Row;
}

void TakePendingRow(SequencerState& q) {
  if (q.pendingRow == kNoPendingRow) return;
  q.row = static_cast<int16_t>(q.pendingRow - 1);  // the next row advance lands on pendingRow
  q.pendingRow = kNoPendingRow;
}

void ReleaseDelayedNotes(PlayState& s) {
  for (int i = 0; i < s.NumRecords(); ++i) {
    CHANREC& r = s.records[i];
    if (r.voice >= 0 && (r.trigger & TRIG_HOLD)) ReleaseVoice(s, r);
  }
}

uint16_t RowsAt(const PlayState& s, int order) {
  const MODDATA& m = *s.module;
  if (order < 0 || order >= m.numOrders || m.patternRows == nullptr) return 0;
  const uint8_t p = m.orders[order];
  return p < m.numPatterns ? m.patternRows[p] : 0;
}

const uint8_t* ChannelRow(PlayState& s, int c) {
  const MODDATA& m = *s.module;
  SequencerState& q = s.seq;
  if (q.order < 0 || q.order >= m.numOrders || q.row < 0) return nullptr;
  const uint8_t p = m.orders[q.order];
  if (p >= m.numPatterns || m.patternTracks == nullptr) return nullptr;
  q.patternRowCount = m.patternRows[p];
  const uint16_t k = m.patternTracks[p * m.numChannels + c];
  if (k >= m.numTracks || m.tracks == nullptr) return nullptr;
  const auto row = static_cast<uint32_t>(q.row);
  if (c >= kMaxChannels) return TrackFindRow(m.tracks[k], row);
  return TrackFindRowFrom(s.trackAt[c], m.tracks[k], row);
}

void ProcessChannelRow(PlayState& s, int c) {
  s.current = s.ChannelRecord(c);
  if (const uint8_t* record = ChannelRow(s, c); record != nullptr) PlayChannelRecord(s, c, record);
}

void PlayChannelRecord(PlayState& s, int c, const uint8_t* record) {
  CHANREC& r = *s.ChannelRecord(c);
  s.current = &r;
  // The new-note action reads the state before this tick's commands; only a note reads it.
  if (RowHasNote(record)) s.scratch = r;

  if (FirstTickOutsideDelay(s.seq) && r.ins != nullptr) {
    RowCursor scan = RowBegin(record);
    for (uint8_t code; (code = scan.Next()) != 0; scan.SkipParams(code)) {
      if (CommandIsTonePorta(code)) {
        r.state |= REC_TONE_PORTA;
        break;
      }
    }
  }
  r.periodSet = 0;
  r.volumeSet = 0;
  r.autoVibrato.value = 0;
  r.vibrato.value = 0;
  r.chanVolume = s.module->chanVol[c];
  OscStep(s, r, r.autoVibrato);

  RowCursor cursor = RowBegin(record);
  for (uint8_t code; (code = cursor.Next()) != 0;) {
    const int params = CommandParams(code);
    const uint8_t param = params > 0 ? cursor.Next() : 0;
    for (int extra = params - 1; extra > 0; --extra) cursor.Next();
    if (code <= kLastCommand && commandHandlers[code] != nullptr) commandHandlers[code](s, param);
  }

  if (!r.periodSet) r.period = r.basePeriod + r.autoVibrato.value + r.vibrato.value;
  if (!r.volumeSet) r.outVolume = r.volume;
  r.state &= static_cast<uint16_t>(~REC_TONE_PORTA);
}

void EnterPosition(PlayState& s, int order) {
  SequencerState& q = s.seq;
  q.order = static_cast<int16_t>(order);
  q.row = 0;
  q.orderStep = OrderStep::None;
  q.breakRow = 0;
  q.jumpOrder = kNoJump;
  q.nextPatternStart = 0;
  q.tick = kTickBeforeRow;
  q.pendingDelay = q.delayCount = 0;
  q.pendingRow = kNoPendingRow;
  q.patternRowCount = RowsAt(s, order);
  s.trackAt.fill({});
  if (s.records != nullptr) ResetRecords(s);
  q.loopStartRow = q.loopCount = 0;
}
