// IT resonant filters heard through the real player and mixer: one instrument playing white noise,
// measured in the render's spectrum. The instrument's cutoff takes the energy above it away, the
// resonance lifts the band around it, the macro command changes it from its row on, and the filter
// envelope sweeps it down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "output/device_options.h"
#include "output/voice_filter.h"
#include "support/it_writer.h"
#include "support/offline_render.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr size_t kWindow = 4096;
constexpr double kRowSeconds = 6 * 2.5 / 125;  // speed 6, tempo 125

// White noise played at the output rate (C-5 at 44100 Hz), looped.
ItSampleSpec Noise() {
  ItSampleSpec s;
  s.data.resize(30000);
  uint32_t seed = 12345;
  for (uint8_t& b : s.data) {
    seed = seed * 1103515245 + 12345;
    b = static_cast<uint8_t>(seed >> 16);
  }
  s.flags = 0x01 | 0x10;
  s.loopEnd = static_cast<uint32_t>(s.data.size());
  s.middleC = kRate;
  s.volume = 32;  // headroom for the resonance
  return s;
}

ItCellSpec NoteCell() {
  return {.note = 60, .instrument = 1};
}
ItCellSpec Macro(int parameter) {
  return {.command = 'Z' - 'A' + 1, .parameter = parameter};
}

ItWriter Song(const ItInstrumentSpec& instrument) {
  ItWriter w;
  w.flags(0x0D).channels(1).sample(Noise()).instrument(instrument).orders({0, 0xFF}).pattern(32);
  w.cell(0, 0, NoteCell());
  return w;
}

// The left channel of the song's first seconds.
std::vector<double> Render(const ItWriter& w, double seconds = 2.0) {
  const std::vector<uint8_t> song = w.bytes();
  OfflinePlayer p(QX_DEFAULT_DEVICE_OPTIONS);
  EXPECT_EQ(p.Load(song.data(), static_cast<uint32_t>(song.size())), 0);
  p.Play();
  std::vector<uint8_t> pcm;
  p.Render(static_cast<uint64_t>(seconds * kRate), pcm);
  std::vector<double> left(pcm.size() / 4);
  double peak = 0;
  for (size_t i = 0; i < left.size(); ++i) {
    left[i] = static_cast<int16_t>(pcm[4 * i] | pcm[4 * i + 1] << 8);
    peak = std::max(peak, std::abs(left[i]));
  }
  EXPECT_GT(peak, 1000) << "the note sounds";
  EXPECT_LT(peak, 32767) << "and stays below full scale";
  return left;
}

// Power spectrum of the Hann-windowed kWindow frames from `second` on, bin k at k x rate / kWindow.
std::vector<double> Spectrum(const std::vector<double>& x, double second) {
  const size_t start = static_cast<size_t>(second * kRate);
  std::vector<std::complex<double>> a(kWindow);
  for (size_t k = 0; k < kWindow; ++k)
    a[k] = x[start + k] * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * k / kWindow));
  for (size_t i = 1, j = 0; i < kWindow; ++i) {
    size_t bit = kWindow >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= kWindow; len <<= 1) {
    const std::complex<double> wl = std::polar(1.0, -2 * std::numbers::pi / len);
    for (size_t i = 0; i < kWindow; i += len) {
      std::complex<double> w = 1;
      for (size_t j = 0; j < len / 2; ++j, w *= wl) {
        const std::complex<double> u = a[i + j], v = a[i + j + len / 2] * w;
        a[i + j] = u + v;
        a[i + j + len / 2] = u - v;
      }
    }
  }
  std::vector<double> power(kWindow / 2);
  for (size_t k = 0; k < power.size(); ++k) power[k] = std::norm(a[k]);
  return power;
}

double Band(const std::vector<double>& power, double low, double high) {
  double sum = 0;
  for (size_t k = 1; k < power.size(); ++k) {
    const double f = static_cast<double>(k) * kRate / kWindow;
    if (f >= low && f < high) sum += power[k];
  }
  return sum;
}

// Share of the window's energy at or above `hz`.
double ShareAbove(const std::vector<double>& x, double second, double hz) {
  const std::vector<double> p = Spectrum(x, second);
  return Band(p, hz, kRate) / Band(p, 0, kRate);
}

double Centroid(const std::vector<double>& x, double second) {
  const std::vector<double> p = Spectrum(x, second);
  double weighted = 0, total = 0;
  for (size_t k = 1; k < p.size(); ++k) {
    weighted += p[k] * static_cast<double>(k) * kRate / kWindow;
    total += p[k];
  }
  return weighted / total;
}

ItInstrumentSpec Filtered(int cutoff, int resonance) {
  ItInstrumentSpec ins;
  ins.filterCutoff = static_cast<uint8_t>(0x80 | cutoff);
  ins.filterResonance = static_cast<uint8_t>(0x80 | resonance);
  return ins;
}

double CutoffHz(int cutoff) {
  return FilterFrequency(static_cast<uint16_t>(cutoff * 64));
}

TEST(ItFilterRender, TheSpectrumFallsOffAboveTheInstrumentsCutoff) {
  const double fc = CutoffHz(64);
  const std::vector<double> open = Render(Song({}));
  const std::vector<double> closed = Render(Song(Filtered(64, 0)));
  const double openShare = ShareAbove(open, 0.5, 2 * fc);
  const double closedShare = ShareAbove(closed, 0.5, 2 * fc);
  EXPECT_GT(openShare, 0.8);  // white noise
  EXPECT_LT(closedShare, openShare / 10);
}

TEST(ItFilterRender, CutoffOpenWithoutResonanceRendersAsNoFilter) {
  EXPECT_EQ(Render(Song(Filtered(127, 0)), 0.5), Render(Song({}), 0.5));
}

TEST(ItFilterRender, ResonanceRaisesTheLevelNearTheCutoff) {
  const double fc = CutoffHz(64);
  auto nearCutoff = [&](int resonance) {
    const std::vector<double> p = Spectrum(Render(Song(Filtered(64, resonance))), 0.5);
    return Band(p, fc / 1.25, fc * 1.25) / Band(p, 0, fc / 2);
  };
  const double flat = nearCutoff(0);
  EXPECT_GT(nearCutoff(64), 2 * flat);
  EXPECT_GT(nearCutoff(120), 2 * nearCutoff(64));
}

TEST(ItFilterRender, TheMacroCommandSetsCutoffAndResonanceFromItsRowOn) {
  const double fc = CutoffHz(0x30);
  ItWriter w = Song({});
  w.cell(4, 0, Macro(0x30));  // Z30: cutoff 48 from row 4
  const std::vector<double> x = Render(w);
  const double before = ShareAbove(x, 3.5 * kRowSeconds - kWindow / 2.0 / kRate, 2 * fc);
  const double after = ShareAbove(x, 6 * kRowSeconds, 2 * fc);
  EXPECT_GT(before, 0.8);
  EXPECT_LT(after, before / 10);

  // Z8F: resonance 120 on the cutoff Z30 set.
  w.cell(8, 0, Macro(0x8F));
  const std::vector<double> y = Render(w);
  const std::vector<double> flat = Spectrum(y, 6 * kRowSeconds);
  const std::vector<double> peaked = Spectrum(y, 10 * kRowSeconds);
  EXPECT_GT(Band(peaked, fc / 1.25, fc * 1.25) / Band(peaked, 0, fc / 2),
            4 * Band(flat, fc / 1.25, fc * 1.25) / Band(flat, 0, fc / 2));
}

TEST(ItFilterRender, TheFilterEnvelopeSweepsTheCutoffDown) {
  ItInstrumentSpec ins = Filtered(110, 0);
  ins.pitch = {.flags = 0x81, .points = {{32, 0}, {-32, 60}}};  // full cutoff to 0 over 60 ticks
  const std::vector<double> x = Render(Song(ins));
  const double early = Centroid(x, 0.15), middle = Centroid(x, 0.6), late = Centroid(x, 1.1);
  EXPECT_GT(early, 1.3 * middle);
  EXPECT_GT(middle, 1.3 * late);
  // Without the envelope the cutoff stays.
  const std::vector<double> still = Render(Song(Filtered(110, 0)));
  EXPECT_NEAR(Centroid(still, 1.1) / Centroid(still, 0.15), 1.0, 0.15);
}

}  // namespace
