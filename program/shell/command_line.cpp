/*
 * Decides from the arguments what the program was started to do. An argument ending in ".qxd" wins
 * wherever it stands, then "/UNINSTALL", and only then is the first argument taken as a command
 * file. Both words are matched without regard to case.
 */
#include "command_line.h"

#include <cctype>

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string TrimBlanks(std::string_view text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(' ');
  return std::string(text.substr(begin, end - begin + 1));
}

// A path given in double quotes is the text between them; what follows the closing quote is
// another argument, not part of the path.
std::string Unquoted(const std::string& text) {
  if (text.empty() || text.front() != '"') return text;
  size_t close = text.find('"', 1);
  // The text starts at 1, so its length is close - 1; without a closing quote the rest is taken.
  return text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
}

}  // namespace

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (const std::string& arg : args) {
    // Trimmed outside first, so that Unquoted finds the quote in front.
    std::string source = TrimBlanks(Unquoted(TrimBlanks(arg)));
    if (EndsWithNoCase(source, ".qxd")) {
      line.kind = CommandLine::Kind::kCompileDesign;
      line.designSource = source;
      return line;
    }
  }
  for (const std::string& arg : args) {
    if (EqualNoCase(TrimBlanks(arg), "/UNINSTALL")) {
      line.kind = CommandLine::Kind::kUninstall;
      return line;
    }
  }
  if (!args.empty()) {
    std::string file = TrimBlanks(args.front());
    if (file.size() >= 4) line.commandFile = file;
  }
  return line;
}
