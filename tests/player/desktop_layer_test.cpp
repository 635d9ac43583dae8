// The small translations of the desktop layer: typed keys, file-dialog filters, signals.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>
#include <csignal>

#include "qt/dialogs.h"
#include "qt/key_code.h"
#include "qt/player.h"
#include "qt/signal_exit.h"

namespace zelko_qt {
namespace {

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

TEST(FileFilters, PatternListsBecomeQtNameFilters) {
  EXPECT_EQ(NameFilter({"Standard Amiga module (*.mod,*.nst)", "*.mod;*.nst"}),
            "Standard Amiga module (*.mod,*.nst) (*.mod *.nst)");
  EXPECT_EQ(NameFilter({"All files", "*.*"}), "All files (*.*)");
}

TEST(SignalExit, TermIntAndHupRunTheExitOnTheMainThread) {
  std::vector<int> seen;
  {
    SignalExit handler([&](int signal) { seen.push_back(signal); });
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
    const char* expected;
  } cases[] = {
      {nullptr, "wayland-0", ":0", "xcb"},
      {nullptr, "wayland-0", nullptr, nullptr},  // no XWayland: Qt's own choice
      {"wayland", "wayland-0", ":0", "wayland"},
      {nullptr, nullptr, ":0", nullptr},  // an X session needs nothing
  };
  const QByteArray saved[] = {qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"),
                              qgetenv("DISPLAY"), qgetenv("XDG_SESSION_TYPE")};
  auto set = [](const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  };
  unsetenv("XDG_SESSION_TYPE");
  for (const Case& c : cases) {
    set("QT_QPA_PLATFORM", c.chosen);
    set("WAYLAND_DISPLAY", c.wayland);
    set("DISPLAY", c.display);
    ChoosePlatformPlugin();
    const char* now = getenv("QT_QPA_PLATFORM");
    EXPECT_EQ(now ? std::string(now) : "(unset)", c.expected ? c.expected : "(unset)")
        << (c.wayland ? c.wayland : "-") << " " << (c.display ? c.display : "-");
  }
  const char* names[] = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY", "XDG_SESSION_TYPE"};
  for (int i = 0; i < 4; ++i) set(names[i], saved[i].isNull() ? nullptr : saved[i].constData());
}

}  // namespace
}  // namespace zelko_qt
