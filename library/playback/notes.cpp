// Notes, instrument numbers, key-off and note cut, with the tracker rules (songFlags) that decide
// how a note starts, slides or restarts.
#include "playback/notes.h"

#include "playback/handlers.h"
#include "playback/oscillator.h"
#include "playback/pitch.h"
#include "playback/voices.h"

namespace {

MODINSTR* InstrumentAt(const PlayState& s, int i) {
  return i < s.module->numInstruments ? &s.module->instruments[i] : nullptr;
}

bool Sounding(PlayState& s, const CHANREC& r) {
  return r.voice >= 0 && s.device->IsVoiceActive(static_cast<uint8_t>(r.voice));
}

uint32_t MappedPeriod(const PlayState& s, const CHANREC& r, uint8_t note) {
  return NotePeriod(s, r.ins->noteMap[note], r.c4Speed);
}

// A note in a row with tone portamento; true when it only sets the portamento target.
bool TonePortaNote(PlayState& s, CHANREC& r, uint8_t note) {
  uint32_t flags = s.module->songFlags;
  if (flags & SONG_PORTA_KEY_ON) r.keyOn = 1;
  if (flags & SONG_PORTA_ENV_RESTART) r.trigger |= TRIG_ENVELOPES;
  bool silentStart = flags & SONG_PORTA_SILENT_START;
  if (r.newInstrument && !(flags & SONG_PORTA_INSTR_NOW) && (!silentStart || Sounding(s, r))) {
    r.trigger = (flags & SONG_PORTA_ENV_RESTART) ? TRIG_ENVELOPES : 0;
    r.newInstrument = 0;
    if (r.ins != nullptr) r.targetPeriod = MappedPeriod(s, r, note);
    return true;
  }
  if (!silentStart) return false;
  if (Sounding(s, r)) {
    if (r.ins != nullptr) r.targetPeriod = MappedPeriod(s, r, note);
    return true;
  }
  // A silent channel starts the note with the latest instrument number.
  ++r.newInstrument;
  r.instrument = r.pendingInstrument;
  r.ins = InstrumentAt(s, r.instrument);
  if (r.ins != nullptr) r.period = MappedPeriod(s, r, note);
  return false;
}

// The sample of a new instrument's note, with its panning, pitch base and automatic vibrato;
// false when the note maps to no sample or an empty one.
bool TakeSample(PlayState& s, CHANREC& r, uint8_t note) {
  MODDATA& m = *s.module;
  uint8_t index = r.ins->noteSample[note];
  if (index >= m.numSamples || m.samples[index].length == 0) return false;
  MODSAMPLE& smp = m.samples[index];
  r.sampleIndex = index;
  r.smp = &smp;
  // A sample's or instrument's panning replaces the channel's, surround included.
  if (smp.flags & SMP_PAN) {
    r.pan = smp.defaultPan;
    r.mixFlags &= static_cast<uint16_t>(~MIX_SURROUND);
  } else if (r.ins->flags & 1) {
    r.pan = r.ins->defaultPan;
    r.mixFlags &= static_cast<uint16_t>(~MIX_SURROUND);
  } else if (!(m.songFlags & SONG_NO_CHANNEL_PAN) && r.channel < kMaxChannels) {
    r.pan = m.chanPan[r.channel];
    if (m.chanFlags[r.channel] & 1) r.mixFlags |= MIX_SURROUND;
  }
  // The instrument's filter, where it sets one, becomes the channel's.
  if (r.ins->filterCutoff & kFilterSet) r.filterCutoff = r.ins->filterCutoff;
  if (r.ins->filterResonance & kFilterSet)
    r.filterResonance = static_cast<uint8_t>(r.ins->filterResonance & 0x7F);
  r.handle = smp.handle;
  r.c4Speed = smp.c4Speed;
  r.retrigCount = r.tremorCount = 0;
  r.autoVibrato = smp.autoVib;
  r.trigger |= TRIG_START;
  return true;
}

// What the voice does with the note: a full start, or under SONG_NOTE_SAMPLE_ONLY without an
// instrument number only a sample restart.
void RequestStart(PlayState& s, CHANREC& r) {
  if (!(s.module->songFlags & SONG_NOTE_SAMPLE_ONLY) || r.newInstrument) {
    r.trigger |= TRIG_START | TRIG_ENVELOPES;
    r.startOffset = -1;
    if (!(r.vibrato.oscFlags & OSC_KEEP_PHASE)) r.vibrato.phase = 0;
    if (!(r.tremolo.oscFlags & OSC_KEEP_PHASE)) r.tremolo.phase = 0;
    r.autoVibrato.phase = 0;
    if (r.resetVolume && r.smp != nullptr) r.volume = r.outVolume = LimitVolume(r.smp->defaultVol);
  } else {
    r.trigger |= TRIG_SAMPLE;
  }
}

}  // namespace

void KeyOff(PlayState& s, CHANREC& r) {
  r.keyOn = 0;
  bool silences = s.module->songFlags & SONG_KEYOFF_SILENCES;
  if (silences && r.ins != nullptr && !(r.volEnvState.flags & ENV_ON)) r.volume = r.outVolume = 0;
}

void CmdInstrument(PlayState& s, uint8_t i) {
  if (!FirstPass(s)) return;
  CHANREC& r = *s.current;
  uint32_t flags = s.module->songFlags;
  if (i >= s.module->numInstruments) {
    r.ins = nullptr;
    r.smp = nullptr;
    r.instrument = 0;
    return;
  }
  uint8_t used = i;
  if ((r.state & REC_TONE_PORTA) && !(flags & SONG_PORTA_INSTR_NOW)) used = r.pendingInstrument;
  r.pendingInstrument = i;
  r.instrument = used;
  r.newInstrument = 1;
  r.resetVolume = 1;
  r.trigger |= TRIG_ENVELOPES;
  if (r.smp != nullptr) r.volume = r.outVolume = LimitVolume(r.smp->defaultVol);
  if ((flags & SONG_INSTR_RESTARTS) && HasVoice(r)) {
    bool endedSilent = (r.volEnvState.flags & ENV_ON) && (r.volEnvState.flags & ENV_ENDED_ZERO);
    if (endedSilent && r.keyOn) r.trigger |= TRIG_START | TRIG_ENVELOPES;
    if (!r.keyOn && r.fade != 0) r.fade = kFullFade;
  }
}

void CmdNote(PlayState& s, uint8_t note) {
  if (!FirstPass(s) || note >= kNotes) return;
  CHANREC& r = *s.current;
  const CHANREC& w = s.scratch;
  bool tonePorta = r.state & REC_TONE_PORTA;
  if (tonePorta && TonePortaNote(s, r, note)) return;
  if (r.newInstrument) r.ins = InstrumentAt(s, r.instrument);
  if (r.ins == nullptr) {
    ReleaseVoice(s, r);
    return;
  }
  r.note = note;
  r.playNote = r.ins->noteMap[note];
  if (r.newInstrument && !TakeSample(s, r, note)) {
    ReleaseVoice(s, r);
    return;
  }
  AssignVoice(s, r, w, NewNoteAction(s, r, w), tonePorta);
  RequestStart(s, r);
  r.newInstrument = 0;
  r.targetPeriod = r.basePeriod = NotePeriod(s, r.playNote, r.c4Speed);
  bool sameInstrument = w.ins == r.ins && w.voice >= 0;
  if ((s.module->songFlags & SONG_PORTA_INSTR_NOW) && tonePorta && sameInstrument) r.trigger = 0;
}

// On every tick: a note starting in the same row presses the key at its voice start on tick 0, and
// is released from tick 1 on.
void CmdKeyOff(PlayState& s, uint8_t) {
  KeyOff(s, *s.current);
}

void CmdNoteCut(PlayState& s, uint8_t) {
  if (FirstTick(s)) ReleaseVoice(s, *s.current);
}
