/*
 * Picks an output format from a file name and converts a WAVE file to FLAC or Ogg Vorbis through
 * libsndfile. EncodeSoundFile takes the rate and channels from the input, sets the tags, then
 * copies blocks of frames until the input ends. SndFile owns each handle, so early returns need no
 * cleanup of their own.
 */
#include "sound_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace {

std::string LowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "out.d/song" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// Closes a libsndfile handle on every path out.
struct SndFile {
  SNDFILE* file = nullptr;
  ~SndFile() {
    if (file != nullptr) sf_close(file);
  }
};

}  // namespace

SoundFormat FormatForName(const std::string& path) {
  const std::string ext = LowerExtension(path);
  if (ext == "wav") return SoundFormat::kWav;
  if (ext == "flac") return SoundFormat::kFlac;
  if (ext == "ogg" || ext == "oga") return SoundFormat::kVorbis;
  return SoundFormat::kUnknown;
}

bool EncodeSoundFile(const std::string& wavPath, const std::string& outPath, SoundFormat format,
                     const SoundTags& tags, std::string& error) {
  SF_INFO inInfo{};
  SndFile in;
  in.file = sf_open(wavPath.c_str(), SFM_READ, &inInfo);
  if (in.file == nullptr) {
    error = sf_strerror(nullptr);
    return false;
  }
  const bool eightBit = (inInfo.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_U8;
  SF_INFO outInfo{};
  outInfo.samplerate = inInfo.samplerate;
  outInfo.channels = inInfo.channels;
  if (format == SoundFormat::kFlac) {
    // 8-bit WAVE samples are unsigned while FLAC stores signed ones, so the sample width is kept
    // but the type changes.
    outInfo.format = SF_FORMAT_FLAC | (eightBit ? SF_FORMAT_PCM_S8 : SF_FORMAT_PCM_16);
  } else if (format == SoundFormat::kVorbis) {
    outInfo.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  } else {
    error = "not a compressed format";
    return false;
  }
  bool written = false;
  {
    // This scope closes the output before the removal below; sf_close also completes the file.
    SndFile out;
    out.file = sf_open(outPath.c_str(), SFM_WRITE, &outInfo);
    if (out.file == nullptr) {
      error = sf_strerror(nullptr);
      return false;
    }
    // Tags go before the first frame: the encoders write their headers then.
    if (!tags.title.empty()) sf_set_string(out.file, SF_STR_TITLE, tags.title.c_str());
    if (!tags.tracker.empty()) sf_set_string(out.file, SF_STR_SOFTWARE, tags.tracker.c_str());
    constexpr sf_count_t kFrames = 4096;
    // The read and write calls count frames, the buffer counts samples: stereo needs 4096 * 2 =
    // 8192.
    std::vector<short> buffer(static_cast<size_t>(kFrames * inInfo.channels));
    written = true;
    for (;;) {
      const sf_count_t got = sf_readf_short(in.file, buffer.data(), kFrames);
      // Zero means the end of the input or a read error; the sf_error test after the loop tells
      // them apart.
      if (got <= 0) break;
      if (sf_writef_short(out.file, buffer.data(), got) != got) {
        error = sf_strerror(out.file);
        written = false;
        break;
      }
    }
    // Checked only after successful writes, so that a write error keeps its own message.
    if (written && sf_error(in.file) != SF_ERR_NO_ERROR) {
      error = sf_strerror(in.file);
      written = false;
    }
  }
  if (!written) std::remove(outPath.c_str());
  return written;
}
