// Channel records: the playing state of one pattern channel, or of an old note moved to a
// background record by a new-note action. Each record owns at most one mixer voice.
#pragma once

#include <cstdint>

#include "model/moddata.h"

// Running envelope.
struct ENVSTATE {
  uint8_t flags;      // ENV_ON, ENV_SUSTAIN, ENV_LOOP, plus ENV_ENDED and ENV_ENDED_ZERO
  uint8_t lastPoint;  // numPoints - 1
  uint8_t susStart, susEnd, loopStart, loopEnd;
  uint16_t pos;  // ticks
  uint16_t cur;  // point indices
  uint16_t next;
  const ENVPOINT* points;
};

// ENVSTATE::flags beside the envelope's own ENV_ bits (plain constants, so that they combine).
constexpr uint8_t ENV_ENDED = 0x8;
constexpr uint8_t ENV_ENDED_ZERO = 0x10;

// CHANREC::trigger: voice actions pending for this tick.
enum : uint8_t {
  TRIG_START = 0x1,      // start the note: voice restart, key on, full fade level
  TRIG_ENVELOPES = 0x2,  // restart the envelopes
  TRIG_HOLD = 0x4,       // held by a note delay
  TRIG_SAMPLE = 0x8,     // restart the sample only
};

// CHANREC::state bits.
enum : uint16_t {
  REC_BACKGROUND = 0x1,    // background voice (fades under SONG_FADE_RULES)
  REC_SOUND_EFFECT = 0x2,  // sound-effect voice, never updated by the sequencer
  REC_CHANNEL = 0x4,       // channel record
  REC_BG_RECORD = 0x8,     // background record
  REC_GHOST = 0x20,        // always silent
  REC_TONE_PORTA = 0x40,   // tone portamento in this row
};

constexpr uint16_t MIX_SURROUND = 0x400;  // CHANREC::mixFlags
constexpr int32_t kFullFade = 32768;      // CHANREC::fade of a note not fading

struct CHANREC {
  MODINSTR* ins;         // instrument in use
  MODSAMPLE* smp;        // sample in use
  uint32_t silentTicks;  // consecutive ticks computed at volume 0
  uint8_t chanVolume;    // 0..64, refreshed from chanVol each tick
  uint8_t playNote;      // note after the instrument's noteMap
  uint8_t note;          // note as written
  int32_t c4Speed;       // from the sample at note start
  uint8_t sampleIndex;
  uint8_t keyOn;        // 1 key held, 0 released
  uint8_t trigger;      // TRIG_ bits
  int16_t handle;       // mixer handle of smp
  uint32_t period;      // period sent to the mixer
  int32_t startOffset;  // start frame for the next voice start, -1 = default
  uint16_t mixVolume;   // intermediate volume 0..128
  int8_t outVolume;     // volume of this tick 0..64
  int32_t fade;         // fade level 0..32768
  int8_t volume;        // note volume 0..64
  uint16_t volumeSet;   // a handler set outVolume this tick
  uint8_t pan;          // 0..255
  uint8_t panSlideMem;
  ENVSTATE volEnvState;
  ENVSTATE panEnvState;
  uint32_t targetPeriod;  // tone-portamento target
  uint32_t basePeriod;    // period after slides
  int32_t periodSet;      // a handler set period this tick
  // The track commands' parameter memories.
  uint8_t retrigCount, tremorCount, tremorMem, chanVolSlideMem, gvolSlideMem, volSlideMem;
  uint8_t retrigInterval, retrigVolChange;
  uint16_t portaMem, portaSpeed;
  uint8_t specialMem, gvolMem, xfineUpMem, xfineDownMem;
  uint16_t offsetLow;
  uint32_t offsetHigh;
  uint8_t nnaOverride;  // 0 none, else new-note action + 1 for the next note
  OSCSTATE vibrato;
  OSCSTATE autoVibrato;  // preset from the sample at every note start
  OSCSTATE tremolo;
  uint16_t mixFlags;          // added to the sample flags at voice start; MIX_SURROUND
  uint16_t state;             // REC_ bits
  int32_t newInstrument;      // an instrument number arrived in this row
  int32_t resetVolume;        // the instrument number asks for the sample's default volume
  uint8_t pendingInstrument;  // latest instrument number
  uint8_t instrument;         // instrument number in use
  int8_t voice;               // mixer voice 0..63, -1 none
  uint8_t channel;            // pattern channel that owns the record
  uint8_t lastVolume;         // last volume sent to the mixer
  uint8_t finalVolume;        // volume computed this tick
  // Resonant low-pass filter of the channel: cutoff kFilterSet | 0..127 (0: never set, open),
  // resonance 0..127, the macro the macro command runs for parameters below 0x80, and the
  // filter envelope (the instrument's pitch envelope in filter mode).
  uint8_t filterCutoff;
  uint8_t filterResonance;
  uint8_t macroSelect;
  uint8_t filterOn;  // the voice filters: from a note start with a filter until the next note
  ENVSTATE filterEnvState;
};
