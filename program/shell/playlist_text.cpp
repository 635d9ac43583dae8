/*
 * Splits a playlist text into entries and joins entries into a text again. Counting, picking one
 * entry and listing them all go through the same walk, so their numbering agrees; each passes a
 * callback whose return value decides whether the walk goes on. Nothing is kept between calls.
 */
#include "playlist_text.h"

namespace {

// Calls take(entry) for each step of the walk; stops early when take returns false.
template <typename Take>
void WalkEntries(std::string_view text, Take take) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = at;
    while (end < text.size() && !IsPlaylistSeparator(static_cast<unsigned char>(text[end]))) ++end;
    if (!take(text.substr(at, end - at))) return;
    while (end < text.size() && IsPlaylistSeparator(static_cast<unsigned char>(text[end]))) ++end;
    at = end;
  }
}

}  // namespace

bool FitsPlaylistEntry(std::string_view path) {
  if (path.empty()) return false;
  for (char c : path)
    if (c == '\0' || IsPlaylistSeparator(static_cast<unsigned char>(c))) return false;
  return true;
}

int PlaylistCount(std::string_view text) {
  int count = 0;
  WalkEntries(text, [&count](std::string_view) { return ++count, true; });
  return count;
}

bool PlaylistEntry(std::string_view text, int n, std::string& out) {
  out.clear();
  if (n < 0) return true;
  int step = 0;
  bool found = false;
  WalkEntries(text, [&](std::string_view entry) {
    // For n = 1 the first step goes on because 0 < 1, and the second stores its entry.
    if (step++ < n) return true;
    out.assign(entry);
    found = true;
    return false;
  });
  return !found;
}

std::vector<std::string> PlaylistEntries(std::string_view text) {
  std::vector<std::string> entries;
  WalkEntries(text, [&entries](std::string_view entry) {
    entries.emplace_back(entry);
    return true;
  });
  return entries;
}

std::optional<std::string> PlaylistTextOf(std::span<const std::string> entries) {
  std::string text;
  for (const std::string& entry : entries) {
    // The difference cannot wrap, because the text never grows past the limit. In an empty text a
    // 32764-byte entry just fits with its line break; 32765 bytes give nullopt.
    if (entry.size() + 2 > kPlaylistTextLimit - text.size()) return std::nullopt;
    text += entry;
    text += kPlaylistLineBreak;
  }
  return text;
}
