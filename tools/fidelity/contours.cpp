#include "contours.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Pearson's r over pairs (a[i + shift], b[i]) for i in [from, to).
double PearsonShifted(std::span<const double> a, std::span<const double> b, long shift, long from,
                      long to) {
  const long n = to - from;
  if (n < 2) return kNaN;
  double sa = 0, sb = 0;
  for (long i = from; i < to; ++i) sa += a[i + shift], sb += b[i];
  const double ma = sa / n, mb = sb / n;
  double sab = 0, saa = 0, sbb = 0;
  for (long i = from; i < to; ++i) {
    const double da = a[i + shift] - ma, db = b[i] - mb;
    sab += da * db, saa += da * da, sbb += db * db;
  }
  if (saa <= 1e-12 * n || sbb <= 1e-12 * n) return kNaN;
  return sab / std::sqrt(saa * sbb);
}

}  // namespace

double StretchLevel(const Render& render, size_t first, size_t count) {
  const size_t end = std::min(first + count, render.Frames());
  if (count == 0) return kFloorDb;
  double sum = 0;
  for (size_t i = first; i < end; ++i) {
    const double l = render.left[i], r = render.right[i];
    sum += l * l + r * r;
  }
  const double power = sum / (2.0 * count * 32768.0 * 32768.0);
  return power > 0 ? std::max(kFloorDb, 10 * std::log10(power)) : kFloorDb;
}

double StereoWidth(const Render& render, size_t first, size_t count) {
  double mid = 0, side = 0;
  for (size_t i = first; i < first + count && i < render.Frames(); ++i) {
    const double m = (render.left[i] + render.right[i]) * 0.5;
    const double s = (render.left[i] - render.right[i]) * 0.5;
    mid += m * m, side += s * s;
  }
  return mid + side > 0 ? side / (mid + side) : kNaN;
}

std::vector<double> HopLevels(const Render& render, size_t hop) {
  std::vector<double> levels;
  for (size_t at = 0; at + hop <= render.Frames(); at += hop)
    levels.push_back(StretchLevel(render, at, hop));
  return levels;
}

double Pearson(std::span<const double> a, std::span<const double> b) {
  return PearsonShifted(a, b, 0, 0, static_cast<long>(std::min(a.size(), b.size())));
}

long BestLag(std::span<const double> ours, std::span<const double> ref, long maxLag, size_t limit) {
  const long no = static_cast<long>(ours.size());
  const long nr = static_cast<long>(std::min(ref.size(), limit));
  // The renders share at least three quarters of the shorter one's start at any lag tried, so that
  // a few values that happen to agree cannot line up two short songs wrongly.
  maxLag = std::min(maxLag, std::min(no, nr) / 4);
  const double atZero = PearsonShifted(ours, ref, 0, 0, std::min(nr, no));
  long best = 0;
  double bestR = std::isnan(atZero) ? -2 : atZero;
  for (long lag = -maxLag; lag <= maxLag; ++lag) {
    const long from = std::max(0L, -lag), to = std::min(nr, no - lag);
    const double r = PearsonShifted(ours, ref, lag, from, to);
    if (!std::isnan(r) && r > bestR) bestR = r, best = lag;
  }
  // Another lag has to do clearly better than none: a lag of a window or less changes little.
  if (!std::isnan(atZero) && bestR < atZero + 0.05) return 0;
  return best;
}

CentProfile MakeCentProfile(std::span<const double> power, size_t size, double rate) {
  CentProfile profile;
  const double top = std::min(10000.0, rate * 0.45);
  if (top <= CentProfile::kLowHz || power.size() < size / 2 + 1) return profile;
  const double peak = *std::max_element(power.begin(), power.end());
  if (!(peak > 0)) return profile;
  const size_t cents = static_cast<size_t>(1200 * std::log2(top / CentProfile::kLowHz));
  std::vector<double> db(cents);
  const double binHz = rate / size;
  for (size_t c = 0; c < cents; ++c) {
    const double bin = CentProfile::kLowHz * std::exp2(c / 1200.0) / binHz;
    const size_t k = static_cast<size_t>(bin);
    const double frac = bin - k;
    const double p = power[k] * (1 - frac) + power[k + 1] * frac;
    db[c] = 10 * std::log10(p + peak * 1e-6);
  }
  // Running mean over +-150 cents, taken away.
  constexpr long kHalf = 150;
  std::vector<double> prefix(cents + 1, 0.0);
  for (size_t c = 0; c < cents; ++c) prefix[c + 1] = prefix[c] + db[c];
  profile.values.resize(cents);
  for (long c = 0; c < static_cast<long>(cents); ++c) {
    const long lo = std::max(0L, c - kHalf), hi = std::min(static_cast<long>(cents), c + kHalf + 1);
    profile.values[c] = db[c] - (prefix[hi] - prefix[lo]) / (hi - lo);
  }
  return profile;
}

double PitchShiftCents(const CentProfile& ours, const CentProfile& ref, int maxCents) {
  const long n = static_cast<long>(std::min(ours.values.size(), ref.values.size()));
  if (n <= 2L * maxCents + 2) return kNaN;
  // ours[c] against ref[c - shift]: a positive shift means ours is higher.
  const long width = 2L * maxCents + 1;
  std::vector<double> r(width, -2.0);
  double top = -2;
  for (long s = -maxCents; s <= maxCents; ++s) {
    const long from = std::max(0L, s), to = std::min(n, n + s);
    const double v = PearsonShifted(ref.values, ours.values, -s, from, to);
    if (!std::isnan(v)) r[s + maxCents] = v, top = std::max(top, v);
  }
  if (top <= -2) return kNaN;
  // The peak nearest no shift that is nearly as good as the best: a sound with lines an octave or
  // a fifth apart matches itself shifted by that much almost as well as unshifted.
  constexpr double kMargin = 0.05;
  long best = -1;
  for (long d = 0; d <= maxCents && best < 0; ++d) {
    for (const long i : {maxCents - d, maxCents + d}) {
      const bool peak = (i == 0 || r[i] >= r[i - 1]) && (i == width - 1 || r[i] >= r[i + 1]);
      if (peak && r[i] >= top - kMargin) {
        best = i;
        break;
      }
    }
  }
  double shift = static_cast<double>(best - maxCents);
  // A parabola through the peak and its neighbours places it between whole cents.
  if (best > 0 && best < width - 1 && r[best - 1] > -2 && r[best + 1] > -2) {
    const double a = r[best - 1], b = r[best], c = r[best + 1];
    const double den = a - 2 * b + c;
    if (den < 0) shift += 0.5 * (a - c) / den;
  }
  return shift;
}
