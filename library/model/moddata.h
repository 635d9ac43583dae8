// The module model: one in-memory module that every loader fills and the player plays.
#pragma once

#include <cstdint>

// Sample flag bits (MODSAMPLE::flags): the stored form of the data and how the sample loops.
enum : uint16_t {
  SMP_16BIT = 0x0001,      // 16-bit frames
  SMP_SIGNED = 0x0002,     // the file's values are signed (else unsigned, 0x80/0x8000 = silence)
  SMP_DELTA = 0x0004,      // the file's values are differences to the previous value
  SMP_LOOP = 0x0010,       // loops between loopStart and loopEnd
  SMP_BIGENDIAN = 0x0020,  // 16-bit values are stored high byte first
  SMP_PINGPONG = 0x0040,   // the loop plays forwards and backwards
  SMP_PAN = 0x0080,        // defaultPan applies at note start (and the panning envelope)
  SMP_LOOPSTART = 0x0100,  // a note without sample offset starts at loopStart
  SMP_PACKING = 0x3000,    // field: how the data is packed (0 = raw), one of the SMP_PACKED_ below
  // Values of the SMP_PACKING field. Each belongs to the loaders that unpack it in ReadSampleData,
  // so the same value means different packings in different formats.
  SMP_PACKED_IT214 = 0x1000,      // IT: Impulse Tracker 2.14 block compression
  SMP_PACKED_MDL8 = 0x1000,       // MDL: 8-bit bit-packed differences
  SMP_PACKED_MDL16 = 0x2000,      // MDL: 16-bit bit-packed differences
  SMP_PACKED_MDL_OTHER = 0x3000,  // MDL: a method without an unpacker (read as silence)
  SMP_PACKED_ADPCM4 = 0x3000,     // MOD, S3M, XM: 4-bit ADPCM (loaders/adpcm.h)
};

// Playback-rule bits (MODDATA::songFlags): which tracker's rules the player follows.
enum : uint32_t {
  SONG_PERIOD_TABLES = 0x1,      // notes map to periods by the finetune table or the linear formula
  SONG_LINEAR_FREQ = 0x2,        // periods convert to frequencies by the linear table
  SONG_FADE_RULES = 0x4,         // fade only for background voices / ended or released envelopes
  SONG_PERIOD_PLUS8 = 0x8,       // the middle-C-rate formula adds 8 to every period
  SONG_DELAY0_PLAYS = 0x10,      // a note delay of 0 plays the note on the first tick
  SONG_INSTR_RESTARTS = 0x20,    // an instrument number restarts ended notes and resets the fade
  SONG_NOTE_SAMPLE_ONLY = 0x40,  // a note without an instrument restarts only the sample
  SONG_PORTA_SILENT_START = 0x80,  // tone portamento on a silent channel starts the note normally
  SONG_PORTA_INSTR_NOW = 0x100,    // tone portamento: instrument number takes effect at once
  SONG_PORTA_ENV_RESTART = 0x200,  // tone portamento: envelopes restart
  SONG_PORTA_KEY_ON = 0x400,       // tone portamento: the key is pressed again
  SONG_IT_MDL = 0x800,             // set by the IT and MDL loaders; no rule reads it
  SONG_OFFSET_STOPS = 0x1000,      // a sample offset beyond the sample's end stops the note
  SONG_KEYOFF_SILENCES = 0x2000,   // key-off without an active volume envelope silences at once
  SONG_NO_CHANNEL_PAN = 0x4000,    // a new note does not take the channel's panning
  // Amiga songs timed by the vertical blank: every Fxx sets the speed, none the tempo.
  SONG_VBLANK = 0x100000,
  // The MOD loader's candidate for SONG_VBLANK, which the player decides at load (and clears).
  SONG_VBLANK_CANDIDATE = 0x200000,
  // FastTracker 2's pattern loop: E60 also sets the row the next pattern starts at.
  SONG_FT2_LOOP_START = 0x400000,
  SONG_SLIDES_EVERY_TICK =
      0x40000000,  // volume slides and portamentos act on a row's first tick too
};

// The rules of each tracker family, as its loader sets them together.
// Notes map to periods by the linear formula and periods to frequencies by the linear table.
constexpr uint32_t SONG_LINEAR_SLIDES = SONG_PERIOD_TABLES | SONG_LINEAR_FREQ;
// ProTracker (MOD).
constexpr uint32_t SONG_PROTRACKER_RULES = SONG_PERIOD_PLUS8 | SONG_NOTE_SAMPLE_ONLY;
// Scream Tracker 3 (S3M).
constexpr uint32_t SONG_S3M_RULES = SONG_PORTA_SILENT_START | SONG_PORTA_KEY_ON;
// FastTracker 2 (XM), which adds SONG_PERIOD_TABLES always and SONG_LINEAR_FREQ by its header.
constexpr uint32_t SONG_XM_RULES = SONG_NOTE_SAMPLE_ONLY | SONG_PORTA_ENV_RESTART |
                                   SONG_PORTA_KEY_ON | SONG_OFFSET_STOPS | SONG_KEYOFF_SILENCES;
// Impulse Tracker (IT), which adds SONG_LINEAR_SLIDES and SONG_PORTA_INSTR_NOW by its header.
constexpr uint32_t SONG_IT_RULES = SONG_FADE_RULES | SONG_DELAY0_PLAYS | SONG_INSTR_RESTARTS |
                                   SONG_PORTA_SILENT_START | SONG_IT_MDL | SONG_NO_CHANNEL_PAN;
// DigiTrakker (MDL).
constexpr uint32_t SONG_MDL_RULES = SONG_PORTA_KEY_ON | SONG_IT_MDL;

// Instrument flag bits (MODINSTR::flags).
enum : uint8_t {
  INS_PAN = 0x01,  // new notes take defaultPan
  INS_XM = 0x80,   // set by the XM loader; no rule reads it
};

// Envelope flag bits (MODENV::flags).
enum : uint8_t {
  ENV_ON = 0x1,
  ENV_SUSTAIN = 0x2,
  ENV_LOOP = 0x4,
  ENV_FILTER = 0x80,  // pitch envelope only: it moves the filter cutoff instead of the pitch
};

// Filter bytes of instruments (MODINSTR::filterCutoff, filterResonance): bit 7 = a note of the
// instrument sets the channel's value to bits 0-6 (0..127). Cutoff 127 with resonance 0 is no
// filter.
constexpr uint8_t kFilterSet = 0x80;
constexpr uint8_t kFilterOpen = 127;

constexpr int kMaxChannels = 64;
constexpr int kMaxOrders = 256;
constexpr int kMaxEnvPoints = 25;
constexpr int kNotes = 120;

struct ENVPOINT {
  uint16_t tick;  // ticks since note start, rising
  uint16_t value;
};

struct MODENV {
  uint8_t flags;      // ENV_ON, ENV_SUSTAIN, ENV_LOOP
  uint8_t numPoints;  // at most 25
  uint8_t susStart;
  uint8_t susEnd;
  uint8_t loopStart;
  uint8_t loopEnd;
  ENVPOINT points[kMaxEnvPoints];
};

// OSCSTATE::oscFlags bits.
enum : uint16_t {
  OSC_WAVEFORM = 0x7,        // 0 sine, 1 ramp, 2 square, 3 random
  OSC_KEEP_PHASE = 0x8,      // the phase carries on at a new note
  OSC_ON_FIRST_TICK = 0x10,  // advances also on a row's first tick
  OSC_SWEEP = 0x20,          // depth sweeps up by sweep/256 per tick
  OSC_FADE_IN = 0x40,        // depth fades in over sweep ticks while the key is held
};

// Oscillator for vibrato, tremolo and automatic vibrato.
struct OSCSTATE {
  uint8_t speed;  // phase step per tick
  uint16_t depth;
  uint16_t oscFlags;  // OSC_ bits
  uint8_t phase;
  int16_t value;  // current output
  uint8_t sweep;
  uint16_t sweepPos;
};

struct MODSAMPLE {
  int32_t c4Speed;      // middle-C rate in Hz, or finetune + 128 under SONG_PERIOD_TABLES
  uint8_t globalVol;    // 0..64
  uint8_t defaultVol;   // 0..64
  uint8_t defaultPan;   // 0..255, used with SMP_PAN
  uint32_t length;      // frames; 0 = empty sample
  uint32_t loopStart;   // first frame of the loop
  uint32_t loopEnd;     // frame after the loop
  uint16_t flags;       // SMP_ bits
  uint32_t fileOffset;  // where the data lies in the image (0: right behind what the loader read)
  int16_t handle;       // mixer handle after upload, -1 = none
  OSCSTATE autoVib;     // automatic vibrato preset copied at every note start
  char* name;
};

struct MODINSTR {
  uint8_t noteSample[kNotes];  // sample played for each note
  uint8_t noteMap[kNotes];     // note actually sounded for each note
  MODENV volEnv;               // values 0..256 (256 = full)
  MODENV panEnv;               // values 0..256 (128 = centre)
  MODENV pitchEnv;             // values 0..64 (32 = no change); stored, not applied
  uint8_t defaultPan;          // used when flags bit 0 is set
  uint8_t flags;               // INS_ bits
  uint16_t fadeout;            // subtracted per tick from the fade level (full 32768) once fading
  uint8_t nna;                 // new-note action: 0 cut, 1 continue, 2 note off, 3 note fade
  uint8_t dupAction;           // duplicate-check action, codes as nna
  uint8_t dupCheck;            // 0 off, 1 same note, 2 same sample, 3 same instrument
  uint8_t globalVol;           // 0..128
  char* name;
  uint8_t filterCutoff;     // kFilterSet | 0..127, or 0: the channel's cutoff stays
  uint8_t filterResonance;  // kFilterSet | 0..127, or 0: the channel's resonance stays
};

// What a MIDI macro of the macro command does: the filter controls it changes.
enum : uint8_t {
  MACRO_NONE = 0,
  MACRO_CUTOFF = 1,     // sets the channel's filter cutoff
  MACRO_RESONANCE = 2,  // sets the channel's filter resonance
};
constexpr uint8_t kMacroParameter = 0xFF;  // MODMACRO::value: the command's parameter (0..127)

struct MODMACRO {
  uint8_t kind;   // MACRO_ kind
  uint8_t value;  // 0..127, or kMacroParameter
};

struct MODDATA {
  uint8_t numChannels;    // pattern channels, at most 64
  uint16_t numOrders;     // order positions in use, at most 256
  uint16_t restartOrder;  // where a repeating song continues
  uint16_t numPatterns;
  uint16_t numTracks;  // entries of tracks
  uint16_t numInstruments;
  uint16_t numSamples;
  uint8_t initSpeed;      // ticks per row at song start
  uint8_t initTempo;      // BPM at song start; one tick lasts 2.5 / tempo seconds
  uint8_t initTempoFrac;  // 1/256 BPM beyond initTempo: a tick lasts 2.5 / (tempo + frac / 256) s
  uint8_t orders[kMaxOrders];       // pattern per order position (all valid below numOrders)
  uint8_t chanPan[kMaxChannels];    // 0 left, 128 centre, 255 right
  uint8_t chanVol[kMaxChannels];    // 0..64
  uint8_t chanFlags[kMaxChannels];  // bit 0: surround
  uint32_t songFlags;               // SONG_ bits
  char* title;
  char* trackerName;
  char* message;            // lines separated by line feeds
  MODSAMPLE* samples;       // numSamples
  MODINSTR* instruments;    // numInstruments
  uint16_t* patternTracks;  // numPatterns x numChannels: track of pattern p, channel c
                            // at p * numChannels + c; >= numTracks = empty channel
  uint16_t* patternRows;    // numPatterns: rows of each pattern
  uint8_t** tracks;         // numTracks encoded tracks; null = empty track
  // Macros of CMD_MIDI_MACRO: parameters 0..0x7F run the channel's selected macro (0..15) with the
  // parameter, 0x80..0xFF their own fixed macro.
  MODMACRO paramMacros[16];
  MODMACRO fixedMacros[128];
};

class cBasePCMDev;

// Allocation operations; each returns nonzero/non-null, or zero/null when memory fails (code 1).
// Every pattern gets 64 rows and track p * numChannels + c; numTracks is not changed.
int AllocPatternTables(MODDATA& module);
// numTracks entries, all null.
int AllocTrackTable(MODDATA& module);
// Pattern `pattern` plays the rows and tracks of pattern `source`: for a file whose pattern table
// names the same data twice, so that its tracks are made once.
void SharePattern(MODDATA& module, uint16_t pattern, uint16_t source);
// numInstruments instruments; instrument i plays sample i for every note, unchanged, volume 128.
MODINSTR* AllocInstruments(MODDATA& module);
// numSamples samples with handle -1, volumes 64 and panning 128.
MODSAMPLE* AllocSamples(MODDATA& module);

// Zeroes the block and writes the player's presets: channel volume 64, panning left, right, right,
// left.
void ModulePresets(MODDATA& module);
// Frees everything the module holds (mixer handles through device when it is not null) and zeroes
// it.
void ModuleRelease(MODDATA& module, cBasePCMDev* device);
