// The player's command line: a module or playlist to play, a design source to compile, or the
// uninstall request.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct CommandLine {
  enum class Kind { kNormal, kCompileDesign, kUninstall };
  Kind kind = Kind::kNormal;
  std::string designSource;  // kCompileDesign: the source to compile
  std::string commandFile;   // kNormal: the file to play; empty for none
};

// args: the arguments after the program name. A design source is an argument ending in ".qxd";
// "/UNINSTALL" is that argument alone; both compare without case. Otherwise the first argument,
// trimmed of blanks, is the file to play when at least 4 characters remain.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// Case-insensitive comparison of a name's end, for extensions (".qxp", ".qxd").
bool EndsWithNoCase(std::string_view text, std::string_view suffix);
