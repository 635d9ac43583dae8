/*
 * Gives each test a folder tree of its own and runs the player in it, either inside this process
 * with a script or as a separate program. A PlayerWorld has to exist first, because its
 * constructor sets the environment variables and the program path that the later calls rely on.
 * Both are shared by the whole process, so the world made last is the one in force. The remaining
 * functions make a song and read back window pixels and file sizes for the tests to compare.
 */
#include "player_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "busy_song.h"
#include "design/design_records.h"
#include "qt/player.h"
#include "support/corpus.h"

namespace {
std::string currentProgram;
}  // namespace

std::string ZelkoProgram() {
  return currentProgram.empty() ? ZELKO_PATH : currentProgram;
}

PlayerWorld::PlayerWorld(const std::string& name) {
  root = TempPath("player-" + name + "-" + std::to_string(getpid()));
  // Leftovers of an earlier run with the same process id must go, since copy_file below fails when
  // its target exists.
  std::filesystem::remove_all(root);
  for (const char* sub : {"config", "data"}) std::filesystem::create_directories(root + "/" + sub);
  wav = root + "/out.wav";
  zelko = root + "/bin/zelko";
  std::filesystem::create_directories(root + "/bin");
  std::filesystem::create_directories(root + "/share/zelko/designs");
  std::filesystem::copy_file(ZELKO_PATH, zelko);
  std::filesystem::copy_file(ZELKO_DEFAULT_DESIGN, root + "/share/zelko/designs/zelko.des");
  currentProgram = zelko;
  setenv("ZELKO_CONFIG_DIR", (root + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  setenv("QX_AUDIO", ("wav:" + wav).c_str(), 1);
}

PlayerWorld::~PlayerWorld() {
  // With an error code the removal reports failure without throwing, which a destructor must not
  // do.
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  // A world made later may have put its own path here, and that one has to stay.
  if (currentProgram == zelko) currentProgram.clear();
}

int RunPlayerScript(const std::vector<std::string>& args,
                    const std::function<void(Shell&, zelko_qt::QtPlatform&)>& script,
                    MessageLog* messages) {
  // A message box nobody expected would wait for an answer for ever: it fails the test instead,
  // with its text, and is answered.
  QTimer unexpected;
  // The timer also fires inside a message box's own event loop, which is what lets it answer a box
  // that blocks the player. Other modal widgets, such as file dialogs, are left to the test.
  QObject::connect(&unexpected, &QTimer::timeout, [messages] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    const std::string caption = box->windowTitle().toStdString();
    const std::string text = box->text().toStdString();
    if (messages != nullptr &&
        std::find(messages->expectedCaptions.begin(), messages->expectedCaptions.end(), caption) !=
            messages->expectedCaptions.end())
      messages->shown.push_back(caption + ": " + text);
    else
      ADD_FAILURE() << "message box \"" << caption << "\": " << text;
    // done() closes the box whether or not it has a No button to press.
    box->done(QMessageBox::No);
  });
  unexpected.start(100);
  return zelko_qt::RunPlayer(
      args,
      [&script](Shell& shell, zelko_qt::QtPlatform& platform) {
        // The zero timer puts the script off until the event loop runs.
        QTimer::singleShot(0, [&script, &shell, &platform] {
          if (platform.Window() != nullptr) (void)QTest::qWaitForWindowExposed(platform.Window());
          script(shell, platform);
          // A negative code means nobody has asked to quit yet. A script that already ended the
          // player is not followed by a second exit command.
          if (platform.QuitCode() < 0) shell.Execute(PC_EXIT);
        });
      },
      ZelkoProgram());
}

int RunZelko(const QStringList& args, int timeoutMs) {
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.start(QString::fromStdString(ZelkoProgram()), args);
  if (!process.waitForStarted(5000)) return -1;
  // Waiting this way keeps this thread's events running, so a player in this process can answer
  // the program just started.
  if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs)) {
    process.kill();
    process.waitForFinished();
    return -1;
  }
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

std::string LongSong(const PlayerWorld& world) {
  const std::string path = world.root + "/long song.it";
  // At 7.68 seconds an order, 200 orders last 1536 seconds, over 25 minutes. An empty path reports
  // that the song could not be saved.
  return SaveBusySong(path, 200) ? path : std::string();
}

std::vector<uint16_t> BufferPixels(const Shell& shell, int x, int y, int width, int height) {
  const ShellWindowBuffer b = shell.WindowBuffer();
  std::vector<uint16_t> out;
  if (b.pixels == nullptr) return out;
  // The buffer stores its bottom row first, so with a height of 100 the top row is found at row
  // 99. Parts beyond the right or bottom edge are skipped, which makes the result shorter than
  // width times height.
  for (int row = y; row < y + height && row < b.height; ++row)
    for (int col = x; col < x + width && col < b.width; ++col)
      out.push_back(b.pixels[static_cast<size_t>(b.height - 1 - row) * b.stride + col]);
  return out;
}

long long FileBytes(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}
