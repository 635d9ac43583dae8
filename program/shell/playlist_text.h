// The playlist text: module paths, one entry after another, each ended by a line break.
//
// A separator is a byte from 1 to 20 (CR, LF, tab and the other control codes; blanks and bytes
// from 0x80 up are not). Reading walks the text from its first byte: an entry is the run of other
// bytes at the current point (possibly empty), then the run of separators after it is skipped,
// until the text ends. Entry n is the one of step n + 1 and the count is the number of steps, so a
// trailing line break adds no entry and separators at the very start give an empty entry 0.
//
// The player holds the current playlist in one buffer of kPlaylistBufferBytes, two of them for the
// terminating zeros: a text longer than kPlaylistTextLimit is refused whole, never cut.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kPlaylistBufferBytes = 32768;
inline constexpr size_t kPlaylistTextLimit = kPlaylistBufferBytes - 2;
inline constexpr const char* kPlaylistLineBreak = "\r\n";
inline constexpr const char* kPlaylistTooLong =
    "The playlist is too long: its text may hold at most 32766 bytes.\nNothing was changed.";

constexpr bool IsPlaylistSeparator(unsigned char c) {
  return c >= 1 && c <= 20;
}
// Whether a path can stand in a playlist as one entry: not empty and without separators.
bool FitsPlaylistEntry(std::string_view path);

// The number of entries.
int PlaylistCount(std::string_view text);
// Entry n into out (empty when there are fewer); true when the text ended before entry n.
bool PlaylistEntry(std::string_view text, int n, std::string& out);
// Every entry in order (the editor's list filled from a text).
std::vector<std::string> PlaylistEntries(std::string_view text);
// The entries as a text, each followed by CR LF; nullopt when it would not fit the buffer.
std::optional<std::string> PlaylistTextOf(std::span<const std::string> entries);
