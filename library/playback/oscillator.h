// The oscillator behind vibrato, tremolo and automatic vibrato, and the random waveform's source.
#pragma once

#include "playback/play_state.h"

// Advances one oscillator of record r and leaves its output in osc.value.
void OscStep(PlayState& s, CHANREC& r, OSCSTATE& osc);

// The random waveform's generator restarts from this state with every record reset, so that two
// renders of one module are identical.
constexpr uint32_t kRandomSeed = 0x2545F491u;
// Next 8 random bits of the player's generator.
uint8_t NextRandom(PlayState& s);
