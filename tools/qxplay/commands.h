// qxplay's commands. Each takes the arguments after its name and returns the exit status:
// 0 success, 1 a file could not be loaded (or rendered), 2 a usage error.
#pragma once

#include <string>
#include <vector>

using Args = std::vector<std::string>;

int RunInfo(const Args& args);
int RunRender(const Args& args);
int RunPlay(const Args& args);
// --formats: the module formats the library reads, one a line with its loader and version.
int RunFormats(const Args& args);

// Prints "qxplay: MESSAGE" and the pointer to --help on standard error; returns 2.
int UsageError(const std::string& message);
