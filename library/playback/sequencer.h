// The sequencer: rows, orders and ticks, and the timing commands.
#pragma once

#include "playback/play_state.h"

// Timing command handlers (set speed, set tempo, speed or tempo, pattern break, position jump).
void CmdSpeed(PlayState& s, uint8_t param);
void CmdTempo(PlayState& s, uint8_t param);
void CmdSpeedTempo(PlayState& s, uint8_t param);
void CmdBreak(PlayState& s, uint8_t param);
void CmdJump(PlayState& s, uint8_t param);
// Pattern loop and pattern delay with their value y (reached through CMD_EXTENDED and CMD_SPECIAL).
void PatternLoop(PlayState& s, uint8_t y);
void PatternDelay(PlayState& s, uint8_t y);
