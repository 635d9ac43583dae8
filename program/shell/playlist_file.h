// Playlist files: ".qxp" lists (the playlist text as it stands, CR LF after each entry) and, where
// a playlist is accepted, the ".m3u" / ".m3u8" lists other players write (one path a line, '#'
// lines are comments, a relative path is taken from the list's folder), read into the same text.
#pragma once

#include <string>
#include <string_view>

inline constexpr const char* kPlaylistExtension = ".qxp";

// The name ends in ".qxp", ".m3u" or ".m3u8", without regard to case.
bool IsPlaylistPath(std::string_view path);
bool IsM3uPath(std::string_view path);

enum class PlaylistReadError { kNone, kCannotOpen, kTooLong };

struct PlaylistRead {
  PlaylistReadError error = PlaylistReadError::kNone;
  std::string text;  // empty after a failure
  bool ok() const { return error == PlaylistReadError::kNone; }
};

// Reads a playlist file into playlist text (an M3U list converted, its entries made absolute).
// A text beyond the playlist buffer is refused whole (kTooLong); the file is read no further.
PlaylistRead ReadPlaylistFile(const std::string& path);

// The text of an M3U list read from listFolder: '#' lines and blank lines skipped, "file://" URLs
// decoded, other URLs and paths that cannot be one entry left out, relative paths joined to
// listFolder. Not limited in length (the caller checks).
std::string M3uToPlaylistText(std::string_view m3u, const std::string& listFolder);

// The name a playlist is saved under: ".qxp" appended when the file name has no dot.
std::string PlaylistSaveName(const std::string& chosen);

enum class PlaylistWriteError { kNone, kTooLong, kCannotWrite };
// Writes the text without a terminating zero. The file is replaced only once the whole text is
// written (through a temporary file beside it), so a failure leaves the old file as it was.
PlaylistWriteError WritePlaylistFile(const std::string& path, std::string_view text);
