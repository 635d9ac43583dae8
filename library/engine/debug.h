// Debug traces at fixed points of the library. Silent unless QX_DEBUG=1 is in the environment, in
// which case every trace goes to standard error as one line.
#pragma once

void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Shows a message the way a message box would: the caption and the text on standard error, always
// (used for the library's few user-facing failures; it never blocks).
void ShowMessage(const char* caption, const char* text);
