/*
 * Measures how closely two renders of a song agree. Compare first finds the lag between their 10
 * ms level contours and skips that much of the later one, so that all further figures cover the
 * same stretch of music. Short windows then give level and brightness contours to correlate, while
 * width, mean level and pitch shift come from the whole common stretch. NaN marks a figure that
 * cannot be measured, and silence is settled last because it overrides the pitch result.
 */
#include "comparison.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "contours.h"
#include "stereo_power.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Spectral centroid in octaves above 1 Hz of one window.
double Brightness(StereoSpectrum& spectrum, const Render& render, size_t first, double rate) {
  const std::vector<double>& power = spectrum.Power(render, first);
  const double binHz = rate / spectrum.Size();
  double weighted = 0, total = 0;
  // The sum starts at bin 2 to keep a constant offset and its leakage into the next bin out of the
  // centroid.
  for (size_t k = 2; k < power.size(); ++k) weighted += k * binHz * power[k], total += power[k];
  return total > 0 ? std::log2(weighted / total) : kNaN;
}

// The power spectrum averaged over frames [first, first + count).
std::vector<double> LongTermPower(StereoSpectrum& spectrum, const Render& render, size_t first,
                                  size_t count) {
  std::vector<double> sum(spectrum.Size() / 2 + 1, 0.0);
  const size_t hop = spectrum.Size() / 2;
  // Windows overlap by half, and the last may reach half a window past the range. The second
  // condition gives a short range one window.
  for (size_t at = first; at + hop <= first + count || at == first; at += hop) {
    const std::vector<double>& power = spectrum.Power(render, at);
    for (size_t k = 0; k < sum.size(); ++k) sum[k] += power[k];
  }
  // The sum is not divided by the number of windows: MakeCentProfile sets its floor relative to
  // the peak and subtracts a running mean in dB, so a constant factor cancels out.
  return sum;
}

// Standard deviation.
double SpreadDb(const std::vector<double>& v) {
  if (v.empty()) return 0;
  double sum = 0, squares = 0;
  for (double x : v) sum += x, squares += x * x;
  const double mean = sum / v.size();
  // Rounding can push the variance of a flat contour slightly below zero, which would make the
  // root NaN.
  return std::sqrt(std::max(0.0, squares / v.size() - mean * mean));
}

}  // namespace

Comparison Compare(const Render& ours, const Render& ref, const CompareSettings& settings) {
  Comparison c;
  c.oursSeconds = ours.Seconds();
  c.refSeconds = ref.Seconds();
  const double rate = ref.rate;
  // The lower bound of one frame matters because HopLevels advances by this step and would never
  // end with zero.
  const size_t hop = std::max<size_t>(1, static_cast<size_t>(rate / 100));  // 10 ms
  const std::vector<double> oursHops = HopLevels(ours, hop), refHops = HopLevels(ref, hop);
  // A steady render has nothing to line up by.
  const bool steady =
      SpreadDb(oursHops) < settings.steadyDb || SpreadDb(refHops) < settings.steadyDb;
  const long lag =
      steady ? 0
             : BestLag(oursHops, refHops, static_cast<long>(settings.maxOffsetSeconds * 100),
                       static_cast<size_t>(settings.alignSeconds * 100));
  c.offsetSeconds = lag / 100.0;
  // A lag of 25 hops at 44100 Hz means ours starts 0.25 s late, so its first 25 * 441 = 11025
  // frames are skipped. A negative lag skips frames of the reference instead.
  const size_t oursFirst = lag > 0 ? lag * hop : 0, refFirst = lag < 0 ? -lag * hop : 0;
  // The inner minimum keeps the unsigned subtraction from wrapping when a start lies past the end.
  const size_t common = std::min(ours.Frames() - std::min(ours.Frames(), oursFirst),
                                 ref.Frames() - std::min(ref.Frames(), refFirst));

  const size_t window = static_cast<size_t>(settings.windowSeconds * rate);
  c.windows = window ? common / window : 0;
  std::vector<double> oursLevels, refLevels, oursBright, refBright;
  StereoSpectrum windowSpectrum(4096, window);
  for (size_t w = 0; w < c.windows; ++w) {
    const double lo = StretchLevel(ours, oursFirst + w * window, window);
    const double lr = StretchLevel(ref, refFirst + w * window, window);
    oursLevels.push_back(lo);
    refLevels.push_back(lr);
    if (lo > settings.brightnessFloorDb && lr > settings.brightnessFloorDb) {
      const double bo = Brightness(windowSpectrum, ours, oursFirst + w * window, rate);
      const double br = Brightness(windowSpectrum, ref, refFirst + w * window, rate);
      // Both values are added or neither is, so equal indices stay the same moment in both
      // contours.
      if (!std::isnan(bo) && !std::isnan(br)) oursBright.push_back(bo), refBright.push_back(br);
    }
  }
  // A steady contour (silence, a held tone) has nothing to correlate but its small ripples: two of
  // them match, whatever their ripples do.
  const bool bothSteady = c.windows > 0 && SpreadDb(oursLevels) < settings.steadyDb &&
                          SpreadDb(refLevels) < settings.steadyDb;
  c.loudnessR = bothSteady ? 1.0 : Pearson(oursLevels, refLevels);
  // Here one contour is flat and the other is not, which counts as no agreement.
  if (std::isnan(c.loudnessR) && c.windows > 0) c.loudnessR = 0.0;
  c.brightnessR = oursBright.size() >= 8 ? Pearson(oursBright, refBright) : kNaN;

  c.oursWidth = StereoWidth(ours, oursFirst, common);
  c.refWidth = StereoWidth(ref, refFirst, common);
  const double oursLevel = StretchLevel(ours, oursFirst, common);
  const double refLevel = StretchLevel(ref, refFirst, common);
  c.levelDb = common ? oursLevel - refLevel : kNaN;

  c.cents = kNaN;
  constexpr size_t kLongTerm = 16384;
  // Half a long window, 8192 frames or about 0.19 s at 44100 Hz, is the least that gets a pitch
  // comparison.
  if (common >= kLongTerm / 2) {
    StereoSpectrum spectrum(kLongTerm, kLongTerm);
    const CentProfile po =
        MakeCentProfile(LongTermPower(spectrum, ours, oursFirst, common), kLongTerm, rate);
    const CentProfile pr =
        MakeCentProfile(LongTermPower(spectrum, ref, refFirst, common), kLongTerm, rate);
    c.cents = PitchShiftCents(po, pr, settings.maxCents);
  }
  // Silence has no pitch: two silences agree, silence and music do not.
  const auto silent = [&](const std::vector<double>& v) {
    // The exact comparison works because StretchLevel returns the constant itself for silence.
    // Without the window count, an empty contour would pass all_of and count as silent.
    return c.windows > 0 && std::all_of(v.begin(), v.end(), [](double x) { return x == kFloorDb; });
  };
  if (silent(oursLevels) || silent(refLevels)) {
    c.cents = silent(oursLevels) && silent(refLevels) ? 0.0 : kNaN;
  }
  return c;
}
