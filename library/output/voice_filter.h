// The resonant low-pass filter of one mixer voice: two poles, coefficients from a cutoff on the
// 0..127 filter scale and a resonance as Impulse Tracker computes them at the output rate, run in
// floating point on the voice's samples before they are panned into the mix.
#pragma once

#include <cstdint>

#include "qx.h"

struct VoiceFilter {
  // As set through SetVoiceFilter; taken at the next tick boundary.
  uint16_t cutoff = QX_FILTER_OFF;  // 64ths of a filter step, 0..8128
  uint8_t resonance = 0;            // 0..127
  bool on = false;                  // filtering in this tick period
  // y[n] = a0 x[n] + b0 y[n-1] + b1 y[n-2], for the settings below at coefficientRate.
  float a0 = 1, b0 = 0, b1 = 0;
  float y1 = 0, y2 = 0;
  uint16_t coefficientCutoff = QX_FILTER_OFF;
  uint8_t coefficientResonance = 0;
  uint32_t coefficientRate = 0;
};

// Cutoff frequency in Hz of a cutoff in 64ths of a filter step (0..8128).
double FilterFrequency(uint16_t cutoff);
// Brings the coefficients up to the filter's settings at the output rate (only when they changed).
void UpdateFilterCoefficients(VoiceFilter& f, uint32_t rate);
// Filters count frames of a voice's unscaled samples and adds them into accum, scaled by the
// voice's multipliers (stereo: two entries per frame). Values are held within -limit..limit - 1.
void FilterIntoAccum(VoiceFilter& f, const int32_t* samples, uint32_t count, int32_t* accum,
                     bool stereo, int32_t mulLeft, int32_t mulRight, float limit);
