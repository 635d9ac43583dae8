// The small pieces of the desktop layer: typed keys, file-dialog filters, signals, the platform
// plugin, priorities, tray icons.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QKeyEvent>
#include <QTest>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "qt/dialogs.h"
#include "qt/key_code.h"
#include "qt/player.h"
#include "qt/priorities.h"
#include "qt/signal_exit.h"
#include "qt/tray_icons.h"

namespace zelko_qt {
namespace {

// The character does not always come from the event's text: Alt+X with empty text still gives x,
// and Ctrl+Z arrives as the control character 0x1a, so there the key code gives the letter and
// Shift its case. Return and the keys that type nothing give 0.
TEST(TypedKeys, CharactersKeepTheirCaseAndModifiersComeApart) {
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
    TypedKey expected;
  } cases[] = {
      {Qt::Key_X, Qt::NoModifier, "x", {'x', false, false}},
      {Qt::Key_Z, Qt::ShiftModifier, "Z", {'Z', false, false}},  // upper case Z is no stop
      {Qt::Key_X, Qt::AltModifier, "x", {'x', true, false}},
      {Qt::Key_X, Qt::AltModifier, "", {'x', true, false}},
      {Qt::Key_Z, Qt::ControlModifier, "\x1a", {'z', false, true}},
      {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "\x1a", {'Z', false, true}},
      {Qt::Key_Return, Qt::NoModifier, "\r", {0, false, false}},
      {Qt::Key_Shift, Qt::ShiftModifier, "", {0, false, false}},
      {Qt::Key_Left, Qt::NoModifier, "", {0, false, false}},
  };
  for (const Case& c : cases) {
    QKeyEvent event(QEvent::KeyPress, c.key, c.mods, c.text);
    TypedKey got = KeyFromEvent(event);
    EXPECT_EQ(got.character, c.expected.character) << c.key;
    EXPECT_EQ(got.alt, c.expected.alt) << c.key;
    EXPECT_EQ(got.ctrl, c.expected.ctrl) << c.key;
  }
}

// The semicolons between patterns become spaces, the form Qt expects inside the final parentheses;
// the description stays as it is, even with parentheses of its own.
TEST(FileFilters, PatternListsBecomeQtNameFilters) {
  EXPECT_EQ(NameFilter({"Standard Amiga module (*.mod,*.nst)", "*.mod;*.nst"}),
            "Standard Amiga module (*.mod,*.nst) (*.mod *.nst)");
  EXPECT_EQ(NameFilter({"All files", "*.*"}), "All files (*.*)");
}

TEST(SignalExit, TermIntAndHupRunTheExitOnTheMainThread) {
  std::vector<int> seen;
  {
    SignalExit handler([&](int signal) { seen.push_back(signal); });
    // raise() returns only after the handler has run in this thread, so an empty list right after
    // it shows that the callback was put off. qWaitFor then runs the event loop, which delivers
    // the three in the order they were raised.
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ::raise(s);
    EXPECT_TRUE(seen.empty()) << "not inside the signal handler";
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() == 3; }, 2000));
  }
  EXPECT_EQ(seen, (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));
}

}  // namespace
}  // namespace zelko_qt

namespace zelko_qt {
namespace {

// A Wayland session asks for the X11 plugin when XWayland is there and the user chose nothing.
TEST(PlatformPlugin, WaylandSessionsUseXWaylandUnlessTheUserChose) {
  struct Case {
    const char* chosen;   // QT_QPA_PLATFORM, null when unset
    const char* wayland;  // WAYLAND_DISPLAY
    const char* display;  // DISPLAY
    // Value of QT_QPA_PLATFORM after the call; null means it stays unset.
    const char* expected;
  } cases[] = {
      {nullptr, "wayland-0", ":0", "xcb"},
      {nullptr, "wayland-0", nullptr, nullptr},  // no XWayland: Qt's own choice
      {"wayland", "wayland-0", ":0", "wayland"},
      {nullptr, nullptr, ":0", nullptr},  // an X session needs nothing
  };
  // The environment belongs to the whole process, so these values are put back at the end for the
  // tests that follow.
  const QByteArray saved[] = {qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"),
                              qgetenv("DISPLAY"), qgetenv("XDG_SESSION_TYPE")};
  auto set = [](const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  };
  // Cleared so that only the variables in the table decide each case.
  unsetenv("XDG_SESSION_TYPE");
  for (const Case& c : cases) {
    set("QT_QPA_PLATFORM", c.chosen);
    set("WAYLAND_DISPLAY", c.wayland);
    set("DISPLAY", c.display);
    // True is returned just when the function itself sets the variable, so a user's own choice
    // gives false.
    EXPECT_EQ(ChoosePlatformPlugin(), c.chosen == nullptr && c.expected != nullptr);
    const char* now = getenv("QT_QPA_PLATFORM");
    EXPECT_EQ(now ? std::string(now) : "(unset)", c.expected ? c.expected : "(unset)")
        << (c.wayland ? c.wayland : "-") << " " << (c.display ? c.display : "-");
  }
  const char* names[] = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY", "XDG_SESSION_TYPE"};
  // A null QByteArray means the variable was unset, which differs from one set to an empty string.
  for (int i = 0; i < 4; ++i) set(names[i], saved[i].isNull() ? nullptr : saved[i].constData());
}

}  // namespace
}  // namespace zelko_qt

namespace zelko_qt {
namespace {

// On Linux each thread has its own niceness, so the test needs a second live thread and checks
// both by thread id.
TEST(Priorities, TheProcessNicenessReachesEveryThreadAndAThreadsItsOwn) {
  // 0 stands for not started yet, as a thread id is never 0.
  std::atomic<long> worker{0};
  std::atomic<bool> done{false};
  std::thread t([&] {
    worker = static_cast<long>(::gettid());
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (worker == 0) std::this_thread::yield();
  // Values are relative to the starting niceness, as the test may already run with a raised one,
  // and they only go up because lowering niceness usually takes privileges.
  const int base = ::getpriority(PRIO_PROCESS, 0);
  SetProcessNiceness(base + 2);
  EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())), base + 2);
  EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(worker.load())), base + 2);
  SetThreadNiceness(worker, base + 4);
  EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(worker.load())), base + 4);
  EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())), base + 2)
      << "only that one";
  SetThreadNiceness(worker, 99);  // beyond the range: the lowest priority there is
  EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(worker.load())), 19);
  // The worker loops until this is set, so join() would not return without it.
  done = true;
  t.join();
}

}  // namespace
}  // namespace zelko_qt

namespace zelko_qt {
namespace {

TEST(TrayIcons, TooltipsAndClicksOfEachIcon) {
  std::vector<std::pair<int, TrayMouse>> clicks;
  TrayIcons tray([&](int id, TrayMouse mouse) { clicks.push_back({id, mouse}); });
  tray.Add(100, "ZelkoPlayer");
  tray.Add(104, std::string(80, 's'));
  ASSERT_NE(tray.Icon(100), nullptr);
  EXPECT_EQ(tray.Icon(100)->toolTip(), "ZelkoPlayer");
  // The 80 characters are cut to 63, which leaves one byte of the 64 for the closing zero.
  EXPECT_EQ(tray.Icon(104)->toolTip().size(), 63) << "a tooltip holds at most 64 bytes";
  EXPECT_FALSE(tray.Icon(100)->icon().isNull());
  // Emitting the signal directly stands in for a real click on the icon.
  emit tray.Icon(100)->activated(QSystemTrayIcon::DoubleClick);
  emit tray.Icon(104)->activated(QSystemTrayIcon::Context);  // a right click: down, then up
  emit tray.Icon(104)->activated(QSystemTrayIcon::Trigger);
  using P = std::pair<int, TrayMouse>;
  EXPECT_EQ(clicks, (std::vector<P>{{100, TrayMouse::kLeftDoubleClick},
                                    {104, TrayMouse::kRightDown},
                                    {104, TrayMouse::kRightUp},
                                    {104, TrayMouse::kLeftDown}}));
  tray.Remove(104);
  EXPECT_FALSE(tray.Has(104));
  EXPECT_TRUE(tray.Has(100));
}

}  // namespace
}  // namespace zelko_qt
