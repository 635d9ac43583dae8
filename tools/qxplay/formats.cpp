// qxplay --formats: what the library can load.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "commands.h"
#include "qx.h"

// Asks for the count with a null buffer, then fills a list of that size. The list is cut to the
// second count, never grown, so no unfilled entry is printed.
int RunFormats(const Args& args) {
  if (!args.empty()) return UsageError("--formats takes no arguments");
  std::vector<MODFORMAT> formats(qxQueryFormats(nullptr, 0));
  if (formats.empty()) {
    std::fputs("qxplay: the library lists no formats\n", stderr);
    return 1;
  }
  const uint32_t count = qxQueryFormats(formats.data(), static_cast<uint32_t>(formats.size()));
  formats.resize(std::min<size_t>(count, formats.size()));
  for (const MODFORMAT& f : formats) std::printf("%-22s  %s\n", f.formatName, f.loaderName);
  return 0;
}
