// The real window on a real X server (Xvfb): its pixels are the design's, and where the design's
// background is transparent the desktop shows through. The picture goes to
// $ZELKO_SCREENSHOT_OUT (docs/screenshot.png is made this way) or to the test scratch folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include "design_layout.h"
#include "player_session.h"
#include "qt/instance_link.h"
#include "stored_settings.h"
#include "support/corpus.h"

namespace {

// Widens each 5-bit channel to 8 bits by repeating its top three bits below it, so the range ends
// stay exact: 0 gives 0, 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132. The top bit of the
// word is ignored.
QRgb Rgb555(uint16_t p) {
  auto expand = [](int v) { return (v << 3) | (v >> 2); };
  return qRgb(expand((p >> 10) & 31), expand((p >> 5) & 31), expand(p & 31));
}

// Only buttons with BT_DRAW count; under the others the background itself is expected on screen.
// With the margin, a button at x 100 that is 20 wide covers x 98 to 131.
bool InsideDrawnButton(const DesignLayout& layout, const std::vector<DESBUTTON>& buttons, int x,
                       int y) {
  for (const DESBUTTON& b : buttons) {
    if (!(b.type & BT_DRAW)) continue;
    DesignLayout::Rect r = layout.Bounds(b);
    // Knobs and track bars draw beyond their hit rectangle: a margin keeps the check exact.
    if (x >= r.x - 2 && x < r.x + r.width + 12 && y >= r.y - 2 && y < r.y + r.height + 12)
      return true;
  }
  return false;
}

// Runs inside the X server: starts the player, photographs the screen, checks it.
TEST(XvfbHelper, Screenshot) {
  // This test sits in the same program as the others, so an ordinary run reaches it too. The
  // variable, set by the test below, is what tells the two cases apart.
  if (qgetenv("ZELKO_SCREENSHOT_HELPER") != "1") GTEST_SKIP() << "run by the Xvfb test";
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  PlayerWorld world("screenshot");
  // Must be set before the player starts, because the child process inherits this environment.
  setenv("QX_AUDIO", "null", 1);
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  // A desktop with a pattern, so that what shows through the window's holes can be told apart.
  QPixmap tile(16, 16);
  tile.fill(QColor(0x6a, 0x8c, 0xaa));
  {
    // The inner scope ends the painter before the pixmap is handed to the brush.
    QPainter p(&tile);
    p.fillRect(0, 0, 8, 8, QColor(0x8c, 0xaa, 0xc4));
    p.fillRect(8, 8, 8, 8, QColor(0x8c, 0xaa, 0xc4));
  }
  QWidget backdrop(nullptr, Qt::FramelessWindowHint);
  QPalette palette;
  palette.setBrush(QPalette::Window, QBrush(tile));
  backdrop.setPalette(palette);
  backdrop.setAutoFillBackground(true);
  backdrop.setGeometry(screen->geometry());
  backdrop.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
  QTest::qWait(200);
  // The reference picture has to be taken before the player starts: later the see-through pixels
  // are compared with this one at the same screen position.
  const QImage desktop = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);

  QProcess zelko;
  zelko.setProcessChannelMode(QProcess::ForwardedChannels);
  zelko.start(QString::fromStdString(world.zelko),
              {QX_DEMO_MODULE});  // playing: the display shows the name and time
  ASSERT_TRUE(QTest::qWaitFor([] { return zelko_qt::ProbeInstance(0) == zelko_qt::Peer::kRunning; },
                              15000));
  QTest::qWait(1500);  // mapped and painted
  const QImage shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  ::kill(static_cast<pid_t>(zelko.processId()), SIGTERM);
  // Waiting for the end comes before reading the store, so the position read below is the one the
  // player left behind.
  ASSERT_TRUE(zelko.waitForFinished(15000));
  EXPECT_EQ(zelko.exitCode(), 0);

  // "Pos" holds two 32-bit integers, x and then y, which give the window's top left corner on the
  // screen. The size check keeps both copies within the value.
  auto pos = StoredValue(registry::HKEY_CURRENT_USER, kInstanceKey1, "Pos");
  ASSERT_TRUE(pos.has_value() && pos->size() == 8);
  int32_t wx, wy;
  std::memcpy(&wx, pos->data(), 4);
  std::memcpy(&wy, pos->data() + 4, 4);
  DesignLayout layout(ZELKO_DEFAULT_DESIGN, 0);
  ASSERT_TRUE(layout.ok()) << layout.error();
  const std::vector<DESBUTTON>& buttons = layout.buttons();

  const SCHEMEEND& end = layout.end();
  // The right and bottom edges must lie on the screen, or the loop would ask for pixels outside
  // the picture.
  ASSERT_LE(wx + end.width, shot.width());
  ASSERT_LE(wy + end.height, shot.height());
  int seeThrough = 0, design = 0;
  for (int y = 0; y < end.height; ++y)
    for (int x = 0; x < end.width; ++x) {
      const uint16_t px = layout.background().FromTop(x, y);
      const QRgb onScreen = shot.pixel(wx + x, wy + y) & 0xFFFFFF;
      // Each design pixel falls into one of three groups: transparent ones must equal the desktop,
      // ones away from drawn buttons must equal the design, and ones near a drawn button are left
      // unchecked and uncounted.
      if (px == kHolePixel || px == kSeeThroughPixel) {
        ASSERT_EQ(onScreen, desktop.pixel(wx + x, wy + y) & 0xFFFFFF)
            << "desktop at " << x << "," << y;
        ++seeThrough;
      } else if (!InsideDrawnButton(layout, buttons, x, y)) {
        ASSERT_EQ(onScreen, Rgb555(px) & 0xFFFFFF) << "design at " << x << "," << y;
        ++design;
      }
    }
  // These counts keep the loop from passing without having compared much. For a design of 300 x
  // 120, more than 9000 pixels must have matched the background.
  EXPECT_GT(seeThrough, 0);
  EXPECT_GT(design, end.width * end.height / 4);

  QByteArray out = qgetenv("ZELKO_SCREENSHOT_OUT");
  const int margin = 12;
  // The margin leaves a strip of desktop around the window: a 300 x 120 design gives a 324 x 144
  // picture.
  const QImage crop =
      shot.copy(wx - margin, wy - margin, end.width + 2 * margin, end.height + 2 * margin);
  EXPECT_TRUE(crop.save(QString::fromLocal8Bit(out), "PNG")) << out.constData();
}

TEST(PlayerScreenshot, TheRealWindowUnderXvfbShowsTheDesignAndTheDesktopAroundIt) {
  if (QStandardPaths::findExecutable("xvfb-run").isEmpty()) GTEST_SKIP() << "no xvfb-run";
  QByteArray out = qgetenv("ZELKO_SCREENSHOT_OUT");
  if (out.isEmpty()) out = QByteArray::fromStdString(TempPath("screenshot.png"));
  QProcess run;
  run.setProcessChannelMode(QProcess::ForwardedChannels);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Replaces the "offscreen" that main may have put into this process's environment. The child's
  // main sets its default without overwriting, so "xcb" survives there.
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("ZELKO_SCREENSHOT_HELPER", "1");
  env.insert("ZELKO_SCREENSHOT_OUT", QString::fromLocal8Bit(out));
  env.remove("WAYLAND_DISPLAY");
  run.setProcessEnvironment(env);
  char self[4096] = {};
  // readlink adds no terminating zero. The zeroed buffer and the one byte held back supply it,
  // even for a path that fills the other 4095.
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  // Runs this same program again with only the helper test selected; -a lets xvfb-run pick a free
  // display number.
  run.start("xvfb-run",
            {"-a", "-s", "-screen 0 640x480x24", self, "--gtest_filter=XvfbHelper.Screenshot"});
  // The limit has to exceed the helper's own waits, among them up to 15 seconds for the player to
  // start and 15 for it to end.
  ASSERT_TRUE(run.waitForFinished(60000));
  // main returns the result of RUN_ALL_TESTS and xvfb-run passes it on, so a failed check in the
  // helper fails this test as well.
  EXPECT_EQ(run.exitCode(), 0);
  EXPECT_TRUE(QFile::exists(QString::fromLocal8Bit(out)));
}

}  // namespace
