/*
 * Writes JSON literals in one pass over the bytes. JsonString copies plain ASCII, gives quotes,
 * backslashes and control characters their escapes, and asks Utf8Length whether a higher byte
 * starts a sequence to copy whole or must be escaped alone.
 */
#include "json.h"

#include <cstdio>

namespace {

// Length of the valid UTF-8 sequence at text[i], or 0.
size_t Utf8Length(std::string_view text, size_t i) {
  // Unsigned, because char may be signed and the comparisons below need 128 to 255.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 0;
  if (n == 0 || i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  const unsigned char c = byte(i + 1);
  if ((b == 0xE0 && c < 0xA0) || (b == 0xED && c >= 0xA0) || (b == 0xF0 && c < 0x90) ||
      (b == 0xF4 && c >= 0x90))
    return 0;  // overlong forms, surrogates, beyond U+10FFFF
  return n;
}

void Escape(std::string& out, unsigned code) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", code);
  out += buffer;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Each continue goes on to the next byte of the loop, past the tests below.
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    if (c < 0x20 || c == 0x7F) {
      Escape(out, c);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (size_t n = Utf8Length(text, i); n != 0) {
      out.append(text.substr(i, n));
      // The loop's own step adds the last one.
      i += n - 1;
    } else {
      Escape(out, c);
    }
  }
  return out + "\"";
}

// The null is unquoted, so a missing text differs from an empty one, which gives "".
std::string JsonText(const char* text) {
  return text == nullptr ? "null" : JsonString(text);
}
