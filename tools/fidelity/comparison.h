// Compares the render of a song by one player with another player's render of the same song.
#pragma once

#include <cstddef>

#include "render_file.h"

struct Comparison {
  double oursSeconds = 0, refSeconds = 0;
  // How much later the music starts in ours than in the reference (negative: earlier).
  double offsetSeconds = 0;
  size_t windows = 0;      // 50 ms windows both renders share once lined up
  double loudnessR = 0;    // correlation of the level contours (dB, both channels by power)
  double brightnessR = 0;  // correlation of the spectral centroid contours (octaves)
  double cents = 0;        // how much higher ours sounds, from the long-term spectra
  double oursWidth = 0, refWidth = 0;  // side power / (mid + side power): 0 mono, 1 all opposite
  double levelDb = 0;                  // mean level of ours over the reference's
};

struct CompareSettings {
  double windowSeconds = 0.05;
  double maxOffsetSeconds = 1.0;   // lags searched to line the renders up
  double alignSeconds = 60.0;      // how much of the reference's start decides the lag
  double brightnessFloorDb = -60;  // quieter windows have no brightness
  double steadyDb = 1.0;           // level contours varying less (standard deviation) are steady
  int maxCents = 1300;
};

// Both renders must have the same rate. Values that cannot be measured (silence, too little in
// common) are NaN.
Comparison Compare(const Render& ours, const Render& ref, const CompareSettings& settings = {});
