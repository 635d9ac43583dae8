// The player's debug trace: fixed texts at fixed points. Silent unless ZELKO_DEBUG is set in the
// environment, then one line each on standard error.
#pragma once

void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
