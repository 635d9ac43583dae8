// The window's zoom: each design pixel shown as zoom x zoom pixels, the shape scaled with it, the
// mouse mapped back onto the design, the choice kept as "Zoom".
#include <gtest/gtest.h>

#include <QCursor>
#include <QImage>
#include <QRegion>
#include <QTest>

#include "design_layout.h"
#include "player_session.h"
#include "qt/window_scale.h"
#include "stored_settings.h"
#include "window_zoom.h"

namespace {

using zelko_qt::QtPlatform;
using zelko_qt::WindowScale;

void Click(QWidget* w, QPoint p) {
  QTest::mouseMove(w, p);
  QTest::mousePress(w, Qt::LeftButton, {}, p);
  QTest::mouseRelease(w, Qt::LeftButton, {}, p);
}

QRgb Rgb555(uint16_t p) {
  auto expand = [](int v) { return (v << 3) | (v >> 2); };
  return qRgb(expand((p >> 10) & 31), expand((p >> 5) & 31), expand(p & 31));
}

TEST(WindowZoom, DesignPixelsAreZoomDevicePixelsWhateverQtsRatio) {
  struct Case {
    int zoom;
    double ratio, factor;
  } cases[] = {{1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {2, 2, 1}, {3, 1.5, 2}, {1, 2, 0.5}};
  for (const Case& c : cases) {
    const WindowScale scale(c.zoom, c.ratio);
    EXPECT_DOUBLE_EQ(scale.factor(), c.factor) << c.zoom << " at " << c.ratio;
    const QSize window = scale.ToWindow(QSize(300, 120));
    EXPECT_EQ(window * c.ratio, QSize(300, 120) * c.zoom) << "device pixels";
  }
  const WindowScale two(2, 1);
  EXPECT_EQ(two.ToWindow(QRect(3, 4, 5, 6)), QRect(6, 8, 10, 12));
  EXPECT_EQ(two.ToDesign(QPointF(7.9, 8.0)), QPoint(3, 4));
  EXPECT_EQ(two.ToDesign(QPointF(-0.5, 0)), QPoint(-1, 0)) << "left of the window is outside";
  // Rectangles that touch in the design touch in the window at any factor.
  const WindowScale odd(2, 1.5);
  EXPECT_EQ(odd.ToWindow(QRect(0, 0, 1, 1)).right() + 1, odd.ToWindow(QRect(1, 0, 1, 1)).left());
  EXPECT_TRUE(odd.Covering(QRect(1, 1, 1, 1)).contains(odd.ToWindow(QRect(1, 1, 1, 1))));
  // Auto: the screen's ratio, rounded.
  EXPECT_EQ(EffectiveZoom(kZoomAuto, 1.0), 1);
  EXPECT_EQ(EffectiveZoom(kZoomAuto, 1.25), 1);
  EXPECT_EQ(EffectiveZoom(kZoomAuto, 1.5), 2);
  EXPECT_EQ(EffectiveZoom(kZoomAuto, 2.0), 2);
  EXPECT_EQ(EffectiveZoom(kZoomAuto, 4.0), 3);
  EXPECT_EQ(EffectiveZoom(3, 1.0), 3);
  EXPECT_EQ(EffectiveZoom(2, 2.0), 2) << "a fixed zoom ignores the ratio";
}

TEST(WindowZoom, AtZoomTwoTheWindowIsTwiceTheDesignAndClicksHitTheirButtons) {
  PlayerWorld world("zoom");
  const DesignLayout layout(ZELKO_DEFAULT_DESIGN, 0);
  ASSERT_TRUE(layout.ok()) << layout.error();
  const DESBUTTON* pause = layout.ByCommand(PC_PAUSE);
  const DESBUTTON* stop = layout.ByCommand(PC_STOP);
  ASSERT_NE(pause, nullptr);
  ASSERT_NE(stop, nullptr);
  const std::string song = LongSong(world);
  const SCHEMEEND& end = layout.end();
  int code = RunPlayerScript({song}, [&](Shell& shell, QtPlatform& platform) {
    QWidget* w = platform.Window();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->devicePixelRatioF(), 1.0);
    EXPECT_EQ(w->size(), QSize(end.width, end.height)) << "auto at a ratio of 1";
    shell.OnMenu(kZoomMenuFirstId + 2);
    EXPECT_EQ(w->size(), QSize(2 * end.width, 2 * end.height));

    // The shape: every design pixel's 2 x 2 block is in or out of it as the pixel is.
    const QRegion mask = w->mask();
    const DesignPicture& bg = layout.background();
    for (int y = 0; y < end.height; ++y)
      for (int x = 0; x < end.width; ++x) {
        const uint16_t px = bg.FromTop(x, y);
        const bool solid = px != kHolePixel && px != kSeeThroughPixel;
        for (QPoint d : {QPoint(0, 0), QPoint(1, 1)})
          ASSERT_EQ(mask.contains(QPoint(2 * x, 2 * y) + d), solid) << x << "," << y;
      }
    // The picture: each design pixel as a 2 x 2 block of its colour, not smoothed.
    const QImage shown = w->grab().toImage();
    const ShellWindowBuffer buffer = shell.WindowBuffer();
    for (int y = 0; y < end.height; ++y)
      for (int x = 0; x < end.width; ++x) {
        if (!mask.contains(QPoint(2 * x, 2 * y))) continue;
        const QRgb want =
            Rgb555(buffer.pixels[static_cast<size_t>(end.height - 1 - y) * buffer.stride + x]);
        for (QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)})
          ASSERT_EQ(shown.pixel(QPoint(2 * x, 2 * y) + d) & 0xFFFFFF, want & 0xFFFFFF)
              << x << "," << y;
      }

    // The cursor as the shell sees it (leave detection): in design pixels from the window's corner.
    QCursor::setPos(w->pos() + QPoint(2 * end.width - 1, 2 * end.height - 1));
    int cx = 0, cy = 0;
    ASSERT_EQ(QCursor::pos(), w->pos() + QPoint(2 * end.width - 1, 2 * end.height - 1));
    ASSERT_TRUE(platform.GetCursorPosition(&cx, &cy));
    EXPECT_EQ(QPoint(cx, cy), w->pos() + QPoint(end.width - 1, end.height - 1));

    // A click at (2x, 2y) presses the button at (x, y).
    const WindowPoint p = layout.PressPoint(*pause);
    Click(w, QPoint(2 * p.x, 2 * p.y));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.MediaState().paused; }, 2000)) << "paused";
    const WindowPoint s = layout.PressPoint(*stop);
    Click(w, QPoint(2 * s.x + 1, 2 * s.y + 1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shell.Playing(); }, 3000)) << "stopped";

    shell.OnMenu(kZoomMenuFirstId + 3);
    EXPECT_EQ(w->size(), QSize(3 * end.width, 3 * end.height));
    shell.OnMenu(kZoomMenuFirstId + 2);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(StoredValue(registry::HKEY_CURRENT_USER, kInstanceKey1, "Zoom"),
            std::vector<uint8_t>{2});

  // The next start comes up at the stored zoom.
  code = RunPlayerScript({}, [&](Shell&, QtPlatform& platform) {
    ASSERT_NE(platform.Window(), nullptr);
    EXPECT_EQ(platform.Window()->size(), QSize(2 * end.width, 2 * end.height));
  });
  EXPECT_EQ(code, 0);
}

TEST(WindowZoom, TheVisualPagesChoiceTakesTheMenusPath) {
  PlayerWorld world("zoom-page");
  const DesignLayout layout(ZELKO_DEFAULT_DESIGN, 0);
  ASSERT_TRUE(layout.ok()) << layout.error();
  const SCHEMEEND& end = layout.end();
  const int code = RunPlayerScript({}, [&](Shell& shell, QtPlatform& platform) {
    QWidget* w = platform.Window();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->devicePixelRatioF(), 1.0);
    EXPECT_EQ(shell.SetupAccess().zoom, kZoomAuto);
    // setting, the window's size in design sizes (auto at a ratio of 1: 1)
    for (const auto& [setting, times] : {std::pair{3, 3}, {1, 1}, {2, 2}, {0, 1}, {2, 2}}) {
      SCOPED_TRACE(setting);
      shell.SetupAccess().applyZoom(static_cast<uint8_t>(setting));
      EXPECT_EQ(w->size(), QSize(times * end.width, times * end.height));
      EXPECT_EQ(shell.SetupAccess().zoom, setting) << "what the page shows next";
      EXPECT_EQ(StoredValue(registry::HKEY_CURRENT_USER, kInstanceKey1, "Zoom"),
                std::vector<uint8_t>{static_cast<uint8_t>(setting)});
    }
    // The menu sees the page's choice and goes on from it.
    shell.OnMenu(kZoomMenuFirstId + 1);
    EXPECT_EQ(shell.SetupAccess().zoom, 1);
    EXPECT_EQ(w->size(), QSize(end.width, end.height));
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
