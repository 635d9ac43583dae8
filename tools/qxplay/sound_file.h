// Rendered songs in the file formats the output name asks for: WAVE, FLAC or Ogg Vorbis.
#pragma once

#include <string>

enum class SoundFormat { kWav, kFlac, kVorbis, kUnknown };

// The format an output file name asks for by its extension (case-insensitive): .wav, .flac, .ogg
// or .oga; kUnknown for any other.
SoundFormat FormatForName(const std::string& path);

// The tags a converted file carries.
struct SoundTags {
  std::string title;    // the module's title
  std::string tracker;  // the tracker that made it
};

// Encodes the PCM WAVE file `wavPath` as `outPath` in `format` (kFlac or kVorbis) with the tags.
// Returns false with a reason in `error`; a half-written output file is removed.
bool EncodeSoundFile(const std::string& wavPath, const std::string& outPath, SoundFormat format,
                     const SoundTags& tags, std::string& error);
