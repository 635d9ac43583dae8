#include "qt/player.h"

#include <QApplication>
#include <cstdlib>

#include "qt/qt_platform.h"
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
  SignalExit signalExit([&shell](int) { shell.OnSignalExit(); });
  if (std::optional<int> code = shell.Start(args, programPath)) return *code;
  // An exit asked for while start-up still ran (a signal during a start-up message) ended the
  // loops that ran then; the main loop is not entered at all.
  if (platform.QuitCode() < 0) {
    if (started) started(shell, platform);
    QApplication::exec();
  }
  return shell.Finish();
}

}  // namespace zelko_qt
