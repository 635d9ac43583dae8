// The current playlist as the player holds it: its text, entry count and play order (shuffled or
// not), the last playlist file chosen, and what changes it: a playlist file loaded for play, files
// dropped on the window, the playlist editor's buttons. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "settings_store.h"
#include "shell_platform.h"

inline constexpr const char* kLoadPlaylistFailed = "Error while loading Playlist";
inline constexpr const char* kSavePlaylistFailed = "Error while saving Playlist";

// The filter of the playlist file dialog: the player's own lists and the M3U lists.
FileFilter PlaylistFileFilter();

// A play order of count entries with entry `first` (when it is one of them) at position 0.
std::vector<int> ShuffledOrder(int count, int first, std::mt19937& random);

// Play's load while a playlist plays: load() is tried on the current entry and, while it fails,
// on the next one (by the repeat playlist setting), each failure going to the debug trace. Ends
// when an entry loads, the list runs out or every entry has failed. report: the last error is
// for the user, because the list had nothing to play at all or the failure is not the entry's
// (the device in use).
struct PlaylistLoad {
  int error = 0;
  bool report = true;
};
PlaylistLoad LoadSkippingFailedEntries(Settings& settings, const std::function<int()>& count,
                                       const std::function<int()>& load);

class PlaylistSession {
 public:
  // reload: PC_RELOAD (stop, unload, play). programPath: the caption of the editor's messages.
  PlaylistSession(Settings& settings, ShellPlatform& platform, const std::string& programPath,
                  std::function<void()> reload);

  // ---- the current playlist ----
  // Loads a playlist file as the current playlist. On failure the text is empty; a list too long
  // for the buffer is also reported to the user.
  bool Load(const std::string& path);
  // Whether the last Load failed with that message.
  bool Refused() const { return refused_; }
  int Count() const { return count_; }
  const std::string& Text() const { return text_; }
  // The entry at a position of the play order: empty beyond the last entry (which then fails to
  // load as a missing file), and for an entry too long to be a module file name.
  std::string Entry(int position) const;

  // ---- shuffle: the play order, not the list ----
  bool Shuffled() const { return shuffled_; }
  // Turning it on keeps the entry playing now as the first of the new order, turning it off
  // keeps it as the current entry.
  void SetShuffle(bool on);

  // ---- the playlist file dialog (PC_OPENPL, the editor's Load and Add) ----
  std::optional<std::string> ChooseFile(bool append);
  const std::string& LastPlaylistPath() const { return lastPath_; }

  // ---- dropped files ----
  // One file plays as a single module without becoming the stored current file; several build
  // the current playlist and play it from its first entry. Shortcuts are ignored.
  void Drop(const std::vector<std::string>& paths);

  // ---- the playlist editor ----
  std::vector<std::string> EditorEntries() const;  // the current playlist as a list
  WindowPos EditorPosition() const { return settings_.plePos; }
  std::string ModuleFolder() const;    // where "Add modules" starts
  std::string PlaylistFolder() const;  // where "Save Playlist" starts: the last list's folder
  const std::string& MessageCaption() const { return programPath_; }
  // A playlist file's entries for Load and Add; nullopt after the message of a failure.
  std::optional<std::vector<std::string>> ReadForEditor(const std::string& path);
  // Saves the list under the chosen name (".qxp" added when it has no dot); it also becomes the
  // current playlist text. False after the message of a failure; a list too long for the buffer
  // changes nothing, neither the file nor the current text.
  bool Save(const std::string& chosen, std::span<const std::string> entries);
  // Double click: the entry plays as a single module.
  void PlayOne(const std::string& entry);
  // Play and Exit: stores the editor's position, makes the list the current playlist and plays
  // it from the first selected entry (-1: none, entry 0). False when the list does not fit.
  bool PlayAndExit(std::span<const std::string> entries, int firstSelected, WindowPos position);

 private:
  void Message(const std::string& caption, const std::string& text);
  // A new text and count; with shuffle on, a new order that starts with entry `first`.
  void Replace(std::string text, int first);
  int OrderEntry(int position) const;

  Settings& settings_;
  ShellPlatform& platform_;
  const std::string& programPath_;
  std::function<void()> reload_;

  std::string text_;
  int count_ = 0;
  std::string lastPath_;
  bool shuffled_ = false;
  bool refused_ = false;
  std::vector<int> order_;  // while shuffled: position -> entry
  std::mt19937 random_;
};
