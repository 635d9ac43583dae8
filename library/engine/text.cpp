/*
 * Turns fixed-width text from module files into terminated heap strings. DupName works on bytes
 * already in hand, while ReadSongMessage pulls lines through the thread's image reader, joins them
 * and replaces the module's message. Both allocate with MemAlloc, so MemFree is the matching
 * release.
 */
#include "engine/text.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/error.h"
#include "engine/image.h"
#include "engine/memory.h"
#include "model/moddata.h"
#include "qx.h"

char* DupName(const void* field, uint32_t width) {
  // Signed bytes make 0x80..0xFF negative, so the tests against 32 catch them together with
  // control codes.
  const auto* bytes = static_cast<const signed char*>(field);
  uint32_t length = width;
  while (length > 0 && bytes[length - 1] <= 32) --length;
  if (length == 0) return nullptr;
  auto* name = static_cast<char*>(MemAlloc(length + 1));
  if (name == nullptr) return nullptr;
  for (uint32_t i = 0; i < length; ++i) name[i] = bytes[i] < 32 ? ' ' : static_cast<char>(bytes[i]);
  name[length] = 0;
  return name;
}

namespace {
// Longest message kept; longer ones are cut at a line end (the work area of the original reader).
constexpr size_t kMaxMessageBytes = 32767;

uint32_t LineWidth(int kind) {
  switch (kind) {
    case 2:
      return 40;
    case 5:
      return 32;
    case 10:
      return 132;
    case 11:
      return 36;
    default:
      return 0;
  }
}
}  // namespace

bool ReadSongMessage(MODDATA& module, uint32_t count, int kind) {
  uint32_t width = LineWidth(kind);
  // Kind 5 with count 3 spans 96 bytes; an unknown kind has width 0, and its zero total keeps the
  // loop from running.
  uint64_t total = (width == 0) ? 0 : (kind == 5) ? uint64_t{count} * 32 : count;
  int64_t start = ImageTell();
  // Only what is left of the image can hold message text; the cursor still moves past all of it.
  uint64_t bytes = std::min<uint64_t>(total, ImageRemaining());
  std::string text;
  char line[132];
  for (uint64_t done = 0; done < bytes; done += width) {
    auto n = static_cast<uint32_t>(std::min<uint64_t>(width, bytes - done));
    ReadBytes(line, n);
    // Trimming stops at index 0, so a blank line keeps its first byte.
    uint32_t last = n - 1;
    while (last > 0 && (line[last] == 0 || line[last] == ' ')) --last;
    if (text.size() + last + 2 > kMaxMessageBytes) break;
    text.append(line, last + 1);
    text.push_back('\n');
  }
  ImageSeek(start + static_cast<int64_t>(total), 0);
  auto* message = static_cast<char*>(MemAlloc(text.size() + 1));
  if (message == nullptr) {
    SetMyLastError(QX_ERR_NO_MEMORY);
    return false;
  }
  std::memcpy(message, text.c_str(), text.size() + 1);
  // Freed only now, so a failed allocation leaves the old message in place.
  MemFree(module.message);
  module.message = message;
  SetMyLastError(QX_OK);
  return true;
}

bool BytesEqual(const void* a, const void* b, uint32_t count) {
  return std::memcmp(a, b, count) == 0;
}
