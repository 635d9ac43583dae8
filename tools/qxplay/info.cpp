// qxplay info: what the library makes of each file.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands.h"
#include "host.h"
#include "json.h"

namespace {

void PrintText(const std::string& path, const Module& m) {
  const MODINFO& i = m.info;
  // Tracker and title may be null, which printf's %s must not be given.
  const auto text = [](const char* t) { return t != nullptr ? t : ""; };
  std::printf("%s\n", path.c_str());
  std::printf("  format:      %s (%s)\n", i.formatName, i.loaderName);
  std::printf("  tracker:     %s\n", text(i.trackerName));
  std::printf("  title:       %s\n", text(i.title));
  std::printf("  channels:    %u\n  orders:      %u\n  patterns:    %u\n", i.channels, i.orders,
              i.patterns);
  std::printf("  instruments: %u\n  samples:     %u\n", i.instruments, i.samples);
  std::printf("  duration:    %s (%u ms)\n", FormatTime(m.totalMs).c_str(), m.totalMs);
  if (i.message != nullptr && *i.message != 0) {
    std::printf("  message:\n");
    std::string line;
    // Prints the message line by line, indented. The terminator also ends a line, so a last line
    // without a line feed is not lost.
    for (const char* p = i.message;; ++p) {
      if (*p == '\n' || *p == 0) {
        std::printf("    %s\n", line.c_str());
        line.clear();
        // Stops at a line feed that ends the text, to avoid an extra empty line: "a\n\nb\n" prints
        // a, an empty line and b.
        if (*p == 0 || p[1] == 0) break;
      } else {
        line += *p;
      }
    }
  }
}

// The values must follow the order of the keys in the format. Tracker, title and message go
// through JsonText, so a missing one becomes null and not an empty string.
void PrintJson(const std::string& path, const Module& m) {
  const MODINFO& i = m.info;
  std::printf(
      "{\"file\":%s,\"format\":%s,\"loader\":%s,\"tracker\":%s,\"title\":%s,\"channels\":%u,"
      "\"orders\":%u,\"patterns\":%u,\"instruments\":%u,\"samples\":%u,\"duration_ms\":%u,"
      "\"message\":%s}\n",
      JsonString(path).c_str(), JsonString(i.formatName).c_str(), JsonString(i.loaderName).c_str(),
      JsonText(i.trackerName).c_str(), JsonText(i.title).c_str(), i.channels, i.orders, i.patterns,
      i.instruments, i.samples, m.totalMs, JsonText(i.message).c_str());
}

// Here "message" holds the error text, not the song's message; the "error" key tells the two kinds
// of object apart.
void PrintJsonFailure(const std::string& path, int code) {
  std::printf("{\"file\":%s,\"error\":%d,\"message\":%s}\n", JsonString(path).c_str(), code,
              JsonString(MessageText(code)).c_str());
}

}  // namespace

// Reads all arguments before creating the engine, so a wrong option anywhere stops the run before
// any file is opened. --json may stand between the files and applies to all of them.
int RunInfo(const Args& args) {
  bool json = false;
  Args files;
  for (const std::string& a : args) {
    if (a == "--json")
      json = true;
    else if (a.size() > 1 && a[0] == '-')
      return UsageError("unknown option '" + a + "' for info");
    else
      files.push_back(a);
  }
  if (files.empty()) return UsageError("info needs at least one FILE");

  // Must be set before the engine opens a device; the 1 overrides a value from the user's
  // environment.
  setenv("QX_AUDIO", "null", 1);  // loading opens the device; nothing is played
  cQXEngine* engine = qxCreateEngine();
  if (engine == nullptr) {
    // No file has been tried yet, so the first one stands in for the message.
    ReportLoadFailure(files.front(), QX_ERR_NO_MEMORY);
    return 1;
  }
  int status = 0;
  // A file that fails sets the status to 1 but doesn't stop the ones after it.
  for (const std::string& path : files) {
    Module m;
    if (int r = OpenModule(*engine, path, QX_DEFAULT_DEVICE_OPTIONS, nullptr, m); r != 0) {
      // With --json the failure is reported twice: as an object on standard output and as text on
      // standard error.
      if (json) PrintJsonFailure(path, r);
      ReportLoadFailure(path, r);
      status = 1;
      continue;
    }
    if (json)
      PrintJson(path, m);
    else
      PrintText(path, m);
    // Sends this file's result out before the next load can write to standard error.
    std::fflush(stdout);
    CloseModule(m);
  }
  // Only after the loop, when each opened module has been closed.
  engine->Destroy();
  return status;
}
