// One damaged input through the whole road: load, song-length scan, a render of the device's ring
// from the start and from a middle order, unload. Each step is checked with gtest expectations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qx.h"

// The wave-output device on the null backend at 8000 Hz stereo, 16-bit store, 4 buffers of 100 ms.
class CheckDevice {
 public:
  CheckDevice();
  ~CheckDevice();
  CheckDevice(const CheckDevice&) = delete;
  CheckDevice& operator=(const CheckDevice&) = delete;
  cBasePCMDev* get() const { return device_; }

 private:
  cBasePCMDev* device_;
};

struct LoadCheck {
  int result = -1;
  int64_t peakBytes = 0;  // heap the load and the scan took at their most
  uint32_t songMs = 0;    // the scan's song length
  uint16_t samples = 0;
  uint32_t sampleFrames = 0;  // frames of all samples as loaded
};

// Loads a file by name (the image then counts as the file's own copy) or bytes from memory, and
// expects: an engine error code, the allocation bound, a song length within the scan's ceiling, no
// heap left behind.
LoadCheck CheckFile(cBasePCMDev* device, const std::string& path);
LoadCheck CheckBytes(cBasePCMDev* device, const std::vector<uint8_t>& bytes);

// Loads a file as a sound effect over a playing module, plays and frees it, and expects the
// allocation bound and no heap left behind. Returns the effect's entry (0: refused).
uint32_t CheckEffectFile(cBasePCMDev* device, const std::string& path);
