// Power spectra of stretches of a stereo render, the two channels' powers added, so that a channel
// in opposite phase to the other adds to the spectrum instead of cancelling it.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

#include "render_file.h"

class StereoSpectrum {
 public:
  // `size` is the transform length, a power of two; `span` frames (at most `size`) are windowed
  // with a Hann window and the rest is padded with zeros.
  StereoSpectrum(size_t size, size_t span);
  // Power of bins 0..size/2 of frames [first, first + span) of `render` (frames beyond its end
  // count as silence), in full-scale units.
  const std::vector<double>& Power(const Render& render, size_t first);
  size_t Size() const { return size_; }

 private:
  size_t size_, span_;
  std::vector<double> window_;
  std::vector<std::complex<double>> twiddles_, buffer_;
  std::vector<double> power_;
  void Transform();
};
