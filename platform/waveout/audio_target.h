// Where the output goes, as the QX_AUDIO environment variable names it.
#pragma once

#include <string>

namespace waveout {

struct AudioTarget {
  enum Kind { kAlsa, kWav, kNull, kInvalid };
  Kind kind;
  std::string argument;  // ALSA device name or WAV path
};

// value may be null (variable unset): ALSA's "default" device.
AudioTarget ParseAudioTarget(const char* value);
// The target QX_AUDIO names right now.
AudioTarget CurrentAudioTarget();

}  // namespace waveout
