// The pitch model: notes to periods by the module's pitch rule, periods to frequencies.
#pragma once

#include "playback/play_state.h"

// Period of a note (0..119, 48 = middle C) for a sample's c4Speed, by the module's pitch rule.
uint16_t NotePeriod(const PlayState& s, uint8_t note, int32_t c4Speed);
// Frequency in Hz the mixer plays a period at (0 for period 0).
uint32_t PeriodToFreq(const PlayState& s, uint32_t period);
