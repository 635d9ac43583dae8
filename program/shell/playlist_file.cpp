/*
 * Turns playlist files into playlist text and writes that text back. Reading takes the file in one
 * bounded read; an M3U list then goes through a line-by-line conversion that yields absolute
 * paths, while any other file's bytes become the text unchanged. Both results must stay within the
 * playlist text limit. Writing goes through a temporary file that is renamed over the target at
 * the end.
 */
#include "playlist_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "command_line.h"
#include "playlist_text.h"

namespace {

namespace fs = std::filesystem;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "file:///music/a%20b.mod" or "file://localhost/music/..." to the path; nullopt for other hosts
// and broken escapes.
std::optional<std::string> FileUrlPath(std::string_view url) {
  url.remove_prefix(7);  // "file://"
  // Nine characters go, not ten: the slash after the host stays as the start of the absolute path.
  if (url.starts_with("localhost/")) url.remove_prefix(9);
  if (!url.starts_with("/")) return std::nullopt;
  std::string path;
  for (size_t i = 0; i < url.size(); ++i) {
    if (url[i] != '%') {
      path += url[i];
      continue;
    }
    // Both digits must lie inside the text, so "%2" at the end is refused. For "%20" high is 2 and
    // low is 0, giving 32, a space.
    int high = i + 2 < url.size() ? HexDigit(url[i + 1]) : -1;
    int low = high >= 0 ? HexDigit(url[i + 2]) : -1;
    if (low < 0) return std::nullopt;
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return path;
}

bool HasUrlScheme(std::string_view line) {
  size_t colon = line.find("://");
  if (colon == std::string_view::npos || colon == 0) return false;
  // The cast matters because isalnum is undefined for negative char values, which bytes of UTF-8
  // names can be.
  for (char c : line.substr(0, colon))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return false;
  return true;
}

}  // namespace

bool IsM3uPath(std::string_view path) {
  return EndsWithNoCase(path, ".m3u") || EndsWithNoCase(path, ".m3u8");
}

bool IsPlaylistPath(std::string_view path) {
  return EndsWithNoCase(path, kPlaylistExtension) || IsM3uPath(path);
}

std::string M3uToPlaylistText(std::string_view m3u, const std::string& listFolder) {
  if (m3u.starts_with("\xEF\xBB\xBF")) m3u.remove_prefix(3);  // the UTF-8 mark of .m3u8 files
  std::string text;
  while (!m3u.empty()) {
    size_t end = m3u.find('\n');
    std::string_view line = Trimmed(m3u.substr(0, end));
    // The line is cut off before any of the skips below, so every pass shortens the text and the
    // loop ends even when the last line has no line break.
    m3u.remove_prefix(end == std::string_view::npos ? m3u.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    std::string path;
    if (line.starts_with("file://")) {
      std::optional<std::string> local = FileUrlPath(line);
      if (!local) continue;
      path = *local;
    } else if (HasUrlScheme(line)) {
      continue;  // a stream: not a module file
    } else {
      path = std::string(line);
    }
    if (!path.starts_with("/")) path = (fs::path(listFolder) / path).lexically_normal().string();
    // Checked after decoding and joining, since either step can change the path's length and
    // characters.
    if (!FitsPlaylistEntry(path)) continue;
    text += path;
    text += kPlaylistLineBreak;
  }
  return text;
}

PlaylistRead ReadPlaylistFile(const std::string& path) {
  PlaylistRead result;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    result.error = PlaylistReadError::kCannotOpen;
    return result;
  }
  // An M3U list gets longer on its way to playlist text (folders joined to relative paths): its
  // file is read up to a bound of its own, and the text it gives is checked afterwards.
  const bool m3u = IsM3uPath(path);
  const size_t bound = m3u ? 16 * kPlaylistBufferBytes : kPlaylistTextLimit;
  // One byte more than the bound is asked for, so a file of exactly bound bytes passes and a
  // longer one shows itself without being read to its end.
  std::string bytes(bound + 1, '\0');
  size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    result.error = PlaylistReadError::kCannotOpen;
    return result;
  }
  bytes.resize(got);
  if (got > bound) {
    result.error = PlaylistReadError::kTooLong;
    return result;
  }
  if (m3u) {
    std::error_code ec;
    // The list's own path may be relative, so it is made absolute first; otherwise the joined
    // entries would be relative too.
    fs::path folder = fs::absolute(fs::path(path), ec).parent_path();
    bytes = M3uToPlaylistText(bytes, folder.string());
    if (bytes.size() > kPlaylistTextLimit) {
      result.error = PlaylistReadError::kTooLong;
      return result;
    }
  }
  result.text = std::move(bytes);
  return result;
}

std::string PlaylistSaveName(const std::string& chosen) {
  size_t slash = chosen.rfind('/');
  // Only the part after the last slash is searched, so "/my.lists/set" still gets the extension
  // despite the dot in its folder.
  std::string_view name =
      std::string_view(chosen).substr(slash == std::string::npos ? 0 : slash + 1);
  return name.find('.') == std::string_view::npos ? chosen + kPlaylistExtension : chosen;
}

PlaylistWriteError WritePlaylistFile(const std::string& path, std::string_view text) {
  if (text.size() > kPlaylistTextLimit) return PlaylistWriteError::kTooLong;
  // Being beside the target keeps the rename within one directory, and the process id keeps two
  // running players from sharing a temporary file.
  std::string temporary = path + ".saving-" + std::to_string(getpid());
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return PlaylistWriteError::kCannotWrite;
  bool written = true;
  for (size_t at = 0; at < text.size();) {
    // write may take only part of the text, so the loop goes on from the bytes already taken; an
    // interrupted call is simply repeated.
    ssize_t n = ::write(fd, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      written = false;
      break;
    }
    at += static_cast<size_t>(n);
  }
  // Some write errors are reported only at close, so its result counts before the old file is
  // replaced.
  if (::close(fd) != 0) written = false;
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return PlaylistWriteError::kCannotWrite;
  }
  return PlaylistWriteError::kNone;
}
