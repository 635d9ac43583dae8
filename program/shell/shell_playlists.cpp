// The shell's side of the playlists: the current playlist for the editor, and dropped files.
#include "shell.h"
#include "shell_impl.h"

PlaylistSession& Shell::Playlists() {
  return impl_->playlists;
}

void Shell::OnDropFiles(const std::vector<std::string>& paths) {
  if (!impl_->running || impl_->playback == nullptr) return;
  impl_->playlists.Drop(paths);
}
