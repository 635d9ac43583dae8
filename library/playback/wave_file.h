// Sound-effect wave files: the RIFF WAVE header of a mono PCM file, read from the module image.
#pragma once

#include <cstdint>

// What FXLoad needs of a wave file; the image cursor is left at the first data byte.
struct WaveSound {
  uint32_t rate;        // frames per second
  uint16_t blockAlign;  // bytes per frame: 2 for 16-bit mono, else 8-bit data
  uint32_t dataBytes;   // data chunk bytes, at most what the image holds behind the cursor
};

// Reads the header from the image start: "RIFF", "WAVE", a "fmt " chunk, then straight away the
// "data" chunk, one channel. False for anything else or a header cut short.
bool ReadWaveHeader(WaveSound& sound);
