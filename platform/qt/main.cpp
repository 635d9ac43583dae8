// zelko, the skinned player.
#include <stdlib.h>

#include <QApplication>

#include "qt/player.h"

int main(int argc, char** argv) {
  // This has to come first, because QApplication picks its platform plugin from QT_QPA_PLATFORM
  // while it is being constructed.
  const bool choseX11 = zelko_qt::ChoosePlatformPlugin();
  QApplication app(argc, argv);
  if (choseX11) unsetenv("QT_QPA_PLATFORM");
  QApplication::setApplicationName("zelko");
  std::vector<std::string> args(argv + 1, argv + argc);
  return zelko_qt::RunPlayer(args);
}
