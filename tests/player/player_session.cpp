#include "player_session.h"

#include <sys/stat.h>

#include <QTest>
#include <QTimer>
#include <filesystem>

#include "design/design_records.h"
#include "qt/player.h"
#include "support/corpus.h"
#include "support/mod_writer.h"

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

std::string LongModule() {
  ModWriter mod;
  mod.title("long test song").sample(1, ModSampleSpec().Length(64).Loop(0, 64).Volume(40));
  mod.orders({0, 1});
  for (int p = 0; p < 2; ++p) {
    mod.pattern(p);
    for (int r = 0; r < 64; ++r) {
      std::vector<ModCell> cells;
      for (int c = 0; c < 4; ++c) cells.push_back(Note(36 + 7 * c + (r % 4), 1));
      if (r == 0) {
        cells[0] = cells[0] + Fx(0xF, 31);    // 31 ticks a row
        cells[1] = cells[1] + Fx(0xF, 0x20);  // at 32 BPM: 2.4 seconds a row
      }
      mod.row(r, cells);
    }
  }
  return mod.save(TempPath("long_song_" + std::to_string(getpid()) + ".mod"));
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
