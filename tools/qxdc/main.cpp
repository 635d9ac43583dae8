// qxdc: compiles a design source into a design file, or lists what a design file holds.
//
//   qxdc [--force] SOURCE.qxd   compile; the design file is named by the source's Filename
//   qxdc list FILE.des          show the header comment and the members
//
// Exit status: 0 success, 1 failure (with the compiler's or the archive's message), 2 usage.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "design/dwt.h"
#include "terminal_compile.h"

namespace {

// Goes to standard output for --help and to standard error after a usage error.
constexpr const char* kUsage =
    "Usage: qxdc [--force] SOURCE.qxd\n"
    "       qxdc list FILE.des\n"
    "\n"
    "Compiles a Zelko design source into a design file (.des). The output is named after the\n"
    "source's Filename (plus .des), relative to the source's folder; so are the pictures.\n"
    "An existing design file is replaced only after a yes on the terminal, or with --force.\n"
    "\n"
    "  -f, --force   replace an existing design file without asking\n"
    "  list FILE     print the header comment of a design file and its members with their sizes\n"
    "  -h, --help    show this text\n";

// Returns the exit status, so that main can report and leave in one statement.
int UsageError(const char* problem) {
  std::fprintf(stderr, "qxdc: %s\n%s", problem, kUsage);
  return 2;
}

// The library is closed on the one path where it was opened; a failed open returns before there is
// anything to close.
int List(const std::string& path) {
  DWTLIB* lib = dwtOpen(path.c_str(), 0);
  if (lib == nullptr) {
    std::fprintf(stderr, "qxdc: %s: %s\n", path.c_str(), dwtErrorMessage(dwtGetLastError()));
    return 1;
  }
  std::string comment = dwtGetComment(lib);
  std::string text;
  // Drops carriage returns, so "a\r\nb" prints as two plain lines.
  for (char c : comment)
    if (c != '\r') text += c;
  // Ends a non-empty comment with exactly one added line feed if it lacks one; the format below
  // then leaves a blank line before the member count.
  if (!text.empty() && text.back() != '\n') text += '\n';
  std::printf("%s\n%u members:\n", text.c_str(), lib->count());
  // 64 bits, since the sum of the members' sizes can exceed what one size field holds.
  uint64_t total = 0;
  for (const DWTENTRY& entry : lib->entries) {
    std::printf("  %-20s %10u\n", dwtEntryName(entry).c_str(), entry.size);
    total += entry.size;
  }
  std::printf("  %-20s %10llu\n", "(total)", static_cast<unsigned long long>(total));
  dwtClose(lib);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return UsageError("no design source given");
  // Looked for before anything else is judged, so "qxdc --bogus --help" still shows the help and
  // exits with 0.
  for (const std::string& arg : args)
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  // Only the first argument can be the command; in "qxdc --force list" the word is taken as a
  // source name.
  if (args[0] == "list") {
    if (args.size() != 2) return UsageError("list takes one design file");
    return List(args[1]);
  }
  bool force = false;
  std::string source;
  // Options may stand before or after the source. A lone "-" is too short to be an option and
  // counts as a source name, and a second name is refused instead of replacing the first.
  for (const std::string& arg : args) {
    if (arg == "-f" || arg == "--force") {
      force = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError(("unknown option " + arg).c_str());
    } else if (!source.empty()) {
      return UsageError("one design source at a time");
    } else {
      source = arg;
    }
  }
  // Reached with options alone, as in "qxdc --force".
  if (source.empty()) return UsageError("no design source given");
  return CompileOnTerminal(source, force);
}
