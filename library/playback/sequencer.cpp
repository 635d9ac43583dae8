#include "playback/sequencer.h"

// Timing commands: filled in with the sequencer.
void CmdSpeed(PlayState&, uint8_t) {}
void CmdTempo(PlayState&, uint8_t) {}
void CmdSpeedTempo(PlayState&, uint8_t) {}
void CmdBreak(PlayState&, uint8_t) {}
void CmdJump(PlayState&, uint8_t) {}
void PatternLoop(PlayState&, uint8_t) {}
void PatternDelay(PlayState&, uint8_t) {}
