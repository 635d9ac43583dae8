/*
 * Writes a prefixed trace line to standard error, reading the environment once, on the first call,
 * and keeping the answer.
 */
#include "debug_print.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void DebugPrint(const char* format, ...) {
  static const bool enabled = std::getenv("ZELKO_DEBUG") != nullptr;
  if (!enabled) return;
  va_list args;
  va_start(args, format);
  std::fputs("zelko: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
}
