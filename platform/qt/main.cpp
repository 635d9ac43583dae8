// zelko, the skinned player.
#include <QApplication>

#include "qt/player.h"

int main(int argc, char** argv) {
  zelko_qt::ChoosePlatformPlugin();
  QApplication app(argc, argv);
  QApplication::setApplicationName("zelko");
  std::vector<std::string> args(argv + 1, argv + argc);
  return zelko_qt::RunPlayer(args);
}
