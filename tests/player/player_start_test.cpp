// The program's start and end as the desktop sees them: the first start's stored defaults, a
// second instance handing its file over or waking the first, a killed instance's socket, and
// SIGTERM at the end of a session.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <set>

#include "player_session.h"
#include "qt/instance_link.h"
#include "stored_settings.h"

namespace {

using zelko_qt::Peer;
using zelko_qt::ProbeInstance;
using zelko_qt::QtPlatform;

// The real program, started and left running until told to end.
class RunningZelko {
 public:
  explicit RunningZelko(const QStringList& args) {
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start(QString::fromStdString(ZelkoProgram()), args);
  }
  ~RunningZelko() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }
  // Its window is up once it listens as an instance.
  bool WaitUntilUp(int number = 0) {
    return QTest::qWaitFor([&] { return ProbeInstance(number) == Peer::kRunning; }, 15000);
  }
  // Sends the signal and returns the exit code, -1 for a crash or no end.
  int EndWith(int signal) {
    ::kill(static_cast<pid_t>(process_.processId()), signal);
    if (!process_.waitForFinished(15000)) return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
  }
  QProcess& process() { return process_; }

 private:
  QProcess process_;
};

std::set<std::string> Names(const std::vector<registry::Value>& values) {
  std::set<std::string> names;
  for (const auto& v : values) names.insert(v.name);
  return names;
}

TEST(PlayerStart, FirstStartWritesEveryDefaultAndTheVersionAndSigtermSaves) {
  PlayerWorld world("first");
  {
    RunningZelko zelko({});
    ASSERT_TRUE(zelko.WaitUntilUp());
    EXPECT_EQ(zelko.EndWith(SIGTERM), 0);
  }
  auto version = StoredValue(registry::HKEY_LOCAL_MACHINE, kCommonKey, "Version");
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(*version, (std::vector<uint8_t>{0x00, 0x59}));
  const std::set<std::string> instance =
      Names(StoredValues(registry::HKEY_CURRENT_USER, kInstanceKey1));
  EXPECT_EQ(instance.size(), 24u);
  for (const char* name : {"Design path", "Used scheme", "Pos", "Volume", "Balance", "Playing",
                           "MusicPath", "ShowNormalSw", "ShowMinimizeSw", "ReverbData"})
    EXPECT_TRUE(instance.count(name)) << name;
  const std::set<std::string> common = Names(StoredValues(registry::HKEY_CURRENT_USER, kCommonKey));
  for (const char* name : {"MultiIns", "RestoreInv", "RestoreInvAll", "ArchIgnore", "ArchViewAsDir",
                           "ArchIgnoreTree", "EnableMultiUser"})
    EXPECT_TRUE(common.count(name)) << name;
  EXPECT_EQ(StoredNumber(registry::HKEY_CURRENT_USER, kInstanceKey1, "Volume"), 0xFFFFu);
  EXPECT_EQ(StoredText(registry::HKEY_CURRENT_USER, kInstanceKey1, "Design path"),
            world.root + "/share/zelko/designs/zelko.des")
      << "the first design found";

  // A second start of the same version keeps what the user set.
  registry::HKEY key = nullptr;
  ASSERT_EQ(registry::OpenKey(registry::HKEY_CURRENT_USER, kInstanceKey1, &key), registry::kOk);
  const uint8_t quiet[2] = {0x00, 0x40};
  ASSERT_EQ(registry::SetValue(key, "Volume", registry::REG_BINARY, quiet, 2), registry::kOk);
  registry::CloseKey(key);
  {
    RunningZelko zelko({});
    ASSERT_TRUE(zelko.WaitUntilUp());
    EXPECT_EQ(zelko.EndWith(SIGINT), 0);
  }
  EXPECT_EQ(StoredNumber(registry::HKEY_CURRENT_USER, kInstanceKey1, "Volume"), 0x4000u);
  EXPECT_EQ(StoredValue(registry::HKEY_LOCAL_MACHINE, kCommonKey, "Version"), version);
}

TEST(PlayerStart, SigtermWhilePlayingStoresPlayingAndExitsZero) {
  PlayerWorld world("sigterm");
  const std::string song = LongSong(world);
  {
    RunningZelko zelko({QString::fromStdString(song)});
    ASSERT_TRUE(zelko.WaitUntilUp());
    ASSERT_TRUE(QTest::qWaitFor([&] { return FileBytes(world.wav) > 100000; }, 5000));
    EXPECT_EQ(zelko.EndWith(SIGTERM), 0);
  }
  EXPECT_EQ(StoredNumber(registry::HKEY_CURRENT_USER, kInstanceKey1, "Playing"), 1u);
}

TEST(PlayerStart, ASecondStartHandsItsFileToTheFirstOrWakesIt) {
  PlayerWorld world("second");
  const std::string song = LongSong(world);
  int code = RunPlayerScript({}, [&](Shell& shell, QtPlatform& platform) {
    ASSERT_FALSE(shell.Playing());
    EXPECT_EQ(RunZelko({QString::fromStdString(song)}), 0) << "hands over and ends";
    EXPECT_NE(ProbeInstance(1), Peer::kRunning) << "no second window";
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.Playing(); }, 5000)) << "the first plays it";

    shell.Execute(PC_MINIMIZE);
    QTest::qWait(100);
    // No tray here: minimised to the taskbar rather than to tray icons nobody could click.
    ASSERT_TRUE(platform.Window()->isMinimized());
    EXPECT_FALSE(platform.Window()->windowFlags().testFlag(Qt::Tool)) << "keeps a taskbar entry";
    EXPECT_EQ(RunZelko({}), 0) << "wakes the first and ends";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return platform.Window()->isVisible() && !platform.Window()->isMinimized(); }, 3000))
        << "the first is restored";
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(StoredText(registry::HKEY_CURRENT_USER, kInstanceKey1, "MusicPath"), song);
}

TEST(PlayerStart, AStoreThatCannotBeWrittenEndsWithTheFatalMessageAndOne) {
  PlayerWorld world("fatal");
  setenv("ZELKO_CONFIG_DIR", "/proc/no-such-folder", 1);  // nobody can create anything there
  MessageLog messages{{"ZelkoPlayerTermination"}, {}};
  int code = RunPlayerScript(
      {}, [](Shell&, QtPlatform&) { ADD_FAILURE() << "no window without settings"; }, &messages);
  EXPECT_EQ(code, 1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0], "ZelkoPlayerTermination: Can't operating with system register.");
}

// A module that is not there opens the Open dialog during start-up; the session ending then
// (SIGTERM) ends the program cleanly, with its settings saved.
TEST(PlayerStart, SigtermWhileTheStartUpDialogIsOpenSavesAndExitsZero) {
  PlayerWorld world("dialog");
  const std::string missing = world.root + "/gone.mod";
  bool dialogSeen = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!dialogSeen && qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      dialogSeen = true;
      ::raise(SIGTERM);
    }
  });
  watch.start(50);
  int code = RunPlayerScript({missing}, [](Shell&, QtPlatform&) {});
  EXPECT_TRUE(dialogSeen) << "the Open dialog instead of a message";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(StoredText(registry::HKEY_CURRENT_USER, kInstanceKey1, "MusicPath"), missing);
}

TEST(PlayerStart, AKilledInstancesSocketDoesNotBlockTheNextStart) {
  PlayerWorld world("stale");
  {
    RunningZelko killed({});
    ASSERT_TRUE(killed.WaitUntilUp());
    killed.EndWith(SIGKILL);
  }
  ASSERT_TRUE(QFile::exists(zelko_qt::InstanceSocketPath(0))) << "left behind";
  EXPECT_EQ(ProbeInstance(0), Peer::kStale);
  RunningZelko next({});
  ASSERT_TRUE(next.WaitUntilUp(0)) << "takes number 0 again";
  EXPECT_NE(ProbeInstance(1), Peer::kRunning);
  EXPECT_EQ(next.EndWith(SIGTERM), 0);
}

}  // namespace
