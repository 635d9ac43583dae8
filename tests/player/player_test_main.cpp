// One application object for the whole test program, on the offscreen platform unless told
// otherwise, with a runtime folder of its own for the instances' sockets.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <string>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Socket paths are short: a folder directly under /tmp, private to this process.
  char runtime[] = "/tmp/zelko-test-XXXXXX";
  if (mkdtemp(runtime) != nullptr) setenv("XDG_RUNTIME_DIR", runtime, 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  std::string cleanup = std::string("rm -rf '") + runtime + "'";
  [[maybe_unused]] int ignored = system(cleanup.c_str());
  return result;
}
