// The two sub-command families: extended (x sub-command, y value) and special, which reaches most
// extended sub-commands under other numbers and adds past-note actions and envelope switches.
#include <array>

#include "playback/handlers.h"
#include "playback/oscillator.h"
#include "playback/sequencer.h"
#include "playback/voices.h"

namespace {

using SubCommand = void (*)(PlayState& s, CHANREC& r, int y);

void NoEffect(PlayState&, CHANREC&, int) {}

void FinePortaUp(PlayState& s, CHANREC& r, int y) {
  // A smaller period is a higher pitch, so up subtracts: y = 3 takes 12 off basePeriod, once per
  // pass of the row.
  if (FirstTick(s)) SlidePeriod(r.basePeriod, -4 * y);
}

void FinePortaDown(PlayState& s, CHANREC& r, int y) {
  if (FirstTick(s)) SlidePeriod(r.basePeriod, 4 * y);
}

uint16_t Waveform(int y) {
  // Bits 0 and 1 pick the waveform and bit 2 keeps the phase; bit 3 is dropped, so 6 and 14 both
  // give waveform 2 with OSC_KEEP_PHASE.
  return static_cast<uint16_t>((y & 3) | ((y & 4) ? OSC_KEEP_PHASE : 0));
}

void VibratoWaveform(PlayState&, CHANREC& r, int y) {
  r.vibrato.oscFlags = Waveform(y);
}

void TremoloWaveform(PlayState&, CHANREC& r, int y) {
  r.tremolo.oscFlags = Waveform(y);
}

void Loop(PlayState& s, CHANREC&, int y) {
  PatternLoop(s, static_cast<uint8_t>(y));
}

void Delay(PlayState& s, CHANREC&, int y) {
  PatternDelay(s, static_cast<uint8_t>(y));
}

void SetChannelPan(PlayState& s, CHANREC& r, int y) {
  // 16 * 15 would stop at 240, so 15 is mapped to 255 to reach the far right; 8 gives 128.
  r.pan = static_cast<uint8_t>(y == 15 ? 255 : 16 * y);
  if (r.channel < kMaxChannels) s.module->chanPan[r.channel] = r.pan;
  r.mixFlags &= static_cast<uint16_t>(~MIX_SURROUND);
}

void RetriggerEvery(PlayState& s, CHANREC&, int y) {
  if (y != 0) Retrigger(s, y);
}

void FineVolumeUp(PlayState& s, CHANREC& r, int y) {
  if (FirstTick(s)) AddVolume(r, y);
}

void FineVolumeDown(PlayState& s, CHANREC& r, int y) {
  if (FirstTick(s)) AddVolume(r, -y);
}

void CutAfter(PlayState& s, CHANREC& r, int y) {
  // Each tick from y on sets the note volume to 0 but leaves the voice allocated; y = 0 silences
  // from the first tick, and a y the row never reaches does nothing.
  if (s.seq.tick >= y) r.volume = 0;
}

void NoteDelay(PlayState& s, CHANREC& r, int y) {
  // Without SONG_DELAY0_PLAYS a delay of 0 becomes 255, so the note is held on every tick below
  // that; with the flag, tick 0 already clears the hold.
  int delay = (y == 0 && !(s.module->songFlags & SONG_DELAY0_PLAYS)) ? 255 : y;
  if (s.seq.tick < delay) {
    if (HasVoice(r)) r.trigger |= TRIG_HOLD;
  } else {
    r.trigger &= static_cast<uint8_t>(~TRIG_HOLD);
  }
}

// Extended sub-commands by x.
constexpr std::array<SubCommand, 16> kExtended = [] {
  std::array<SubCommand, 16> table{};
  // Filled first so that no entry is null: CmdExtended calls through the table without a check,
  // and a nibble can pick any of the 16.
  table.fill(NoEffect);  // EXT_NONE, EXT_GLISSANDO, EXT_FINETUNE, EXT_INVERT_LOOP
  table[EXT_FINE_PORTA_UP] = FinePortaUp;
  table[EXT_FINE_PORTA_DOWN] = FinePortaDown;
  table[EXT_VIBRATO_WAVEFORM] = VibratoWaveform;
  table[EXT_PATTERN_LOOP] = Loop;
  table[EXT_TREMOLO_WAVEFORM] = TremoloWaveform;
  table[EXT_SET_PAN] = SetChannelPan;
  table[EXT_RETRIGGER] = RetriggerEvery;
  table[EXT_FINE_VOL_UP] = FineVolumeUp;
  table[EXT_FINE_VOL_DOWN] = FineVolumeDown;
  table[EXT_NOTE_CUT] = CutAfter;
  table[EXT_NOTE_DELAY] = NoteDelay;
  table[EXT_PATTERN_DELAY] = Delay;
  return table;
}();

// Past-note actions on the old notes this channel left on background voices.
template <typename Action>
void ForPastNotes(PlayState& s, const CHANREC& channel, Action action) {
  for (int i = 0; i < kVoices; ++i) {
    // The channel number ties an old note to the channel that played it; records without a voice
    // have nothing left to act on.
    CHANREC& r = *s.BackgroundRecord(i);
    if (r.voice >= 0 && (r.state & REC_BG_RECORD) && r.channel == channel.channel) action(r);
  }
}

// SPECIAL_PAST_CUT..SPECIAL_FILTER_ENV_ON and SPECIAL_SURROUND; false for other values.
bool SpecialAction(PlayState& s, CHANREC& r, uint8_t p) {
  switch (p) {
    case SPECIAL_PAST_CUT:
      ForPastNotes(s, r, [&](CHANREC& b) { ReleaseVoice(s, b); });
      return true;
    case SPECIAL_PAST_OFF:
      ForPastNotes(s, r, [&](CHANREC& b) { KeyOff(s, b); });
      return true;
    case SPECIAL_PAST_FADE:
      ForPastNotes(s, r, [](CHANREC& b) { b.state |= REC_BACKGROUND; });
      return true;
    case SPECIAL_NNA_CUT:
    case SPECIAL_NNA_CONTINUE:
    case SPECIAL_NNA_OFF:
    case SPECIAL_NNA_FADE:
      // Relies on the four codes being consecutive and in the order of the actions: cut stores 1,
      // which leaves 0 to mean no override.
      r.nnaOverride = static_cast<uint8_t>(p - SPECIAL_NNA_CUT + 1);  // the action + 1
      return true;
    case SPECIAL_VOL_ENV_OFF:
      // Only the switch bit changes. EnvStep does not advance an envelope that is off, so
      // switching it on again resumes at the old position.
      r.volEnvState.flags &= static_cast<uint8_t>(~ENV_ON);
      return true;
    case SPECIAL_VOL_ENV_ON:
      r.volEnvState.flags |= ENV_ON;
      return true;
    case SPECIAL_PAN_ENV_OFF:
      r.panEnvState.flags &= static_cast<uint8_t>(~ENV_ON);
      return true;
    case SPECIAL_PAN_ENV_ON:
      r.panEnvState.flags |= ENV_ON;
      return true;
    case SPECIAL_FILTER_ENV_OFF:
      r.filterEnvState.flags &= static_cast<uint8_t>(~ENV_ON);
      return true;
    case SPECIAL_FILTER_ENV_ON:
      // The pitch envelope must be in filter mode and its running state must have points;
      // otherwise the request is ignored, yet still counts as handled.
      if (r.ins != nullptr && (r.ins->pitchEnv.flags & ENV_FILTER) && r.filterEnvState.points)
        r.filterEnvState.flags |= ENV_ON;
      return true;
    case SPECIAL_SURROUND:
      r.mixFlags |= MIX_SURROUND;
      return true;
    default:
      return false;
  }
}

}  // namespace

void CmdExtended(PlayState& s, uint8_t param) {
  kExtended[HighNibble(param)](s, *s.current, LowNibble(param));
}

void CmdSpecial(PlayState& s, uint8_t param) {
  CHANREC& r = *s.current;
  // One memory serves all the special sub-commands, so a zero parameter repeats the whole last
  // one, sub-command and value.
  uint8_t p = Remember(r.specialMem, param);
  int x = HighNibble(p);
  int y = LowNibble(p);
  // Surround is matched by its full value, ahead of the branches that go by x alone.
  if (x == SPECIAL_PAST_NOTES || p == SPECIAL_SURROUND) {
    if (FirstTick(s)) SpecialAction(s, r, p);
  } else if (x == SPECIAL_HIGH_OFFSET) {
    // Takes effect when CmdOffset next adds it to the low part; y = 2 stands for 131072 frames.
    r.offsetHigh = static_cast<uint32_t>(y) << 16;
  } else if (x == SPECIAL_MACRO) {
    r.macroSelect = static_cast<uint8_t>(y);  // the macro Z00..Z7F run
  } else {
    CmdExtended(s, SpecialAsExtended(p));
  }
}
