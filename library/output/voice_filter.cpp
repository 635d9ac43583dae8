#include "output/voice_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double FilterFrequency(uint16_t cutoff) {
  return 110.0 * std::exp2(0.25 + cutoff / (64.0 * 24.0));
}

void UpdateFilterCoefficients(VoiceFilter& f, uint32_t rate) {
  if (f.coefficientCutoff == f.cutoff && f.coefficientResonance == f.resonance &&
      f.coefficientRate == rate)
    return;
  f.coefficientCutoff = f.cutoff;
  f.coefficientResonance = f.resonance;
  f.coefficientRate = rate;
  const double frequency = std::min(FilterFrequency(f.cutoff), rate / 2.0);
  // Resonance 0..127 lowers the damping by up to 24 dB.
  const double damping = std::pow(10.0, -f.resonance * (24.0 / 128.0) / 20.0);
  const double r = rate / (2.0 * std::numbers::pi * frequency);
  const double d = damping * r + damping - 1.0;
  const double e = r * r;
  const double norm = 1.0 + d + e;
  f.a0 = static_cast<float>(1.0 / norm);
  f.b0 = static_cast<float>((d + e + e) / norm);
  f.b1 = static_cast<float>(-e / norm);
}

void FilterIntoAccum(VoiceFilter& f, const int32_t* samples, uint32_t count, int32_t* accum,
                     bool stereo, int32_t mulLeft, int32_t mulRight, float limit) {
  const float a0 = f.a0, b0 = f.b0, b1 = f.b1;
  const float left = static_cast<float>(mulLeft), right = static_cast<float>(mulRight);
  const float low = -limit, high = limit - 1;
  float y1 = f.y1, y2 = f.y2;
  // The accumulator sums wrap on overflow, as the mix loops' do.
  uint32_t* sum = reinterpret_cast<uint32_t*>(accum);
  for (uint32_t k = 0; k < count; ++k) {
    // The terms that do not wait for the previous frame's value first.
    float y = (a0 * static_cast<float>(samples[k]) + b1 * y2) + b0 * y1;
    // Branches rather than min and max: rarely taken, they stay out of the chain from one frame's
    // value to the next.
    if (y > high) [[unlikely]]
      y = high;
    else if (y < low) [[unlikely]]
      y = low;
    y2 = y1;
    y1 = y;
    if (stereo) {
      sum[2 * k] += static_cast<uint32_t>(static_cast<int32_t>(y * left));
      sum[2 * k + 1] += static_cast<uint32_t>(static_cast<int32_t>(y * right));
    } else {
      sum[k] += static_cast<uint32_t>(static_cast<int32_t>(y * left));
    }
  }
  // A silent voice's memory decays toward values whose arithmetic is slow: they are 0 by then.
  if (std::fabs(y1) < 1e-12f && std::fabs(y2) < 1e-12f) y1 = y2 = 0;
  f.y1 = y1;
  f.y2 = y2;
}
