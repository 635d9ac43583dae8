// The measures behind a comparison of two renders: levels of stretches, correlation, the lag that
// lines two renders up, and the long-term spectrum on a scale of cents.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "render_file.h"

// Quietest level a stretch is given, in dB of full scale (digital silence has no level).
constexpr double kFloorDb = -90.0;

// Level in dB of full scale of frames [first, first + count), the powers of both channels averaged.
double StretchLevel(const Render& render, size_t first, size_t count);
// Side power over mid plus side power of frames [first, first + count): 0 for mono, 0.5 for
// unrelated channels, 1 for a channel that is the other inverted. NaN for silence.
double StereoWidth(const Render& render, size_t first, size_t count);
// Levels of consecutive stretches of `hop` frames over the whole render.
std::vector<double> HopLevels(const Render& render, size_t hop);
// Pearson's correlation; NaN when either series is constant or there are fewer than two values.
double Pearson(std::span<const double> a, std::span<const double> b);
// The lag L in [-maxLag, maxLag] at which ours[k + L] best follows ref[k], over the first
// `limit` entries of ref, leaving at least three quarters of the shorter one in common; 0 unless
// another lag correlates clearly better.
long BestLag(std::span<const double> ours, std::span<const double> ref, long maxLag, size_t limit);

// A long-term spectrum on a logarithmic frequency scale: one value a cent from kLowHz up, in dB,
// with its running mean over a few semitones taken away so that the lines of the notes, not the
// overall tilt of the sound, decide a pitch shift.
struct CentProfile {
  static constexpr double kLowHz = 100.0;
  std::vector<double> values;
};
// From a power spectrum of `size` points at `rate` (bins 0..size/2).
CentProfile MakeCentProfile(std::span<const double> power, size_t size, double rate);
// The shift in cents (within +-maxCents) by which `ref` moved up best matches `ours`: how much
// higher ours sounds: of the shifts that match nearly as well as the best, the one nearest none.
// NaN when the profiles cannot be compared.
double PitchShiftCents(const CentProfile& ours, const CentProfile& ref, int maxCents);
