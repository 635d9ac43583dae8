/*
 * Turns the QX_AUDIO setting into an output kind with its device or other text; unset or empty
 * means the default ALSA device.
 */
#include "waveout/audio_target.h"

#include <cstdlib>
#include <string_view>

namespace waveout {

AudioTarget ParseAudioTarget(const char* value) {
  std::string_view v = value != nullptr ? value : "";
  if (v.empty() || v == "alsa") return {AudioTarget::kAlsa, "default"};
  if (v.starts_with("alsa:")) {
    std::string_view device = v.substr(5);
    return {AudioTarget::kAlsa, std::string(device.empty() ? "default" : device)};
  }
  // A bare "wav:" fails the length test and ends as kInvalid, which carries the whole text.
  if (v.starts_with("wav:") && v.size() > 4) return {AudioTarget::kWav, std::string(v.substr(4))};
  if (v == "null") return {AudioTarget::kNull, ""};
  return {AudioTarget::kInvalid, std::string(v)};
}

AudioTarget CurrentAudioTarget() {
  return ParseAudioTarget(std::getenv("QX_AUDIO"));
}

}  // namespace waveout
