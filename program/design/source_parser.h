// The design source parser: sections, keys, comma-separated parts and symbolic numbers.
//
// A section runs from its "[name]" to the next '[' or the end of the text. A key is the first
// occurrence of its text anywhere in the current section (its header included), followed by '='
// on the same line. Part k of a value lies after k commas, counted across line ends up to the end
// of the section; blanks and control characters around a part are dropped. A numeric part is a
// list of tokens joined by '|', each a symbol or a decimal number, OR-ed together.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

enum ParseCode : int {
  PARSE_OK = 0,
  PARSE_EXPECTING_EQUAL = 1,
  PARSE_EXPECTING_COMMA = 2,
  PARSE_UNEXPECTED_CHAR = 3,
  PARSE_UNEXPECTED_LINE_END = 4,
  PARSE_UNEXPECTED_COMMA = 5,
  PARSE_EMPTY_TEXT = 6,
  PARSE_NO_SECTION = 7,
  PARSE_NO_KEY = 8,
  PARSE_NO_PART = 9,
  PARSE_BAD_NUMBER = 10,
  PARSE_NOT_DEFINED = 11,
  PARSE_DUPLICATE = 12,
  PARSE_WRITE_DENIED = 13,
};

// The text shown for a parser code ("" for unknown codes).
const char* ParseMessage(int code);

inline constexpr size_t kMaxNumericPart = 511;
inline constexpr size_t kMaxToken = 63;

class DesignSourceParser {
 public:
  // The text ends at its first NUL byte, if any.
  void SetText(std::string text);

  int selectSection(std::string_view name);
  int getPart(std::string_view key, std::string& dest, bool emptyAllowed, int part);
  int getValue(std::string_view key, std::string& dest, bool emptyAllowed) {
    return getPart(key, dest, emptyAllowed, 0);
  }
  // An empty part is 0.
  int parseValue(std::string_view key, uint32_t& dest, int part);

  int defineName(std::string_view name, uint32_t value);
  int lookupName(std::string_view name, uint32_t& dest) const;
  // NULL, the design constants and the PC_ commands.
  int defineBuiltins();
  void clearNames() { names_.clear(); }

 private:
  int evaluate(std::string_view expression, uint32_t& dest) const;

  std::string text_;
  size_t sectionBegin_ = 0;
  size_t sectionEnd_ = 0;
  std::unordered_map<std::string, uint32_t> names_;
};
