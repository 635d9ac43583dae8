// The command handlers of the channel commands (the timing commands are the sequencer's), and the
// small rules they share. Every handler runs on every tick of its row with its parameter byte and
// works on the current record s.current.
#pragma once

#include <algorithm>
#include <cstdint>

#include "playback/play_state.h"

// Notes and instruments.
void CmdNote(PlayState& s, uint8_t note);
void CmdInstrument(PlayState& s, uint8_t instrument);
void CmdKeyOff(PlayState& s, uint8_t);
void CmdNoteCut(PlayState& s, uint8_t);

// Filter.
void CmdMidiMacro(PlayState& s, uint8_t param);

// Pitch.
void CmdArpeggio(PlayState& s, uint8_t param);
void CmdPortaUp(PlayState& s, uint8_t param);
void CmdPortaDown(PlayState& s, uint8_t param);
void CmdTonePorta(PlayState& s, uint8_t param);
void CmdTonePortaVol(PlayState& s, uint8_t param);
void CmdVibrato(PlayState& s, uint8_t param);
void CmdVibratoVol(PlayState& s, uint8_t param);
void CmdVibratoFine(PlayState& s, uint8_t param);
void CmdPortaDownFine(PlayState& s, uint8_t param);
void CmdPortaUpFine(PlayState& s, uint8_t param);
void CmdXFinePortaUp(PlayState& s, uint8_t param);
void CmdXFinePortaDown(PlayState& s, uint8_t param);

// Volume.
void CmdTremolo(PlayState& s, uint8_t param);
void CmdVolSlide(PlayState& s, uint8_t param);
void CmdSetVolume(PlayState& s, uint8_t param);
void CmdVolSlideFine(PlayState& s, uint8_t param);
void CmdTremor(PlayState& s, uint8_t param);
void CmdRetrig(PlayState& s, uint8_t param);
void CmdVolSlideMem(PlayState& s, uint8_t param);
void CmdTremorMem(PlayState& s, uint8_t param);
void CmdVolUp(PlayState& s, uint8_t param);
void CmdVolDown(PlayState& s, uint8_t param);

// Panning, channel and global volume, sample offset.
void CmdSetPan(PlayState& s, uint8_t param);
void CmdPanSlide(PlayState& s, uint8_t param);
void CmdPanSlideFine(PlayState& s, uint8_t param);
void CmdSurround(PlayState& s, uint8_t);
void CmdChanVolume(PlayState& s, uint8_t param);
void CmdChanVolSlide(PlayState& s, uint8_t param);
void CmdGlobalVolSlide(PlayState& s, uint8_t param);
void CmdSetGlobalVolume(PlayState& s, uint8_t param);
void CmdGlobalVolSlideFine(PlayState& s, uint8_t param);
void CmdOffset(PlayState& s, uint8_t param);
void CmdSampleRetrig(PlayState& s, uint8_t);

// Sub-command families.
void CmdExtended(PlayState& s, uint8_t param);
void CmdSpecial(PlayState& s, uint8_t param);

// --- shared rules ---

// The first tick of a row (in every pass of a pattern delay).
inline bool FirstTick(const PlayState& s) {
  return s.seq.tick == 0;
}
// The first tick of a row's first pass: notes, instruments and offsets act only there.
inline bool FirstPass(const PlayState& s) {
  return s.seq.tick == 0 && s.seq.delayCount == 0;
}
// A zero parameter reuses the last non-zero one.
inline uint8_t Remember(uint8_t& memory, uint8_t param) {
  if (param != 0) memory = param;
  return memory;
}
inline int HighNibble(uint8_t v) {
  return v >> 4;
}
inline int LowNibble(uint8_t v) {
  return v & 15;
}
inline int8_t LimitVolume(int v) {
  return static_cast<int8_t>(std::clamp(v, 0, 64));
}
inline void AddVolume(CHANREC& r, int delta) {
  r.volume = LimitVolume(r.volume + delta);
}
inline uint8_t LimitPan(int v) {
  return static_cast<uint8_t>(std::clamp(v, 0, 255));
}
inline void AddGlobalVolume(PlayState& s, int delta) {
  s.seq.globalVolume = static_cast<int16_t>(std::clamp(s.seq.globalVolume + delta, 0, 128));
}
// Slides stop at period 0 instead of wrapping round to the lowest pitch.
inline void SlidePeriod(uint32_t& period, int64_t delta) {
  period = static_cast<uint32_t>(std::clamp<int64_t>(int64_t{period} + delta, 0, UINT32_MAX));
}
// A tick on which volume slides and portamentos move: all but a row's first, or every tick where
// the song says so.
inline bool SlideTick(const PlayState& s) {
  return !FirstTick(s) ||
         (s.module != nullptr && (s.module->songFlags & SONG_SLIDES_EVERY_TICK) != 0);
}
// A slide parameter xy with fine forms: x0 slides up by x and 0y down by y on every tick, xF up by
// x and Fy down by y once, on the first tick (0y and x0 win over the fine forms).
struct FineFormSlide {
  int step;   // up (> 0) or down (< 0); 0 for a parameter of no form
  bool fine;  // the first tick only
};
inline FineFormSlide DecodeFineFormSlide(uint8_t p) {
  const int x = HighNibble(p);
  const int y = LowNibble(p);
  if (x == 0) return {-y, false};
  if (y == 0) return {x, false};
  if (x == 15) return {-y, true};
  if (y == 15) return {x, true};
  return {0, false};
}
// Code 13's rule, shared by codes 8 and 9: on the sliding ticks, up by x then down by y.
inline void VolumeSlide(PlayState& s, uint8_t param) {
  if (!SlideTick(s)) return;
  AddVolume(*s.current, HighNibble(param));
  AddVolume(*s.current, -LowNibble(param));
}
// Note delay and retrigger act on the channel's voice.
inline bool HasVoice(const CHANREC& r) {
  return r.voice >= 0;
}
// Restarts the channel's note every `interval` ticks (counting on from earlier rows); true on the
// ticks it does.
bool Retrigger(PlayState& s, int interval);
