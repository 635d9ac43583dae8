// Writing and reading the registry's text export format.
#include "registry/reg_file.h"

#include <cstdio>
#include <string>
#include <vector>

#include "registry/store.h"

namespace registry {
namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kOldHeader = "REGEDIT4";
constexpr size_t kHexLineWidth = 76;  // a hex list continues on the next line beyond this

// Escapes just the quote and the backslash; ReadQuoted reverses this by taking the character after
// a backslash as it is.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

// One zero-terminated line of printable text: written in quotes rather than as hex.
bool IsPlainText(const std::vector<uint8_t>& data) {
  // The final zero is required, and a lone zero is the empty text. An inner zero, tab or line
  // break is below 0x20 and forces hex, while bytes from 0x80 up pass, which keeps UTF-8 readable.
  if (data.empty() || data.back() != 0) return false;
  for (size_t i = 0; i + 1 < data.size(); ++i) {
    if (data[i] < 0x20 || data[i] == 0x7F) return false;
  }
  return true;
}

// Chooses the short form when the data fits it exactly. A REG_SZ that is not plain text, or a
// REG_DWORD that is not four bytes long, falls through to hex(type), which keeps both type and
// bytes.
std::string ValueLine(const Value& value) {
  std::string line = value.name.empty() ? "@=" : Quoted(value.name) + "=";
  if (value.type == REG_SZ && IsPlainText(value.data)) {
    return line + Quoted(std::string_view(reinterpret_cast<const char*>(value.data.data()),
                                          value.data.size() - 1));
  }
  if (value.type == REG_DWORD && value.data.size() == 4) {
    // Lowest byte first: 2a 00 00 00 becomes dword:0000002a. The top byte is cast before its shift
    // because as an int it could reach the sign bit.
    uint32_t number = value.data[0] | value.data[1] << 8 | value.data[2] << 16 |
                      static_cast<uint32_t>(value.data[3]) << 24;
    char digits[16];
    std::snprintf(digits, sizeof digits, "dword:%08x", number);
    return line + digits;
  }
  if (value.type == REG_BINARY) {
    line += "hex:";
  } else {
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "hex(%x):", value.type);
    line += prefix;
  }
  std::string out;
  for (size_t i = 0; i < value.data.size(); ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02x", value.data[i]);
    line += byte;
    if (i + 1 < value.data.size()) {
      line += ',';
      // Breaks only after a comma with another byte to come, so the last line of a list does not
      // end in a backslash. A continuation line has two blanks and three characters a byte: after
      // 25 bytes it is 77 long and breaks.
      if (line.size() > kHexLineWidth) {
        out += line + "\\\n";
        line = "  ";
      }
    }
  }
  return out + line;
}

// Writes the key's own values first, then recurses into each subkey. It appends to *text, so a
// failure leaves the part written until then.
Result ExportKey(HKEY key, const std::string& fullName, bool isRoot, std::string* text) {
  std::vector<Value> values;
  if (Result result = EnumValues(key, &values); result != kOk) return result;
  std::vector<std::string> subKeys;
  if (Result result = EnumKeys(key, &subKeys); result != kOk) return result;
  // A root without values gets no heading of its own; a key below it gets one even when empty.
  if (!isRoot || !values.empty()) {
    *text += "\n[" + fullName + "]\n";
    for (const Value& value : values) *text += ValueLine(value) + "\n";
  }
  for (const std::string& name : subKeys) {
    HKEY child = nullptr;
    if (Result result = OpenKey(key, name, &child); result != kOk) return result;
    // Takes over the child handle, so that it is released on the error return as well as at the
    // end of each turn.
    OwnedKey owned(child);
    if (Result result = ExportKey(child, fullName + "\\" + name, false, text); result != kOk) {
      return result;
    }
  }
  return kOk;
}

// Reading --------------------------------------------------------------------------------------

struct Line {
  std::string text;
  int number;  // of its first physical line, from 1
};

// Physical lines joined where one ends in a backslash; carriage returns and outer blanks dropped.
std::vector<Line> LogicalLines(std::string_view text) {
  std::vector<Line> lines;
  std::string pending;
  int pendingStart = 0;
  int number = 0;
  size_t start = 0;
  // With <=, an empty text or one that ends in a line break still yields a last empty line, which
  // Apply skips.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    ++number;
    start = end + 1;
    while (!raw.empty() && (raw.back() == '\r' || raw.back() == ' ' || raw.back() == '\t')) {
      raw.remove_suffix(1);
    }
    size_t first = raw.find_first_not_of(" \t");
    raw = first == std::string_view::npos ? std::string_view() : raw.substr(first);
    if (pending.empty()) pendingStart = number;
    // Quoted text ends in a quote, so only a hex list ends in a backslash.
    bool continues = !raw.empty() && raw.back() == '\\' && raw.front() != ';';
    if (continues) {
      raw.remove_suffix(1);
      pending += raw;
      continue;
    }
    pending += raw;
    lines.push_back({pending, pendingStart});
    pending.clear();
    if (end == text.size()) break;
  }
  // A text that ends on a continued line leaves the loop with its pieces still pending.
  if (!pending.empty()) lines.push_back({pending, pendingStart});
  return lines;
}

// Reads a quoted text at text[*pos] (the opening quote) up to its closing quote.
bool ReadQuoted(const std::string& text, size_t* pos, std::string* out) {
  // On success *pos moves just past the closing quote; on failure it stays where it was, though
  // *out may already hold some text.
  if (*pos >= text.size() || text[*pos] != '"') return false;
  out->clear();
  for (size_t i = *pos + 1; i < text.size(); ++i) {
    char c = text[i];
    // Whatever follows a backslash is taken literally, so \" does not end the text and \n gives
    // the letter n, not a line break.
    if (c == '\\' && i + 1 < text.size()) {
      *out += text[++i];
    } else if (c == '"') {
      *pos = i + 1;
      return true;
    } else {
      *out += c;
    }
  }
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes one to eight digits, as many as 32 bits hold, so the shift loses none. "2a" gives 2, then
// 2 * 16 + 10 = 42.
bool ParseHexNumber(std::string_view text, uint32_t* number) {
  if (text.empty() || text.size() > 8) return false;
  *number = 0;
  for (char c : text) {
    int digit = HexDigit(c);
    if (digit < 0) return false;
    *number = *number << 4 | static_cast<uint32_t>(digit);
  }
  return true;
}

// "aa,bb, cc" into bytes; an empty list is no bytes.
bool ParseHexBytes(std::string_view text, std::vector<uint8_t>* bytes) {
  bytes->clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t comma = text.find(',', start);
    std::string_view item =
        text.substr(start, comma == std::string_view::npos ? comma : comma - start);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    uint32_t byte = 0;
    // One digit is enough for a byte: "a" is 0a. An empty item, as between two commas, is refused
    // by ParseHexNumber.
    if (item.size() > 2 || !ParseHexNumber(item, &byte)) return false;
    bytes->push_back(static_cast<uint8_t>(byte));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
    if (start == text.size()) return false;  // a trailing comma
  }
  return true;
}

// Applies logical lines in order, keeping the key of the latest key line open for the value lines
// after it. It does not undo anything on an error; ImportText's surrounding transaction covers all
// lines.
class Importer {
 public:
  explicit Importer(std::string* error) : error_(error) {}
  ~Importer() { CloseKey(key_); }

  // kOk, or kInvalidParameter with the message, or the store's failure.
  Result Apply(const Line& line) {
    const std::string& text = line.text;
    if (text.empty() || text[0] == ';') return kOk;
    // A header line is skipped wherever it stands, and its absence is no error.
    if (text == kHeader || text == kOldHeader) return kOk;
    if (text[0] == '[') return KeyLine(line);
    return ValueLineIn(line);
  }

 private:
  Result Syntax(const Line& line, const std::string& what) {
    *error_ = "line " + std::to_string(line.number) + ": " + what;
    return kInvalidParameter;
  }

  Result KeyLine(const Line& line) {
    const std::string& text = line.text;
    if (text.back() != ']') return Syntax(line, "a key line ends with ']'");
    std::string_view name(text);
    // The text starts with '[' and ends with ']', so it has at least two characters and the
    // subtraction cannot wrap.
    name = name.substr(1, name.size() - 2);
    bool erase = !name.empty() && name[0] == '-';
    if (erase) name.remove_prefix(1);
    size_t slash = name.find('\\');
    HKEY root = RootByName(name.substr(0, slash));
    if (!root) return Syntax(line, "unknown root in [" + std::string(name) + "]");
    std::string_view path =
        slash == std::string_view::npos ? std::string_view() : name.substr(slash + 1);
    // Closed for a deletion line too: no key is current afterwards, and a value line before the
    // next key line is an error.
    CloseKey(key_);
    key_ = nullptr;
    if (erase) {
      if (path.empty()) return Syntax(line, "a root cannot be deleted");
      Result result = DeleteTree(root, path);
      if (result == kInvalidParameter) return Syntax(line, "bad key name");
      // A key that is already gone counts as deleted, so the same text can be imported again.
      return result == kNotFound ? kOk : result;
    }
    // An empty path is allowed here and makes the root the current key.
    Result result = CreateKey(root, path, &key_);
    if (result == kInvalidParameter) return Syntax(line, "bad key name");
    return result;
  }

  // Reads the name, then lets the start of the data choose the action: "-" deletes, a quote sets
  // text, and dword: and hex set numbers and bytes.
  Result ValueLineIn(const Line& line) {
    const std::string& text = line.text;
    if (!key_) return Syntax(line, "a value before the first key");
    std::string name;
    size_t pos = 0;
    // The name stays empty for @, which is how ValueLine recognises the default value when
    // writing.
    if (text[0] == '@') {
      pos = 1;
    } else if (!ReadQuoted(text, &pos, &name)) {
      return Syntax(line, "expected @ or a quoted value name");
    }
    if (pos >= text.size() || text[pos] != '=') return Syntax(line, "expected '=' after the name");
    ++pos;
    std::string_view data = std::string_view(text).substr(pos);
    Result result;
    if (data == "-") {
      result = DeleteValue(key_, name);
      if (result == kNotFound) result = kOk;
    } else if (!data.empty() && data[0] == '"') {
      std::string value;
      // pos stands on the opening quote here and has to reach the end of the line, so anything
      // after the closing quote is an error.
      if (!ReadQuoted(text, &pos, &value) || pos != text.size()) {
        return Syntax(line, "bad quoted text");
      }
      result = SetString(key_, name, value);
    } else if (data.substr(0, 6) == "dword:") {
      uint32_t number = 0;
      if (!ParseHexNumber(data.substr(6), &number)) return Syntax(line, "bad dword number");
      result = SetDword(key_, name, number);
    } else if (data.substr(0, 3) == "hex") {
      uint32_t type = REG_BINARY;
      size_t colon = data.find(':');
      if (colon == std::string_view::npos) return Syntax(line, "expected ':' after hex");
      // Whatever lies between "hex" and the colon: nothing means binary, otherwise a type in
      // hexadecimal within parentheses, as ValueLine writes it. "(b)" is type 11.
      std::string_view kind = data.substr(3, colon - 3);
      if (!kind.empty()) {
        if (kind.size() < 3 || kind.front() != '(' || kind.back() != ')' ||
            !ParseHexNumber(kind.substr(1, kind.size() - 2), &type)) {
          return Syntax(line, "bad hex(type)");
        }
      }
      std::vector<uint8_t> bytes;
      if (!ParseHexBytes(data.substr(colon + 1), &bytes)) return Syntax(line, "bad hex bytes");
      // Tested before the size is narrowed to 32 bits for SetValue.
      if (bytes.size() > kMaxValueSize) return Syntax(line, "value too long");
      result = SetValue(key_, name, type, bytes.data(), static_cast<uint32_t>(bytes.size()));
    } else {
      return Syntax(line, "unknown value data");
    }
    // The data has been parsed by now, so a refused parameter is reported as a bad name.
    if (result == kInvalidParameter) return Syntax(line, "bad value name");
    return result;
  }

  std::string* error_;
  // Owned by the importer; null before the first key line, after a deletion line and after a key
  // line that failed.
  HKEY key_ = nullptr;
};

}  // namespace

// A root alone returns its static handle, a longer name a newly opened one; CloseKey accepts both.
// An unknown root gives kNotFound, as a missing key does.
Result OpenKeyByName(std::string_view fullName, HKEY* result) {
  *result = nullptr;
  size_t slash = fullName.find('\\');
  HKEY root = RootByName(fullName.substr(0, slash));
  if (!root) return kNotFound;
  if (slash == std::string_view::npos) {
    *result = root;
    return kOk;
  }
  return OpenKey(root, fullName.substr(slash + 1), result);
}

Result ExportTree(HKEY key, std::string* text) {
  // Replaces whatever *text held; the header is written even when key turns out to be null.
  text->assign(kHeader);
  *text += "\n";
  if (!key) return kInvalidHandle;
  // Rebuilds the full name from the root's long name and the stored path, so that an export from
  // any depth can be imported on its own.
  std::string fullName(RootName(key));
  std::string path = KeyPath(key);
  if (!path.empty()) fullName += "\\" + path;
  Result result = ExportKey(key, fullName, path.empty(), text);
  return result;
}

Result ImportText(std::string_view text, std::string* error) {
  error->clear();
  Transaction transaction;
  if (transaction.status() != kOk) return transaction.status();
  {
    // The inner block ends the importer, and with it the last key handle, before the commit.
    Importer importer(error);
    for (const Line& line : LogicalLines(text)) {
      if (Result result = importer.Apply(line); result != kOk) {
        // A syntax error has already filled in its message; an empty one means that the store
        // failed, so its own message is used with the line number.
        if (error->empty())
          *error = "line " + std::to_string(line.number) + ": " + LastStoreError();
        return result;
      }
    }
  }
  return transaction.Commit();
}

}  // namespace registry
