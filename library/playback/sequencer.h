// The sequencer: rows, orders and ticks, and the timing commands.
//
// A tick advances the tick counter; when the row is over, AdvanceRow moves to the next row and, at
// a pattern's end, a break or a jump, to the next order. Every channel's current row is then
// re-read from its track and its commands run (ProcessChannelRow). The song-length scan drives the
// same state machine and the same timing handlers with only the timing commands, so both agree on
// every row.
#pragma once

#include "playback/play_state.h"

// Timing command handlers (set speed, set tempo, speed or tempo, pattern break, position jump).
void CmdSpeed(PlayState& s, uint8_t param);
void CmdTempo(PlayState& s, uint8_t param);
void CmdSpeedTempo(PlayState& s, uint8_t param);
// The fraction (1/256 BPM) of the tempo set by a tempo command before it in the same row.
void CmdTempoFraction(PlayState& s, uint8_t param);
void CmdBreak(PlayState& s, uint8_t param);
void CmdJump(PlayState& s, uint8_t param);
// Pattern loop and pattern delay with their value y (reached through CMD_EXTENDED and CMD_SPECIAL).
void PatternLoop(PlayState& s, uint8_t y);
void PatternDelay(PlayState& s, uint8_t y);

// Playback initialisation: the song's start position, fresh channel records and silent voices.
// Running out of memory for the records ends the process.
void PlaybackInit(PlayState& s);
// Frees the channel records.
void PlaybackFree(PlayState& s);

enum class Advance {
  Row,       // the next row of the same pattern, or a repetition of the row
  NewOrder,  // entered order s.seq.order
  Wrapped,   // the song ended and goes on at s.seq.order
  Ended,     // the song ended and does not repeat
};
// Moves to the next row (the tick's row advance after the tick counter ran out): pattern delay,
// pattern end, break and jump. With repeat the song goes on at its start after its end.
Advance AdvanceRow(PlayState& s, bool repeat);
// After a tick's commands: the row a pattern loop asked for becomes the one the next row advance
// lands on.
void TakePendingRow(SequencerState& q);
// Records whose voice still holds a delayed note release it: the delay outlasted the row.
void ReleaseDelayedNotes(PlayState& s);
// Rows of the pattern at order position `order`; 0 for a position or pattern the song does not
// have.
uint16_t RowsAt(const PlayState& s, int order);
// Channel c's row record at the current position (null for an empty channel); refreshes
// patternRowCount.
const uint8_t* ChannelRow(PlayState& s, int c);
// One tick of channel c: its row's commands, then the period and volume for its voice.
void ProcessChannelRow(PlayState& s, int c);
// The same for a row record given (header byte first, as a track holds it).
void PlayChannelRecord(PlayState& s, int c, const uint8_t* record);
// Tick 0 of row 0 of `order` on the next tick, without a row advance; pending breaks, jumps and
// delays are dropped, channels and voices start afresh.
void EnterPosition(PlayState& s, int order);
