// The player program around the shell: the platform plugin choice, the application object's
// settings, the signal handlers, start-up, the event loop and the exit.
#pragma once

#include <functional>
#include <string>
#include <vector>

class Shell;

namespace zelko_qt {

class QtPlatform;

// On a Wayland session with QT_QPA_PLATFORM unset, asks for the X11 plugin (XWayland) when an X
// display is there: a shaped window that places itself needs it. Call before the application
// object exists; true when it set QT_QPA_PLATFORM (unset it again once the application object
// exists, so that programs started from the player make their own choice).
bool ChoosePlatformPlugin();

// Runs the player with the command-line arguments (after the program name) inside an existing
// QApplication and returns the process's exit code. started, when given, is called once the
// window is up, before the event loop runs (tests drive the player from there). programPath
// stands for the program's own file when given (its folder's ../share/zelko holds the designs).
int RunPlayer(const std::vector<std::string>& args,
              const std::function<void(Shell&, QtPlatform&)>& started = {},
              const std::string& programPath = {});

}  // namespace zelko_qt
