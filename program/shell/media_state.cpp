// The shell as the desktop's media controls see it.
#include <algorithm>

#include "design/design_records.h"
#include "shell_impl.h"

// Fills a snapshot from the settings first, so that volume, file and repeat modes are reported
// even before playback exists. Title and length need a loaded player, and the position needs a
// running one.
ShellMediaState Shell::MediaState() const {
  ShellMediaState state;
  const Settings& s = impl_->store.values;
  state.volume = s.volume;
  state.file = s.musicPath;
  state.playlist = s.playlistIndex >= 0 && impl_->PlaylistCount() > 0;
  state.repeatModule = s.repeatMod != 0;
  state.repeatPlaylist = s.repeatPlaylist != 0;
  const PlaybackControl* playback = impl_->playback.get();
  if (playback == nullptr) return state;
  state.playing = playback->Playing();
  state.paused = state.playing && playback->Paused();
  if (playback->PlayerExists()) {
    if (playback->Info().title != nullptr) state.title = playback->Info().title;
    state.lengthMs = playback->TotalTime();
  }
  if (state.playing) {
    // The monitor's clock counts down when the window shows the remaining time.
    const uint32_t shown = static_cast<uint32_t>(playback->Minutes() * 60 + playback->Seconds());
    const uint32_t shownMs = shown * 1000;
    // With the remaining time shown, 1:30 on the clock of a 200000 ms module gives 200000 - 90000
    // = 110000. The minimum keeps the unsigned subtraction from wrapping when the clock exceeds
    // the length.
    state.positionMs =
        s.timeType == 1 ? state.lengthMs - std::min(shownMs, state.lengthMs) : shownMs;
  }
  return state;
}

void Shell::SetVolume(uint16_t volume) {
  if (!impl_->running || impl_->playback == nullptr) return;
  impl_->playback->ChangeVolume(volume);
  impl_->design.MarkRedrawCommand(PC_SETVOL, true);
}
