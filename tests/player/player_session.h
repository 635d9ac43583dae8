// Runs the player in this process, as the program does, with a script that drives it through its
// window (mouse, keys) while its event loop runs; and starts the real program beside it.
#pragma once

#include <QProcess>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "qt/qt_platform.h"
#include "shell.h"

// A private world for one test: settings store, user data and runtime folders, the audio file,
// and a program folder of its own with a copy of zelko and of the default design. A design
// archive opens for one handle at a time: players of tests running side by side must not share
// one.
struct PlayerWorld {
  std::string root;
  std::string wav;    // QX_AUDIO=wav:<this>
  std::string zelko;  // <root>/bin/zelko, beside <root>/share/zelko/designs/zelko.des
  // Creates the folders and points the environment of this process (and of programs it starts)
  // at them.
  explicit PlayerWorld(const std::string& name);
  ~PlayerWorld();  // removes the folders and what was rendered
};

// Runs the player with args; script runs once the window is up, inside the event loop. When the
// script returns without the player having ended, the player is ended with its exit command.
// Returns the program's exit code.
// A message box shown meanwhile fails the test (it is answered No or OK), unless its caption is
// among expectedCaptions: then it is answered and its caption and text added to shown.
struct MessageLog {
  std::vector<std::string> expectedCaptions;
  std::vector<std::string> shown;  // "caption: text"
};
int RunPlayerScript(const std::vector<std::string>& args,
                    const std::function<void(Shell&, zelko_qt::QtPlatform&)>& script,
                    MessageLog* messages = nullptr);

// The program the tests start: the copy of the world made last (bin/zelko when there is none).
std::string ZelkoProgram();

// Starts ZelkoProgram() with args in this process's environment; serves this thread's events until
// it ends or timeoutMs pass. Returns its exit code, -1 when it did not end.
int RunZelko(const QStringList& args, int timeoutMs = 15000);

// A long song of 64 sounding voices (25 minutes): the rendered file grows for some seconds at the
// speed a WAV file is written.
std::string LongSong(const PlayerWorld& world);

// Pixels of a window rectangle from the shell's window buffer, top row first.
std::vector<uint16_t> BufferPixels(const Shell& shell, int x, int y, int width, int height);

// Size of a file, 0 when it is missing.
long long FileBytes(const std::string& path);
