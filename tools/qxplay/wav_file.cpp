#include "wav_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "wavefile/wave_header.h"
#include "wavefile/wave_reader.h"

bool TrimWav(const std::string& path, uint64_t first, uint64_t count, std::string& error) {
  wavefile::WaveInfo info;
  if (!wavefile::ReadWaveInfo(path, info)) {
    error = "not a PCM WAVE file";
    return false;
  }
  const uint64_t frames = info.Frames();
  first = std::min(first, frames);
  count = std::min(count, frames - first);
  const uint32_t align = info.format.BlockAlign();
  const uint64_t bytes = count * align;
  constexpr uint64_t kHeaderBytes = wavefile::kHeaderBytes;

  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  // The kept frames move to the front in place: the write position never passes the read position.
  std::vector<char> chunk(1 << 16);
  const uint64_t from = info.dataOffset + first * align;
  for (uint64_t done = 0; done < bytes && f;) {
    const auto n = static_cast<std::streamsize>(std::min<uint64_t>(chunk.size(), bytes - done));
    f.seekg(static_cast<std::streamoff>(from + done));
    f.read(chunk.data(), n);
    f.seekp(static_cast<std::streamoff>(kHeaderBytes + done));
    f.write(chunk.data(), n);
    done += static_cast<uint64_t>(n);
  }
  const uint64_t pad = bytes & 1;  // chunks are padded to even sizes
  if (pad) {
    f.seekp(static_cast<std::streamoff>(kHeaderBytes + bytes));
    f.put(0);
  }
  // The kept data is below 4 GiB: it came from a data chunk whose size has 32 bits.
  const wavefile::PcmHeaderBytes h =
      wavefile::PcmHeader(info.format, static_cast<uint32_t>(bytes), static_cast<uint32_t>(pad));
  f.seekp(0);
  f.write(reinterpret_cast<const char*>(h.data()), h.size());
  f.close();
  if (!f) {
    error = "cannot rewrite the WAVE file";
    return false;
  }
  std::error_code ec;
  std::filesystem::resize_file(path, kHeaderBytes + bytes + pad, ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  return true;
}
