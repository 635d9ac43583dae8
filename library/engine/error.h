// The library-wide error code that GetMyLastError() reports.
#pragma once

// Stores code as the last error and returns it.
int SetMyLastError(int code);
