#include "model/commands.h"
#include "playback/handlers.h"
#include "playback/play_state.h"
#include "playback/sequencer.h"

// Indexed by command code; null entries have no handler (code 0 ends a row).
const CommandHandler commandHandlers[kLastCommand + 1] = {
    nullptr,                // 0
    CmdNote,                // 1 CMD_NOTE
    CmdInstrument,          // 2 CMD_INSTR
    CmdArpeggio,            // 3 CMD_ARPEGGIO
    CmdPortaUp,             // 4 CMD_PORTA_UP
    CmdPortaDown,           // 5 CMD_PORTA_DOWN
    CmdTonePorta,           // 6 CMD_TONE_PORTA
    CmdVibrato,             // 7 CMD_VIBRATO
    CmdTonePortaVol,        // 8 CMD_TONE_PORTA_VOL
    CmdVibratoVol,          // 9 CMD_VIBRATO_VOL
    CmdTremolo,             // 10 CMD_TREMOLO
    CmdSetPan,              // 11 CMD_SET_PAN
    CmdOffset,              // 12 CMD_OFFSET
    CmdVolSlide,            // 13 CMD_VOL_SLIDE
    CmdJump,                // 14 CMD_JUMP
    CmdSetVolume,           // 15 CMD_SET_VOL
    CmdBreak,               // 16 CMD_BREAK
    CmdExtended,            // 17 CMD_EXTENDED
    CmdSpeedTempo,          // 18 CMD_SPEED_TEMPO
    CmdSpeed,               // 19 CMD_SPEED
    CmdVolSlideFine,        // 20 CMD_VOL_SLIDE_FINE
    CmdPortaDownFine,       // 21 CMD_PORTA_DOWN_FINE
    CmdPortaUpFine,         // 22 CMD_PORTA_UP_FINE
    CmdTremor,              // 23 CMD_TREMOR
    CmdRetrig,              // 24 CMD_RETRIG
    CmdTempo,               // 25 CMD_TEMPO
    CmdVolSlideMem,         // 26 CMD_VOL_SLIDE_MEM
    CmdPanSlide,            // 27 CMD_PAN_SLIDE
    CmdSurround,            // 28 CMD_SURROUND
    CmdKeyOff,              // 29 CMD_KEY_OFF
    CmdNoteCut,             // 30 CMD_NOTE_CUT
    CmdGlobalVolSlide,      // 31 CMD_GVOL_SLIDE
    CmdSetGlobalVolume,     // 32 CMD_SET_GVOL
    CmdSampleRetrig,        // 33 CMD_SAMPLE_RETRIG
    CmdXFinePortaUp,        // 34 CMD_XFINE_PORTA_UP
    CmdXFinePortaDown,      // 35 CMD_XFINE_PORTA_DOWN
    CmdSpecial,             // 36 CMD_SPECIAL
    CmdTonePorta,           // 37 CMD_TONE_PORTA_CONT: the second form of 6
    CmdChanVolume,          // 38 CMD_CHAN_VOL
    CmdVibratoFine,         // 39 CMD_VIBRATO_FINE
    CmdTremorMem,           // 40 CMD_TREMOR_MEM
    CmdChanVolSlide,        // 41 CMD_CHAN_VOL_SLIDE
    CmdGlobalVolSlideFine,  // 42 CMD_GVOL_SLIDE_FINE
    CmdPanSlideFine,        // 43 CMD_PAN_SLIDE_FINE
    CmdVolUp,               // 44 CMD_VOL_UP
    CmdVolDown,             // 45 CMD_VOL_DOWN
    CmdMidiMacro,           // 46 CMD_MIDI_MACRO
    CmdTempoFraction,       // 47 CMD_TEMPO_FRAC
};
