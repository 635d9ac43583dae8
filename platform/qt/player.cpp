#include "qt/player.h"

#include <QApplication>
#include <cstdlib>

#include "qt/mpris.h"
#include "qt/playlist_editor.h"
#include "qt/qt_platform.h"
#include "qt/setup/setup_hooks.h"
#include "qt/sheets/setup_sheets.h"
#include "qt/signal_exit.h"
#include "shell.h"

namespace zelko_qt {

bool ChoosePlatformPlugin() {
  if (std::getenv("QT_QPA_PLATFORM") != nullptr) return false;
  const char* session = std::getenv("XDG_SESSION_TYPE");
  const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr ||
                       (session != nullptr && std::string(session) == "wayland");
  const char* display = std::getenv("DISPLAY");
  if (!wayland || display == nullptr || *display == '\0') return false;
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  return true;
}

int RunPlayer(const std::vector<std::string>& args,
              const std::function<void(Shell&, QtPlatform&)>& started,
              const std::string& programPath) {
  QApplication::setQuitOnLastWindowClosed(false);  // the shell alone decides when to end
  QtPlatform platform;
  Shell shell(platform);
  platform.Attach(&shell);
  PlaylistEditor playlistEditor(shell);
  InstallSetupHooks(shell);
  InstallSheetHooks(shell);
  SignalExit signalExit([&shell](int) { shell.OnSignalExit(); });
  if (std::optional<int> code = shell.Start(args, programPath)) return *code;
  // An exit asked for while start-up still ran (a signal during a start-up message) ended the
  // loops that ran then; the main loop is not entered at all.
  if (platform.QuitCode() < 0) {
    Mpris mpris(shell);  // media keys and the desktop's media controls
    if (started) started(shell, platform);
    QApplication::exec();
  }
  return shell.Finish();
}

}  // namespace zelko_qt
