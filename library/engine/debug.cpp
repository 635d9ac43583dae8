/*
 * Writes diagnostics to standard error, with traces gated by an environment check and messages
 * written unconditionally.
 */
#include "engine/debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qx.h"

namespace {
bool TracesOn() {
  // Evaluated once, at the first trace, so later environment changes go unnoticed.
  static const bool on = [] {
    const char* v = std::getenv("QX_DEBUG");
    return v != nullptr && std::strcmp(v, "1") == 0;
  }();
  return on;
}
}  // namespace

void DebugTrace(const char* format, ...) {
  if (!TracesOn()) return;
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fprintf(stderr, "qx: %s\n", line);
}

void ShowMessage(const char* caption, const char* text) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
}

void DPRINT() {}
