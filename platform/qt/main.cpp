// zelko, the skinned player.
#include <QApplication>

#include "qt/player.h"

int main(int argc, char** argv) {
  zelko_qt::ChoosePlatformPlugin();
  QApplication app(argc, argv);
  QApplication::setApplicationName("zelko");
  QApplication::setDesktopFileName("net.korvid.Zelko");  // the launcher: its name and icon
  std::vector<std::string> args(argv + 1, argv + argc);
  return zelko_qt::RunPlayer(args);
}
