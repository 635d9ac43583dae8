// Pitch commands: arpeggio, portamento in its coarse, fine and extra-fine forms, tone portamento
// and vibrato.
#include <cstdlib>

#include "playback/handlers.h"
#include "playback/oscillator.h"
#include "playback/pitch.h"

namespace {

// Slides period toward targetPeriod by portaSpeed on the sliding ticks.
void TonePortaStep(PlayState& s, CHANREC& r) {
  if (r.period == 0) return;
  if (SlideTick(s)) {
    // Periods are unsigned, so the signed 64-bit difference keeps the direction. From 428 to 400
    // at speed 12 the steps are 416, 404 and then 400, because a remainder below the speed snaps
    // to the target.
    int64_t d = int64_t{r.period} - r.targetPeriod;
    if (d == 0 || std::llabs(d) < r.portaSpeed) {
      r.period = r.targetPeriod;
    } else if (d < 0) {
      r.period += r.portaSpeed;
    } else {
      r.period -= r.portaSpeed;
    }
  }
  // The slid period becomes the new base, so later ticks continue from it.
  r.basePeriod = r.period;
}

void SetVibrato(CHANREC& r, uint8_t param, int depthUnit) {
  // A zero nibble keeps its old setting: 0x40 sets the speed to 16 and leaves the depth alone.
  if (LowNibble(param) != 0) r.vibrato.depth = static_cast<uint16_t>(depthUnit * LowNibble(param));
  if (HighNibble(param) != 0) r.vibrato.speed = static_cast<uint8_t>(4 * HighNibble(param));
}

// Fx: fine slide of 4y on the first tick; Ex: extra-fine slide of y; else 4 x param on the others.
void FinePorta(PlayState& s, uint8_t param, int sign) {
  CHANREC& r = *s.current;
  // A parameter of 0 repeats the last one. 0xF3 moves the period by 12 and 0xE3 by 3, once; 0x23
  // moves it by 140 on each tick after the first.
  if (param != 0) r.portaMem = param;
  int p = r.portaMem;
  int x = p >> 4;
  int y = p & 15;
  if (x == 15) {
    if (FirstTick(s)) SlidePeriod(r.basePeriod, sign * 4 * y);
  } else if (x == 14) {
    if (FirstTick(s)) SlidePeriod(r.basePeriod, sign * y);
  } else if (!FirstTick(s)) {
    SlidePeriod(r.basePeriod, sign * 4 * p);
  }
}

void Porta(PlayState& s, uint8_t param, int sign) {
  CHANREC& r = *s.current;
  // The memory holds the scaled step, 20 for a parameter of 5, and both directions share it.
  if (param != 0) r.portaMem = static_cast<uint16_t>(4 * param);
  if (SlideTick(s)) SlidePeriod(r.basePeriod, sign * r.portaMem);
}

}  // namespace

void CmdArpeggio(PlayState& s, uint8_t param) {
  if (param == 0) return;
  CHANREC& r = *s.current;
  // Tick 0 of each three plays the note itself, tick 1 adds the high nibble and tick 2 the low
  // one: 0x47 gives offsets 0, 4 and 7. Only period is written, so basePeriod keeps the unshifted
  // pitch.
  constexpr int kShift[3] = {0, 4, 0};
  int step = s.seq.tick % 3;
  int offset = step == 0 ? 0 : (param >> kShift[step]) & 15;
  r.period = NotePeriod(s, static_cast<uint8_t>(r.playNote + offset), r.c4Speed);
  r.periodSet = 1;
}

void CmdPortaUp(PlayState& s, uint8_t param) {
  Porta(s, param, -1);
}

void CmdPortaDown(PlayState& s, uint8_t param) {
  Porta(s, param, +1);
}

void CmdTonePorta(PlayState& s, uint8_t param) {
  CHANREC& r = *s.current;
  if (param != 0) r.portaSpeed = static_cast<uint16_t>(4 * param);
  // A note without instrument number slides; it does not restart the sample.
  if (FirstTick(s)) r.trigger &= static_cast<uint8_t>(~TRIG_SAMPLE);
  if (r.period != 0) {
    TonePortaStep(s, r);
    r.periodSet = 1;
  }
}

void CmdTonePortaVol(PlayState& s, uint8_t param) {
  CHANREC& r = *s.current;
  // Drops every start request, so a note in this row slides without restarting. The parameter
  // belongs to the volume slide; the portamento runs at its remembered speed.
  r.trigger = 0;
  TonePortaStep(s, r);
  VolumeSlide(s, param);
  r.periodSet = 1;
}

void CmdVibrato(PlayState& s, uint8_t param) {
  CHANREC& r = *s.current;
  SetVibrato(r, param, 8);
  OscStep(s, r, r.vibrato);
}

void CmdVibratoVol(PlayState& s, uint8_t param) {
  CHANREC& r = *s.current;
  // The parameter is for the volume slide, so the vibrato keeps its earlier speed and depth.
  OscStep(s, r, r.vibrato);
  VolumeSlide(s, param);
}

void CmdVibratoFine(PlayState& s, uint8_t param) {
  CHANREC& r = *s.current;
  // A depth unit of 6 instead of 8 makes the swing three quarters as wide for the same parameter.
  SetVibrato(r, param, 6);
  r.vibrato.oscFlags |= OSC_ON_FIRST_TICK;
  OscStep(s, r, r.vibrato);
}

void CmdPortaDownFine(PlayState& s, uint8_t param) {
  FinePorta(s, param, +1);
}

void CmdPortaUpFine(PlayState& s, uint8_t param) {
  FinePorta(s, param, -1);
}

void CmdXFinePortaUp(PlayState& s, uint8_t param) {
  // The slide happens once per row, however many ticks the row has.
  if (!FirstTick(s)) return;
  CHANREC& r = *s.current;
  SlidePeriod(r.basePeriod, -Remember(r.xfineUpMem, param));
}

void CmdXFinePortaDown(PlayState& s, uint8_t param) {
  if (!FirstTick(s)) return;
  CHANREC& r = *s.current;
  SlidePeriod(r.basePeriod, Remember(r.xfineDownMem, param));
}
