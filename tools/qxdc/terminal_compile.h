// Compiling a design source on a terminal, as qxdc does and as the player does when it is started
// with a design source: the status lines on standard output, a failure on standard error, the
// overwrite question on the terminal (refused when standard input is not one, unless force).
#pragma once

#include <string>

// 0 on success; 1 on failure, after removing a design file this run left half-built.
// program names the messages ("qxdc: ...").
int CompileOnTerminal(const std::string& source, bool force, const char* program = "qxdc");
