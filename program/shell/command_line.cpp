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

}  // namespace

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (const std::string& arg : args) {
    if (EndsWithNoCase(TrimBlanks(arg), ".qxd")) {
      line.kind = CommandLine::Kind::kCompileDesign;
      line.designSource = TrimBlanks(arg);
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
