/*
 * Finds values in a design source text and turns symbolic numbers into integers. SetText comes
 * first, then selectSection sets the range that getPart searches; parseValue passes the part it
 * finds to evaluate. Symbols must be defined before a value that uses them is parsed, and they
 * stay defined when a new text is set.
 */
#include "design/source_parser.h"

#include <array>

#include "design/design_symbols.h"

namespace {

// Indexed by ParseCode, so the order must follow the enum: PARSE_NO_KEY, 8, gives "Inexisting
// line".
constexpr std::array<const char*, 14> kMessages = {
    "Sucess",
    "Expecing equal",
    "Expecing comma",
    "Unexpecing char",
    "Unexpecing end of line",
    "Unexpecing comma",
    "Unexpecing free line",
    "Unexisting section",
    "Inexisting line",
    "Unexisting part",
    "Can't read number",
    "Deinition not found",
    "Duplicate definition",
    "Write acces denied",
};

constexpr char kBell = 7;  // ends a line like LF

bool IsBlank(char c) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and would count
  // as blanks.
  return static_cast<unsigned char>(c) <= ' ';
}
bool IsLineEnd(char c) {
  return c == '\n' || c == kBell;
}

}  // namespace

const char* ParseMessage(int code) {
  return code >= 0 && code < static_cast<int>(kMessages.size()) ? kMessages[code] : "";
}

void DesignSourceParser::SetText(std::string text) {
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  text_ = std::move(text);
  // The empty range makes getPart return PARSE_NO_KEY until a section is selected.
  sectionBegin_ = sectionEnd_ = 0;
}

int DesignSourceParser::selectSection(std::string_view name) {
  std::string header(1, '[');
  header.append(name).push_back(']');
  size_t begin = text_.find(header);
  // On failure the section selected before stays in force.
  if (begin == std::string::npos) return PARSE_NO_SECTION;
  size_t end = text_.find('[', begin + 1);
  sectionBegin_ = begin;
  sectionEnd_ = end == std::string::npos ? text_.size() : end;
  return PARSE_OK;
}

int DesignSourceParser::getPart(std::string_view key, std::string& dest, bool emptyAllowed,
                                int part) {
  dest.clear();
  std::string_view section(text_.data() + sectionBegin_, sectionEnd_ - sectionBegin_);
  // An empty key would be found at position 0, so it is treated as missing.
  size_t at = key.empty() ? std::string_view::npos : section.find(key);
  if (at == std::string_view::npos) return PARSE_NO_KEY;

  size_t p = at + key.size();
  while (p < section.size() && section[p] != '=') {
    if (IsLineEnd(section[p])) return PARSE_UNEXPECTED_LINE_END;
    ++p;
  }
  if (p >= section.size()) return PARSE_UNEXPECTED_LINE_END;
  ++p;
  for (int k = 0; k < part; ++k) {
    size_t comma = section.find(',', p);
    if (comma == std::string_view::npos) return PARSE_NO_PART;
    p = comma + 1;
  }
  while (p < section.size() && IsBlank(section[p])) ++p;
  // IsBlank covers line ends as well, so the skip above can carry the start of a part onto a later
  // line.
  size_t end = p;
  while (end < section.size() && section[end] != ',' && !IsLineEnd(section[end])) ++end;
  while (end > p && IsBlank(section[end - 1])) --end;

  dest.assign(section.substr(p, end - p));
  if (dest.empty() && !emptyAllowed) return PARSE_EMPTY_TEXT;
  return PARSE_OK;
}

int DesignSourceParser::parseValue(std::string_view key, uint32_t& dest, int part) {
  std::string text;
  int code = getPart(key, text, true, part);
  if (code != PARSE_OK) return code;
  return evaluate(text, dest);
}

// Writes the result only after the last term, so dest is 0 after a failure. For "1|4|8" the terms
// combine to 13.
int DesignSourceParser::evaluate(std::string_view expression, uint32_t& dest) const {
  dest = 0;
  if (expression.empty()) return PARSE_OK;
  if (expression.size() > kMaxNumericPart) return PARSE_BAD_NUMBER;
  uint32_t result = 0;
  size_t start = 0;
  while (true) {
    size_t bar = expression.find('|', start);
    std::string_view term = expression.substr(
        start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
    size_t first = 0;
    while (first < term.size() && IsBlank(term[first])) ++first;
    size_t last = first;
    while (last < term.size() && !IsBlank(term[last])) ++last;  // words after a blank are ignored
    std::string_view token = term.substr(first, last - first);
    // Empty terms are errors, as in "1|" or "|2"; only a wholly empty expression counts as 0.
    if (token.empty() || token.size() > kMaxToken) return PARSE_BAD_NUMBER;

    uint32_t value = 0;
    // Names are tried before digits, so a symbol made of digits would win over the number.
    if (lookupName(token, value) != PARSE_OK) {
      for (char c : token) {
        if (c < '0' || c > '9') return PARSE_BAD_NUMBER;
        // The 64-bit step catches overflow before it wraps: 4294967295 is accepted, 4294967296 is
        // not.
        uint64_t next = uint64_t{value} * 10 + static_cast<uint32_t>(c - '0');
        if (next > UINT32_MAX) return PARSE_BAD_NUMBER;
        value = static_cast<uint32_t>(next);
      }
    }
    result |= value;
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  dest = result;
  return PARSE_OK;
}

int DesignSourceParser::defineName(std::string_view name, uint32_t value) {
  // A name already present keeps its first value.
  auto [it, added] = names_.try_emplace(std::string(name), value);
  return added ? PARSE_OK : PARSE_DUPLICATE;
}

int DesignSourceParser::lookupName(std::string_view name, uint32_t& dest) const {
  auto it = names_.find(std::string(name));
  if (it == names_.end()) return PARSE_NOT_DEFINED;
  dest = it->second;
  return PARSE_OK;
}

// Stops at the first name already defined, leaving those added before it in place; call clearNames
// before defining the set again.
int DesignSourceParser::defineBuiltins() {
  for (const DesignSymbol& symbol : BuiltinDesignSymbols()) {
    int code = defineName(symbol.name, symbol.value);
    if (code != PARSE_OK) return code;
  }
  return PARSE_OK;
}
