// One application object for the whole test program on the offscreen platform, with a runtime
// folder of its own for the instances' sockets, and the player's debug trace on, where the tests
// read which modules played.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <string>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("ZELKO_DEBUG", "1", 1);
  char runtime[] = "/tmp/zelko-playlist-XXXXXX";
  if (mkdtemp(runtime) != nullptr) setenv("XDG_RUNTIME_DIR", runtime, 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  std::string cleanup = std::string("rm -rf '") + runtime + "'";
  [[maybe_unused]] int ignored = system(cleanup.c_str());
  return result;
}
