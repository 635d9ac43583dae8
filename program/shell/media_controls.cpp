/*
 * Maps media control requests to player commands, and the player's state and volume back to the
 * names and range those controls use. The functions keep no state: the result depends on the
 * arguments alone.
 */
#include "media_controls.h"

#include <cmath>

#include "design/design_records.h"

int MediaCommand(MediaAction action, const ShellMediaState& state) {
  switch (action) {
    case MediaAction::kPlay:
      if (!state.playing) return PC_PLAY;
      // PC_PAUSE toggles, so it also resumes a paused module.
      return state.paused ? PC_PAUSE : PC_NULL;
    case MediaAction::kPause:
      return state.playing && !state.paused ? PC_PAUSE : PC_NULL;
    case MediaAction::kPlayPause:
      return state.playing ? PC_PAUSE : PC_PLAY;
    case MediaAction::kStop:
      return state.playing ? PC_STOP : PC_NULL;
    case MediaAction::kNext:
      return state.playlist ? PC_EVERNEXT : PC_FORWARD;
    case MediaAction::kPrevious:
      return state.playlist ? PC_EVERPREV : PC_REWIND;
    case MediaAction::kRaise:
      return PC_RESTORE;
    case MediaAction::kQuit:
      return PC_EXIT;
  }
  return PC_NULL;
}

const char* PlaybackStatusName(const ShellMediaState& state) {
  if (!state.playing) return "Stopped";
  return state.paused ? "Paused" : "Playing";
}

const char* LoopStatusName(const ShellMediaState& state) {
  if (state.repeatModule) return "Track";
  return state.repeatPlaylist ? "Playlist" : "None";
}

std::vector<int> LoopStatusCommands(const std::string& name) {
  if (name == "None") return {PC_REPEATMOFF, PC_REPEATPOFF};
  if (name == "Track") return {PC_REPEATMON};
  // Module repeat has to go off as well, or LoopStatusName would still answer "Track".
  if (name == "Playlist") return {PC_REPEATMOFF, PC_REPEATPON};
  return {};
}

double MediaVolume(uint16_t volume) {
  return volume / 65535.0;
}

uint16_t PlayerVolume(double mediaVolume) {
  // The negated test also catches a value that is not a number, as comparisons with it are false.
  if (!(mediaVolume > 0)) return 0;
  if (mediaVolume >= 1) return 0xFFFF;
  // Rounds to the nearest level: 0.5 gives 32767.5 and so 32768.
  return static_cast<uint16_t>(std::lround(mediaVolume * 65535.0));
}
