// The oscillator behind vibrato, tremolo and automatic vibrato, and the random waveform's source.
#pragma once

#include "playback/play_state.h"

// OSCSTATE::oscFlags bits.
enum : uint16_t {
  OSC_WAVEFORM = 0x7,        // 0 sine, 1 ramp, 2 square, 3 random
  OSC_KEEP_PHASE = 0x8,      // the phase carries on at a new note
  OSC_ON_FIRST_TICK = 0x10,  // advances also on a row's first tick
  OSC_SWEEP = 0x20,          // depth sweeps up by sweep/256 per tick
  OSC_FADE_IN = 0x40,        // depth fades in over sweep ticks while the key is held
};

// Advances one oscillator of record r and leaves its output in osc.value.
void OscStep(PlayState& s, CHANREC& r, OSCSTATE& osc);

// The random waveform's generator restarts from this state with every record reset, so that two
// renders of one module are identical.
constexpr uint32_t kRandomSeed = 0x2545F491u;
// Next 8 random bits of the player's generator.
uint8_t NextRandom(PlayState& s);
