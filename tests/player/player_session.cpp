#include "player_session.h"

#include <sys/stat.h>

#include <QTest>
#include <QTimer>
#include <filesystem>

#include "busy_song.h"
#include "design/design_records.h"
#include "qt/player.h"
#include "support/corpus.h"

PlayerWorld::PlayerWorld(const std::string& name) {
  root = TempPath("player-" + name + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(root);
  for (const char* sub : {"config", "data"}) std::filesystem::create_directories(root + "/" + sub);
  wav = root + "/out.wav";
  setenv("ZELKO_CONFIG_DIR", (root + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  setenv("QX_AUDIO", ("wav:" + wav).c_str(), 1);
}

PlayerWorld::~PlayerWorld() {
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

int RunPlayerScript(const std::vector<std::string>& args,
                    const std::function<void(Shell&, zelko_qt::QtPlatform&)>& script) {
  return zelko_qt::RunPlayer(args, [&script](Shell& shell, zelko_qt::QtPlatform& platform) {
    QTimer::singleShot(0, [&script, &shell, &platform] {
      if (platform.Window() != nullptr) (void)QTest::qWaitForWindowExposed(platform.Window());
      script(shell, platform);
      if (platform.QuitCode() < 0) shell.Execute(PC_EXIT);
    });
  });
}

int RunZelko(const QStringList& args, int timeoutMs) {
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.start(ZELKO_PATH, args);
  if (!process.waitForStarted(5000)) return -1;
  if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs)) {
    process.kill();
    process.waitForFinished();
    return -1;
  }
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

std::string LongSong(const PlayerWorld& world) {
  const std::string path = world.root + "/long song.it";
  return SaveBusySong(path, 200) ? path : std::string();
}

std::vector<uint16_t> BufferPixels(const Shell& shell, int x, int y, int width, int height) {
  const ShellWindowBuffer b = shell.WindowBuffer();
  std::vector<uint16_t> out;
  if (b.pixels == nullptr) return out;
  for (int row = y; row < y + height && row < b.height; ++row)
    for (int col = x; col < x + width && col < b.width; ++col)
      out.push_back(b.pixels[static_cast<size_t>(b.height - 1 - row) * b.stride + col]);
  return out;
}

long long FileBytes(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}
