// The pitch model and the oscillator behind vibrato, tremolo and automatic vibrato.
#pragma once

#include "playback/play_state.h"

uint16_t NotePeriod(const PlayState& s, uint8_t note, int32_t c4Speed);
uint32_t PeriodToFreq(const PlayState& s, uint32_t period);
// Advances one oscillator of record r and leaves its output in osc.value.
void OscStep(PlayState& s, CHANREC& r, OSCSTATE& osc);
