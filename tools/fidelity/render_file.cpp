/*
 * Loads a WAVE file into two 16-bit channel arrays. The header decides first whether the format is
 * accepted, then the sample data is read in blocks and split into left and right. On a failed read
 * the render keeps its new size with the unread rest at zero, so callers must go by the return
 * value.
 */
#include "render_file.h"

#include <algorithm>
#include <fstream>

#include "wavefile/wave_reader.h"

bool ReadRender(const std::string& path, Render& render, std::string& error) {
  wavefile::WaveInfo info;
  if (!wavefile::ReadWaveInfo(path, info)) {
    error = "not a PCM WAVE file";
    return false;
  }
  const wavefile::PcmFormat& format = info.format;
  if (format.bitsPerSample != 16 || format.channels < 1 || format.channels > 2) {
    error = "not 16-bit mono or stereo";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(info.dataOffset));
  const size_t frames = static_cast<size_t>(info.Frames());
  render.rate = format.rate;
  render.left.assign(frames, 0);
  render.right.assign(frames, 0);
  std::vector<uint8_t> chunk(size_t{1} << 16);
  const size_t align = format.BlockAlign();
  size_t done = 0;
  while (done < frames) {
    // Whole frames only: 65536 bytes hold 16384 stereo frames of 4 bytes, and the last block takes
    // what remains.
    const size_t n = std::min(frames - done, chunk.size() / align);
    if (!in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(n * align))) {
      error = "cannot read the sample data";
      return false;
    }
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* p = chunk.data() + i * align;
      // The bytes are joined low byte first, so the result does not depend on the host's byte
      // order.
      const auto l = static_cast<int16_t>(p[0] | p[1] << 8);
      render.left[done + i] = l;
      render.right[done + i] = format.channels == 2 ? static_cast<int16_t>(p[2] | p[3] << 8) : l;
    }
    done += n;
  }
  return true;
}
