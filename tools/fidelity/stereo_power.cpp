/*
 * Computes the summed power spectrum of two channels with a single complex FFT, left as the real
 * part and right as the imaginary part. The constructor prepares window and twiddles once; Power
 * then fills the shared buffer, transforms it in place and returns a reference to a member that
 * the next call overwrites.
 */
#include "stereo_power.h"

#include <cmath>
#include <numbers>
#include <utility>

StereoSpectrum::StereoSpectrum(size_t size, size_t span)
    : size_(size),
      span_(span < size ? span : size),
      window_(span_),
      twiddles_(size / 2),
      buffer_(size),
      power_(size / 2 + 1) {
  // The half-sample offset keeps the window symmetric and its ends above zero: a span of 4 gives
  // 0.146, 0.854, 0.854, 0.146.
  for (size_t i = 0; i < span_; ++i)
    window_[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (i + 0.5) / span_);
  for (size_t i = 0; i < size / 2; ++i)
    twiddles_[i] = std::polar(1.0, -2 * std::numbers::pi * static_cast<double>(i) / size);
}

void StereoSpectrum::Transform() {
  const size_t n = size_;
  // Here j is i with its bits reversed; testing i < j swaps each pair once.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(buffer_[i], buffer_[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const size_t step = n / len;
    for (size_t i = 0; i < n; i += len) {
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> t = buffer_[i + k + len / 2] * twiddles_[k * step];
        buffer_[i + k + len / 2] = buffer_[i + k] - t;
        buffer_[i + k] += t;
      }
    }
  }
}

const std::vector<double>& StereoSpectrum::Power(const Render& render, size_t first) {
  constexpr double kScale = 1.0 / 32768.0;
  const size_t frames = render.Frames();
  for (size_t i = 0; i < size_; ++i) {
    const size_t at = first + i;
    if (i < span_ && at < frames) {
      buffer_[i] = {render.left[at] * kScale * window_[i], render.right[at] * kScale * window_[i]};
    } else {
      buffer_[i] = 0;
    }
  }
  Transform();
  // Left in the real part, right in the imaginary: |L[k]|^2 + |R[k]|^2 = (|Z[k]|^2 + |Z[n-k]|^2)
  // / 2.
  for (size_t k = 0; k <= size_ / 2; ++k) {
    // The modulo pairs bin 0 with itself instead of reading past the buffer.
    power_[k] = (std::norm(buffer_[k]) + std::norm(buffer_[(size_ - k) % size_])) / 2;
  }
  return power_;
}
