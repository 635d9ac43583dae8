// Track command codes and their parameter counts.
#pragma once

#include <cstdint>

enum : uint8_t {
  CMD_NOTE = 1,               // note 0..119 (48 = middle C)
  CMD_INSTR = 2,              // instrument index from 0
  CMD_ARPEGGIO = 3,           // xy: semitone offsets
  CMD_PORTA_UP = 4,           // speed (0 = last)
  CMD_PORTA_DOWN = 5,         // speed (0 = last)
  CMD_TONE_PORTA = 6,         // speed (0 = last)
  CMD_VIBRATO = 7,            // x speed, y depth
  CMD_TONE_PORTA_VOL = 8,     // volume slide xy; portamento continues
  CMD_VIBRATO_VOL = 9,        // volume slide xy; vibrato continues
  CMD_TREMOLO = 10,           // x speed, y depth
  CMD_SET_PAN = 11,           // panning 0..255
  CMD_OFFSET = 12,            // sample offset in units of 256 frames (0 = last)
  CMD_VOL_SLIDE = 13,         // x up, y down
  CMD_JUMP = 14,              // order position
  CMD_SET_VOL = 15,           // volume 0..64
  CMD_BREAK = 16,             // row as two decimal digits xy
  CMD_EXTENDED = 17,          // x sub-command, y value
  CMD_SPEED_TEMPO = 18,       // below 32 speed, else tempo
  CMD_SPEED = 19,             // ticks per row
  CMD_VOL_SLIDE_FINE = 20,    // xy with fine forms
  CMD_PORTA_DOWN_FINE = 21,   // speed with fine (Fx) and extra-fine (Ex) forms
  CMD_PORTA_UP_FINE = 22,     // as 21, upward
  CMD_TREMOR = 23,            // x on ticks - 1, y off ticks - 1
  CMD_RETRIG = 24,            // x volume change, y interval
  CMD_TEMPO = 25,             // tempo
  CMD_VOL_SLIDE_MEM = 26,     // x up or y down, 0 = last
  CMD_PAN_SLIDE = 27,         // x right, y left, 0 = last
  CMD_SURROUND = 28,          // no parameter
  CMD_KEY_OFF = 29,           // no parameter
  CMD_NOTE_CUT = 30,          // no parameter
  CMD_GVOL_SLIDE = 31,        // x up, y down, 0 = last
  CMD_SET_GVOL = 32,          // global volume 0..128
  CMD_SAMPLE_RETRIG = 33,     // no parameter, no effect
  CMD_XFINE_PORTA_UP = 34,    // amount (0 = last)
  CMD_XFINE_PORTA_DOWN = 35,  // amount (0 = last)
  CMD_SPECIAL = 36,           // x sub-command, y value
  CMD_TONE_PORTA_CONT = 37,   // speed (0 = last); second form of 6
  CMD_CHAN_VOL = 38,          // channel volume 0..64
  CMD_VIBRATO_FINE = 39,      // x speed, y depth
  CMD_TREMOR_MEM = 40,        // x on ticks, y off ticks, 0 = last
  CMD_CHAN_VOL_SLIDE = 41,    // xy with fine forms, 0 = last
  CMD_GVOL_SLIDE_FINE = 42,   // xy with fine forms, 0 = last
  CMD_PAN_SLIDE_FINE = 43,    // xy with fine forms, 0 = last
  CMD_VOL_UP = 44,            // volume-column slide up, 0 = last
  CMD_VOL_DOWN = 45,          // volume-column slide down, 0 = last
  CMD_MIDI_MACRO = 46,        // 0..0x7F the channel's selected macro, 0x80..0xFF a fixed one
  CMD_TEMPO_FRAC = 47,        // 1/256 BPM beyond the tempo a command of the same row set
};

constexpr int kLastCommand = 47;

// CMD_EXTENDED's sub-commands: the parameter's x (y is the value).
enum : uint8_t {
  EXT_NONE = 0x0,              // no effect (the Amiga filter switch)
  EXT_FINE_PORTA_UP = 0x1,     // by y on the first tick
  EXT_FINE_PORTA_DOWN = 0x2,   // by y on the first tick
  EXT_GLISSANDO = 0x3,         // no effect
  EXT_VIBRATO_WAVEFORM = 0x4,  // waveform y & 3, bit 2 keeps the phase
  EXT_FINETUNE = 0x5,          // no effect
  EXT_PATTERN_LOOP = 0x6,      // y = 0 the loop's start, else loop y times
  EXT_TREMOLO_WAVEFORM = 0x7,  // as EXT_VIBRATO_WAVEFORM
  EXT_SET_PAN = 0x8,           // panning y * 16 (15: full right)
  EXT_RETRIGGER = 0x9,         // every y ticks
  EXT_FINE_VOL_UP = 0xA,       // by y on the first tick
  EXT_FINE_VOL_DOWN = 0xB,     // by y on the first tick
  EXT_NOTE_CUT = 0xC,          // silences the note from tick y on
  EXT_NOTE_DELAY = 0xD,        // the row's note waits for tick y
  EXT_PATTERN_DELAY = 0xE,     // the row plays y more times
  EXT_INVERT_LOOP = 0xF,       // no effect
};

// CMD_SPECIAL's sub-commands with no extended form.
enum : uint8_t {
  SPECIAL_PAST_NOTES = 0x7,   // past-note actions, new-note action and envelope switches
  SPECIAL_SOUND = 0x9,        // 0x91: surround
  SPECIAL_HIGH_OFFSET = 0xA,  // sample offset above 65536 frames
  SPECIAL_MACRO = 0xF,        // the channel's macro for CMD_MIDI_MACRO
};

// CMD_SPECIAL parameters of SPECIAL_PAST_NOTES and SPECIAL_SOUND.
enum : uint8_t {
  SPECIAL_PAST_CUT = 0x70,        // the channel's past notes stop
  SPECIAL_PAST_OFF = 0x71,        // the past notes' keys are released
  SPECIAL_PAST_FADE = 0x72,       // the past notes fade out
  SPECIAL_NNA_CUT = 0x73,         // the next note's new-note action: cut
  SPECIAL_NNA_CONTINUE = 0x74,    // the next note's new-note action: continue
  SPECIAL_NNA_OFF = 0x75,         // the next note's new-note action: note off
  SPECIAL_NNA_FADE = 0x76,        // the next note's new-note action: note fade
  SPECIAL_VOL_ENV_OFF = 0x77,     // volume envelope off
  SPECIAL_VOL_ENV_ON = 0x78,      // volume envelope on
  SPECIAL_PAN_ENV_OFF = 0x79,     // panning envelope off
  SPECIAL_PAN_ENV_ON = 0x7A,      // panning envelope on
  SPECIAL_FILTER_ENV_OFF = 0x7B,  // filter envelope (the pitch envelope in filter mode) off
  SPECIAL_FILTER_ENV_ON = 0x7C,   // filter envelope on
  SPECIAL_SURROUND = 0x91,        // surround on
};

// The extended sub-command each special sub-command x stands for. The special's own (above) and
// those without an effect here (0, 5 the panbrello waveform) have EXT_NONE; 6, the fine pattern
// delay, plays as a pattern delay.
inline constexpr uint8_t kSpecialAsExtended[16] = {
    EXT_NONE,              // 0
    EXT_GLISSANDO,         // 1
    EXT_FINETUNE,          // 2
    EXT_VIBRATO_WAVEFORM,  // 3
    EXT_TREMOLO_WAVEFORM,  // 4
    EXT_NONE,              // 5
    EXT_PATTERN_DELAY,     // 6
    EXT_NONE,              // 7 SPECIAL_PAST_NOTES
    EXT_SET_PAN,           // 8
    EXT_NONE,              // 9 SPECIAL_SOUND
    EXT_NONE,              // A SPECIAL_HIGH_OFFSET
    EXT_PATTERN_LOOP,      // B
    EXT_NOTE_CUT,          // C
    EXT_NOTE_DELAY,        // D
    EXT_PATTERN_DELAY,     // E
    EXT_NONE,              // F SPECIAL_MACRO
};

// The CMD_EXTENDED parameter a CMD_SPECIAL parameter stands for: its sub-command's extended form
// with the same value y.
constexpr uint8_t SpecialAsExtended(uint8_t special) {
  return static_cast<uint8_t>(kSpecialAsExtended[special >> 4] << 4 | (special & 0x0F));
}

// Per command code 0..47: bits 0-3 the parameter bytes, bit 4 marks a tone-portamento command.
constexpr uint16_t kCmdToneMarker = 0x10;
extern const uint16_t cmdParamInfo[kLastCommand + 1];

// Parameter bytes of a command code (0 for codes beyond the table).
inline int CommandParams(uint8_t code) {
  return code <= kLastCommand ? (cmdParamInfo[code] & 0x0F) : 0;
}
inline bool CommandIsTonePorta(uint8_t code) {
  return code <= kLastCommand && (cmdParamInfo[code] & kCmdToneMarker) != 0;
}
