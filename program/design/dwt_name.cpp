/*
 * Turns text into the fixed-size UTF-16 name that archive entries are compared by, and stored
 * units back into UTF-8. FormDwtName cuts off the folders, lowers the letters and encodes the code
 * points NextCodePoint hands it; DwtNameMatches relies on the zeros it leaves behind the name.
 */
#include "design/dwt_name.h"

#include <cstring>
#include <vector>

namespace {

// Decodes one UTF-8 sequence at text; a byte that does not start a valid sequence is taken alone.
char32_t NextCodePoint(const unsigned char*& text) {
  unsigned char lead = *text++;
  if (lead < 0x80) return lead;
  int extra = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
  char32_t value = extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
  for (int i = 0; i < extra; ++i) {
    // The closing NUL fails this test too, so a sequence cut short by the end of the text is not
    // read past it.
    if ((text[i] & 0xC0) != 0x80) return lead;
    value = (value << 6) | (text[i] & 0x3F);
  }
  // Refuses overlong forms: C0 80 would decode to 0 and put a zero unit inside the name.
  constexpr char32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
  if (extra == 0 || value < kSmallest[extra] || value > 0x10FFFF ||
      (value >= 0xD800 && value <= 0xDFFF))
    return lead;
  text += extra;
  return value;
}

}  // namespace

bool FormDwtName(const char* text, DwtName& name) {
  name = DwtName{};
  if (text == nullptr) text = "";
  // A name given as an existing file's path is the file's own name; on this system that is the
  // text itself, whose case is kept until the lowering below.
  const char* start = text;
  for (const char* p = text; *p != 0; ++p)
    if (*p == '/' || *p == '\\') start = p + 1;

  std::vector<char> lowered(start, start + std::strlen(start) + 1);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');

  const auto* p = reinterpret_cast<const unsigned char*>(lowered.data());
  while (*p != 0) {
    char32_t cp = NextCodePoint(p);
    uint32_t needed = cp > 0xFFFF ? 2 : 1;
    if (name.length + needed > kDwtNameUnits) {
      name = DwtName{};
      return false;
    }
    if (needed == 2) {
      // U+1F600 leaves 0xF600, which gives the pair 0xD83D, 0xDE00.
      cp -= 0x10000;
      name.units[name.length++] = static_cast<uint16_t>(0xD800 + (cp >> 10));
      name.units[name.length++] = static_cast<uint16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      name.units[name.length++] = static_cast<uint16_t>(cp);
    }
  }
  return true;
}

bool DwtNameMatches(const DwtName& lookedUp, const DWTENTRY& entry) {
  // A three-unit name compares four units, so its closing zero keeps it from matching a longer
  // name with the same beginning. A full name has no zero behind it and compares 20.
  uint32_t k = lookedUp.length + 1 < kDwtNameUnits ? lookedUp.length + 1 : kDwtNameUnits;
  return std::memcmp(lookedUp.units, entry.name, k * sizeof(uint16_t)) == 0;
}

std::string DwtNameToUtf8(const uint16_t* units, uint32_t count) {
  std::string out;
  for (uint32_t i = 0; i < count && units[i] != 0; ++i) {
    char32_t cp = units[i];
    // A surrogate without its partner is not joined and comes out as three bytes of its own.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}
