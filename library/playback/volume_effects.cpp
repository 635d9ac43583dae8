// Volume commands: slides in their plain, fine and volume-column forms, set volume, tremolo,
// tremor and retrigger with volume change.
#include "playback/handlers.h"
#include "playback/oscillator.h"

namespace {

// Volume change of a retrigger, by its code 0..15: v * mul / div + add.
struct RetrigVolume {
  int mul, div, add;
};
constexpr RetrigVolume kRetrigVolume[16] = {
    {1, 1, 0}, {1, 1, -1}, {1, 1, -2}, {1, 1, -4}, {1, 1, -8}, {1, 1, -16}, {2, 3, 0}, {1, 2, 0},
    {1, 1, 0}, {1, 1, 1},  {1, 1, 2},  {1, 1, 4},  {1, 1, 8},  {1, 1, 16},  {3, 2, 0}, {2, 1, 0},
};

// Sound for `on` ticks, silence for `off` ticks, round and round.
void Tremor(PlayState& s, int on, int off) {
  CHANREC& r = *s.current;
  r.tremorCount = static_cast<uint8_t>(r.tremorCount % (on + off));
  r.outVolume = r.tremorCount < on ? r.volume : 0;
  ++r.tremorCount;
  r.volumeSet = 1;
}

// Volume-column slide: Fy by y and Ey by 16y on the first tick, else by the parameter every tick.
void VolumeColumnSlide(PlayState& s, uint8_t param, int sign) {
  CHANREC& r = *s.current;
  uint8_t p = Remember(r.volSlideMem, param);
  int x = HighNibble(p);
  int y = LowNibble(p);
  if (x == 15) {
    if (FirstTick(s)) AddVolume(r, sign * y);
  } else if (x == 14) {
    if (FirstTick(s)) AddVolume(r, sign * 16 * y);
  } else {
    AddVolume(r, sign * p);
  }
}

}  // namespace

bool Retrigger(PlayState& s, int interval) {
  CHANREC& r = *s.current;
  bool fired = r.retrigCount == 0;
  if (fired) {
    if (HasVoice(r)) r.trigger = TRIG_START | TRIG_ENVELOPES;
    r.retrigCount = static_cast<uint8_t>(interval);
  }
  --r.retrigCount;
  return fired;
}

void CmdTremolo(PlayState& s, uint8_t param) {
  CHANREC& r = *s.current;
  if (LowNibble(param) != 0) r.tremolo.depth = static_cast<uint16_t>(8 * LowNibble(param));
  if (HighNibble(param) != 0) r.tremolo.speed = static_cast<uint8_t>(4 * HighNibble(param));
  OscStep(s, r, r.tremolo);
  r.outVolume = LimitVolume(r.volume + r.tremolo.value / 2);
  r.volumeSet = 1;
}

void CmdVolSlide(PlayState& s, uint8_t param) {
  VolumeSlide(s, param);
}

void CmdSetVolume(PlayState& s, uint8_t param) {
  if (FirstTick(s)) s.current->volume = LimitVolume(param);
}

void CmdVolSlideFine(PlayState& s, uint8_t param) {
  CHANREC& r = *s.current;
  const FineFormSlide slide = DecodeFineFormSlide(Remember(r.volSlideMem, param));
  if (slide.fine == FirstTick(s)) AddVolume(r, slide.step);  // the coarse forms skip the first tick
}

void CmdTremor(PlayState& s, uint8_t param) {
  Tremor(s, HighNibble(param) + 1, LowNibble(param) + 1);
}

void CmdRetrig(PlayState& s, uint8_t param) {
  CHANREC& r = *s.current;
  if (LowNibble(param) != 0) {
    r.retrigInterval = static_cast<uint8_t>(LowNibble(param));
    r.retrigVolChange = static_cast<uint8_t>(HighNibble(param));
  }
  if (HighNibble(param) != 0) r.retrigVolChange = static_cast<uint8_t>(HighNibble(param));
  if (r.retrigInterval == 0) return;
  if (Retrigger(s, r.retrigInterval) && !FirstTick(s)) {
    const RetrigVolume& c = kRetrigVolume[r.retrigVolChange & 15];
    r.volume = LimitVolume(r.volume * c.mul / c.div + c.add);
  }
}

void CmdVolSlideMem(PlayState& s, uint8_t param) {
  CHANREC& r = *s.current;
  uint8_t p = Remember(r.volSlideMem, param);
  if (FirstTick(s)) return;
  if (HighNibble(p) == 0) {
    AddVolume(r, -LowNibble(p));
  } else {
    AddVolume(r, HighNibble(p));
  }
}

void CmdTremorMem(PlayState& s, uint8_t param) {
  CHANREC& r = *s.current;
  uint8_t p = Remember(r.tremorMem, param);
  int on = HighNibble(p);
  int off = LowNibble(p);
  if (FirstTick(s) || on + off == 0) return;  // nothing to alternate between
  Tremor(s, on, off);
}

void CmdVolUp(PlayState& s, uint8_t param) {
  VolumeColumnSlide(s, param, +1);
}

void CmdVolDown(PlayState& s, uint8_t param) {
  VolumeColumnSlide(s, param, -1);
}
