#include "playback/wave_file.h"

#include <algorithm>
#include <cstring>

#include "engine/image.h"

namespace {

// The file's opening, field by field, as it is read.
struct WaveHeader {
  char riff[4];            // "RIFF"
  uint32_t riffSize;       // size of the rest of the file (not used)
  char wave[4];            // "WAVE"
  char fmt[4];             // "fmt "
  uint32_t formatSize;     // bytes of the format chunk; those beyond the 16 read here are skipped
  uint16_t formatTag;      // 1 = PCM (not checked)
  uint16_t channels;       // must be 1
  uint32_t sampleRate;     // frames per second
  uint32_t byteRate;       // (not used)
  uint16_t blockAlign;     // bytes per frame
  uint16_t bitsPerSample;  // (not used: blockAlign tells the width)
};

bool Is(const char (&id)[4], const char* expected) {
  return std::memcmp(id, expected, 4) == 0;
}

}  // namespace

bool ReadWaveHeader(WaveSound& sound) {
  ImageRewind();
  WaveHeader h{};
  ReadBytes(h.riff, 4);
  h.riffSize = ReadU32LE();
  ReadBytes(h.wave, 4);
  ReadBytes(h.fmt, 4);
  h.formatSize = ReadU32LE();
  h.formatTag = ReadU16LE();
  h.channels = ReadU16LE();
  h.sampleRate = ReadU32LE();
  h.byteRate = ReadU32LE();
  h.blockAlign = ReadU16LE();
  h.bitsPerSample = ReadU16LE();
  if (ReadFailed() || !Is(h.riff, "RIFF") || !Is(h.wave, "WAVE") || !Is(h.fmt, "fmt "))
    return false;

  ImageSeek(int64_t{h.formatSize} - 16, 1);
  char data[4];
  ReadBytes(data, 4);
  // No other chunk may stand between the format and the data.
  if (!Is(data, "data") || h.channels != 1) return false;
  const uint32_t dataSize = ReadU32LE();
  if (ReadFailed()) return false;  // the file ends inside the data chunk's header

  sound.rate = h.sampleRate / h.channels;
  sound.blockAlign = h.blockAlign;
  sound.dataBytes = std::min(dataSize, ImageRemaining());  // a damaged size is cut to the file
  return true;
}
