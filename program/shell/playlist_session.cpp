/*
 * Holds the current playlist as text plus an entry count and, while shuffled, a table from play
 * position to entry. The playlist index in the settings is a position in that play order, with -1
 * standing for a single module. Loading, dropping files and the editor's play command put a new
 * text in through Replace, which keeps count and order in step; those that start playback set the
 * index before calling reload_. Entry then resolves a position to a path.
 */
#include "playlist_session.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <numeric>

#include "command_line.h"
#include "debug_print.h"
#include "error_messages.h"
#include "playback_rules.h"
#include "playlist_file.h"
#include "playlist_text.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPlayErrorCaption = "Zelko Player Error";

// The folder of path when it exists, else the user's home folder.
std::string ExistingFolderOf(const std::string& path) {
  // The error code overload makes a failed lookup count as no folder instead of throwing. A bare
  // file name has no parent folder and so also falls back to the home folder.
  std::error_code ec;
  if (!path.empty()) {
    fs::path folder = fs::path(path).parent_path();
    if (!folder.empty() && fs::is_directory(folder, ec)) return folder.string();
  }
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "/";
}

// Shortcuts dropped from a file manager: Windows links and desktop entries.
bool IsShortcut(const std::string& path) {
  return EndsWithNoCase(path, ".lnk") || EndsWithNoCase(path, ".desktop");
}

// The first line of an error's text, for the one-line trace.
std::string FirstLine(std::string_view text) {
  return std::string(text.substr(0, text.find('\n')));
}

}  // namespace

FileFilter PlaylistFileFilter() {
  return {"Playlists (*.qxp, *.m3u, *.m3u8)", "*.qxp;*.m3u;*.m3u8"};
}

// Shuffles all entries, then swaps the wanted one to the front: with 2 0 3 1 and first 3 the
// result is 3 0 2 1. A first outside the list, such as -1, leaves the shuffle as it is.
std::vector<int> ShuffledOrder(int count, int first, std::mt19937& random) {
  std::vector<int> order(count > 0 ? count : 0);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), random);
  if (first >= 0 && first < count)
    std::iter_swap(order.begin(), std::find(order.begin(), order.end(), first));
  return order;
}

// With three entries, index 1 and repeat off, failures at 1 and 2 run off the end: the index
// becomes -1 and nothing is reported. With repeat on, 1, 2 and 0 are tried, then the third failure
// ends the loop with its error reported. A single module (index below 0) never enters the loop, so
// its own error is returned for reporting.
PlaylistLoad LoadSkippingFailedEntries(Settings& settings, const std::function<int()>& count,
                                       const std::function<int()>& load) {
  PlaylistLoad result{load(), true};
  int failed = 0;
  while (result.error != QX_OK && settings.playlistIndex >= 0 && count() > 0) {
    // These two errors would meet the next entry just the same, so the index stays where it is.
    if (result.error == QX_ERR_DEVICE_IN_USE || result.error == QX_ERR_STILL_LOADED) break;
    DebugPrint("Playlist entry %d skipped: %s: %s", settings.playlistIndex, settings.musicPath,
               FirstLine(ErrorMessage(result.error)).c_str());
    // Without this count a repeating list in which every entry fails would go round forever.
    if (++failed >= count()) break;  // nothing in the list loads
    settings.playlistIndex =
        NextPlaylistIndex(settings.playlistIndex, count(), settings.repeatPlaylist != 0);
    if (settings.playlistIndex < 0) {
      result.report = false;  // the rest of the list was not there: it has ended
      break;
    }
    result.error = load();
  }
  return result;
}

// settings, platform and programPath are kept as references, so they must outlive the session; a
// temporary string must not be passed as programPath.
PlaylistSession::PlaylistSession(Settings& settings, ShellPlatform& platform,
                                 const std::string& programPath, std::function<void()> reload)
    : settings_(settings),
      platform_(platform),
      programPath_(programPath),
      reload_(std::move(reload)),
      random_(std::random_device{}()) {}

void PlaylistSession::Message(const std::string& caption, const std::string& text) {
  platform_.ShowMessage(
      {caption, text, MessageButtons::kOk, MessageIcon::kNone, MessageModality::kApplication});
}

void PlaylistSession::Replace(std::string text, int first) {
  text_ = std::move(text);
  count_ = PlaylistCount(text_);
  // The count must be renewed first, because the new order is built from it.
  if (shuffled_) order_ = ShuffledOrder(count_, first, random_);
}

bool PlaylistSession::Load(const std::string& path) {
  PlaylistRead read = ReadPlaylistFile(path);
  refused_ = read.error == PlaylistReadError::kTooLong;
  if (refused_) Message(kPlayErrorCaption, kPlaylistTooLong);
  // Done after a failed read too, so the previous list does not remain current. No entry is asked
  // for at the front, hence -1.
  Replace(std::move(read.text), -1);
  return read.ok();
}

// Unshuffled positions pass through unchecked, leaving PlaylistEntry to refuse one beyond the
// list; shuffled ones are checked here because they index order_.
int PlaylistSession::OrderEntry(int position) const {
  if (!shuffled_) return position;
  return position >= 0 && position < static_cast<int>(order_.size()) ? order_[position] : -1;
}

std::string PlaylistSession::Entry(int position) const {
  std::string entry;
  int n = OrderEntry(position);
  if (n < 0 || PlaylistEntry(text_, n, entry)) return {};
  // A longer name would be cut on its way into the module file name, and might name another file.
  if (entry.size() >= kPathBytes) return {};
  return entry;
}

// The index changes meaning with the mode, so it is translated with it. Entry 2 playing when
// shuffle goes on becomes position 0 of an order starting with 2; if position 3 holds entry 4 when
// it goes off, the index becomes 4.
void PlaylistSession::SetShuffle(bool on) {
  if (on == shuffled_) return;
  int& index = settings_.playlistIndex;
  const bool current = index >= 0 && index < count_;
  if (on) {
    shuffled_ = true;
    order_ = ShuffledOrder(count_, current ? index : -1, random_);
    if (current) index = 0;
  } else {
    // Must come before the flag and the table are cleared, since OrderEntry needs both to find the
    // entry.
    if (current) index = OrderEntry(index);
    shuffled_ = false;
    order_.clear();
  }
}

std::optional<std::string> PlaylistSession::ChooseFile(bool append) {
  OpenFileRequest request;
  request.title = append ? "Add Playlist" : "Load Playlist";
  request.filters = {PlaylistFileFilter()};
  request.initialDirectory = ExistingFolderOf(lastPath_);
  std::optional<OpenFileResult> chosen = platform_.OpenFileDialog(request);
  // Returning here on a cancelled dialog keeps the last path, and with it the folder the next
  // dialog starts in.
  if (!chosen || chosen->path.empty()) return std::nullopt;
  lastPath_ = chosen->path;
  return chosen->path;
}

void PlaylistSession::Drop(const std::vector<std::string>& paths) {
  auto playable = [](const std::string& path) {
    return !IsShortcut(path) && FitsPlaylistEntry(path) && path.size() < kPathBytes;
  };
  if (paths.size() == 1) {
    if (!playable(paths[0])) return;
    // A copy is needed because the setting is overwritten for the length of the reload. reload_
    // must have read the path by the time it returns, as the old one is put back right after.
    const std::string remembered = settings_.musicPath;
    SetText(settings_.musicPath, paths[0]);
    settings_.playlistIndex = -1;
    reload_();
    SetText(settings_.musicPath, remembered);
    return;
  }
  std::vector<std::string> taken;
  for (const std::string& path : paths)
    if (playable(path)) taken.push_back(path);
  if (taken.empty()) return;
  std::optional<std::string> text = PlaylistTextOf(taken);
  if (!text) {
    Message(kPlayErrorCaption, kPlaylistTooLong);
    return;
  }
  // With shuffle on, position 0 may hold any of the dropped files, as none is asked for at the
  // front.
  Replace(std::move(*text), -1);
  settings_.playlistIndex = 0;
  reload_();
}

std::vector<std::string> PlaylistSession::EditorEntries() const {
  return PlaylistEntries(text_);
}

std::string PlaylistSession::ModuleFolder() const {
  return ExistingFolderOf(settings_.musicPath);
}

std::string PlaylistSession::PlaylistFolder() const {
  return ExistingFolderOf(lastPath_);
}

// Uses a local result only, so reading a list into the editor leaves the current playlist and its
// order alone.
std::optional<std::vector<std::string>> PlaylistSession::ReadForEditor(const std::string& path) {
  PlaylistRead read = ReadPlaylistFile(path);
  if (!read.ok()) {
    Message(programPath_,
            read.error == PlaylistReadError::kTooLong ? kPlaylistTooLong : kLoadPlaylistFailed);
    return std::nullopt;
  }
  return PlaylistEntries(read.text);
}

bool PlaylistSession::Save(const std::string& chosen, std::span<const std::string> entries) {
  std::optional<std::string> text = PlaylistTextOf(entries);
  if (!text) {
    Message(programPath_, kPlaylistTooLong);
    return false;
  }
  const std::string path = PlaylistSaveName(chosen);
  // The saved list is the current text; the count follows at the next load or play.
  text_ = *text;
  // Text and path are set ahead of the write, so both stay changed even when the write fails.
  lastPath_ = path;
  if (WritePlaylistFile(path, text_) != PlaylistWriteError::kNone) {
    Message(programPath_, kSavePlaylistFailed);
    return false;
  }
  return true;
}

void PlaylistSession::PlayOne(const std::string& entry) {
  if (entry.size() >= kPathBytes) return;  // would be cut into another name
  // Unlike a single dropped file, this path stays in the settings after the reload.
  SetText(settings_.musicPath, entry);
  settings_.playlistIndex = -1;
  reload_();
}

bool PlaylistSession::PlayAndExit(std::span<const std::string> entries, int firstSelected,
                                  WindowPos position) {
  std::optional<std::string> text = PlaylistTextOf(entries);
  if (!text) {
    Message(programPath_, kPlaylistTooLong);
    return false;
  }
  settings_.plePos = position;
  const int first = firstSelected >= 0 ? firstSelected : 0;
  Replace(std::move(*text), first);
  // Replace has put the chosen entry at position 0 of a shuffled order; unshuffled, position and
  // entry are the same. Entry 3 is thus started by index 0 or by index 3.
  settings_.playlistIndex = shuffled_ ? 0 : first;
  reload_();
  return true;
}
