// The player as a person uses it: started on a module, its controls pressed where the default
// design draws them, its effects seen in the window buffer and heard in the rendered file, and
// the settings it stores at exit.
#include <gtest/gtest.h>

#include <QBitmap>
#include <QImage>
#include <QRegion>
#include <QTest>
#include <cstring>

#include "design_layout.h"
#include "player_session.h"
#include "stored_settings.h"

namespace {

using zelko_qt::QtPlatform;

QPoint At(WindowPoint p) {
  return QPoint(p.x, p.y);
}

void Click(QWidget* w, WindowPoint p, Qt::MouseButton button = Qt::LeftButton) {
  QTest::mouseMove(w, At(p));
  QTest::mousePress(w, button, {}, At(p));
  QTest::mouseRelease(w, button, {}, At(p));
}

void Hold(QWidget* w, WindowPoint p, int ms) {
  QTest::mouseMove(w, At(p));
  QTest::mousePress(w, Qt::LeftButton, {}, At(p));
  QTest::qWait(ms);
  QTest::mouseRelease(w, Qt::LeftButton, {}, At(p));
}

std::vector<uint16_t> Pixels(const Shell& shell, const DesignLayout& layout, const DESBUTTON& b) {
  DesignLayout::Rect r = layout.Bounds(b);
  return BufferPixels(shell, r.x, r.y, r.width, r.height);
}

// Whether the rendered file grows over ms milliseconds.
bool RenderGrows(const std::string& wav, int ms) {
  long long before = FileBytes(wav);
  QTest::qWait(ms);
  return FileBytes(wav) > before;
}

class PlayerControls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(layout.ok()) << layout.error();
    for (auto [command, type, slot] : {std::tuple{PC_PLAY, 0u, &play},
                                       {PC_STOP, 0u, &stop},
                                       {PC_PAUSE, 0u, &pause},
                                       {PC_FORWARD, 0u, &forward},
                                       {PC_SETVOL, BT_ROUNDSLIDER, &knob}}) {
      *slot = layout.ByCommand(command, type);
      ASSERT_NE(*slot, nullptr) << "command " << command;
    }
    seconds = layout.ByType(BT_TIMESEC);
    order = layout.ByType(BT_ACTPATPLACE);
    ASSERT_NE(seconds, nullptr);
    ASSERT_NE(order, nullptr);
  }

  // Starts the player on song; script runs once the window is up and the song plays.
  static int RunOnSong(const std::string& song,
                       const std::function<void(Shell&, QtPlatform&, QWidget*)>& script) {
    return RunPlayerScript({song}, [&](Shell& shell, QtPlatform& platform) {
      QWidget* w = platform.Window();
      ASSERT_NE(w, nullptr);
      ASSERT_TRUE(shell.Playing()) << "plays its argument";
      script(shell, platform, w);
    });
  }

  DesignLayout layout{ZELKO_DEFAULT_DESIGN, 0};
  const DESBUTTON *play, *stop, *pause, *forward, *knob, *seconds, *order;
};

TEST_F(PlayerControls, PlayPauseVolumeAndStopByTheirButtons) {
  PlayerWorld world("controls");
  const std::string song = LongSong(world);
  // The volume knob turned up and to the left, about 122 degrees from straight down (clear of a
  // whole degree, where rounding could go either way).
  const int r = knob->w;
  const WindowPoint knobPoint{knob->x - r * 8 / 10, knob->y - r * 5 / 10};
  const std::optional<int> volume = RoundSliderValue(*knob, knobPoint.x, knobPoint.y);
  ASSERT_TRUE(volume.has_value());

  // A WAV file is written many times faster than the song plays: what must be seen over time
  // is seen while paused.
  int code = RunOnSong(song, [&](Shell& shell, QtPlatform&, QWidget* w) {
    EXPECT_TRUE(RenderGrows(world.wav, 100));

    Click(w, layout.PressPoint(*pause));
    QTest::qWait(200);
    EXPECT_FALSE(RenderGrows(world.wav, 300)) << "paused";
    const auto secondsPaused = Pixels(shell, layout, *seconds);
    QTest::qWait(200);
    EXPECT_EQ(Pixels(shell, layout, *seconds), secondsPaused) << "the time stands still";

    const auto knobBefore = Pixels(shell, layout, *knob);
    Click(w, knobPoint);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Pixels(shell, layout, *knob) != knobBefore; }, 2000))
        << "the knob turns";

    Click(w, layout.PressPoint(*pause));
    EXPECT_TRUE(QTest::qWaitFor([&] { return RenderGrows(world.wav, 100); }, 2000))
        << "playing again";

    Click(w, layout.PressPoint(*stop));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell.Playing(); }, 3000));
    EXPECT_FALSE(RenderGrows(world.wav, 300)) << "stopped";
    const auto secondsStopped = Pixels(shell, layout, *seconds);
    EXPECT_NE(secondsStopped, secondsPaused) << "no time while stopped";

    Click(w, layout.PressPoint(*play));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.Playing(); }, 3000));
    EXPECT_TRUE(RenderGrows(world.wav, 100));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Pixels(shell, layout, *seconds) != secondsStopped; }, 2000))
        << "the time is shown again";
    QTest::keyClick(w, Qt::Key_X, Qt::AltModifier);  // exit while playing
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(StoredNumber(registry::HKEY_CURRENT_USER, kInstanceKey1, "Playing"), 1u);
  EXPECT_EQ(StoredNumber(registry::HKEY_CURRENT_USER, kInstanceKey1, "Volume"),
            static_cast<uint32_t>(*volume));
  EXPECT_EQ(StoredText(registry::HKEY_CURRENT_USER, kInstanceKey1, "MusicPath"), song);
}

// On a device that plays in real time the time display counts seconds, and the next-order
// button moves on long before the order's 7.68 seconds are over.
TEST_F(PlayerControls, TheTimeCountsAndTheNextOrderButtonJumps) {
  PlayerWorld world("order");
  setenv("QX_AUDIO", "null", 1);
  const std::string song = LongSong(world);
  int code = RunOnSong(song, [&](Shell& shell, QtPlatform&, QWidget* w) {
    QTest::qWait(300);
    const auto secondsEarly = Pixels(shell, layout, *seconds);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Pixels(shell, layout, *seconds) != secondsEarly; }, 2500))
        << "the seconds count";
    const auto orderFirst = Pixels(shell, layout, *order);
    Hold(w, layout.PressPoint(*forward), 50);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Pixels(shell, layout, *order) != orderFirst; }, 1500))
        << "the next order is shown";
  });
  EXPECT_EQ(code, 0);
}

TEST_F(PlayerControls, KeysPlayStopAndEnd) {
  PlayerWorld world("keys");
  const std::string song = LongSong(world);
  int code = RunPlayerScript({}, [&](Shell& shell, QtPlatform& platform) {
    QWidget* w = platform.Window();
    ASSERT_NE(w, nullptr);
    QTest::qWait(200);
    EXPECT_FALSE(shell.Playing()) << "nothing to play on a first start without a file";
    EXPECT_FALSE(RenderGrows(world.wav, 100));
    // Let the stored module be the song, as a second start would find it.
    shell.OnReceived('P', song);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.Playing(); }, 3000));
    QTest::keyClick(w, 'z');
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell.Playing(); }, 3000)) << "z stops";
    QTest::keyClick(w, 'Z');
    QTest::keyClick(w, 'x');
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.Playing(); }, 3000)) << "x plays";
    QTest::keyClick(w, 'z');
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shell.Playing(); }, 3000));
    QTest::keyClick(w, Qt::Key_X, Qt::AltModifier);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(StoredNumber(registry::HKEY_CURRENT_USER, kInstanceKey1, "Playing"), 0u);
}

// The window manager's close, minimise and restore are the player's own commands.
TEST_F(PlayerControls, WindowManagerCloseMinimiseAndRestore) {
  PlayerWorld world("wm");
  setenv("QX_AUDIO", "null", 1);
  const std::string song = LongSong(world);
  int code = RunOnSong(song, [&](Shell& shell, QtPlatform& platform, QWidget* w) {
    w->showMinimized();  // as the window manager's minimise button does
    QTest::qWait(100);
    EXPECT_TRUE(w->isMinimized());
    EXPECT_FALSE(shell.Paint()) << "nothing is painted while minimised";
    w->showNormal();
    QTest::qWait(100);
    EXPECT_FALSE(w->isMinimized());
    EXPECT_TRUE(shell.Paint()) << "restored";
    w->close();  // the window manager's close: the exit command, which stores "Playing"
    EXPECT_EQ(platform.QuitCode(), 0);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(StoredNumber(registry::HKEY_CURRENT_USER, kInstanceKey1, "Playing"), 1u);
}

// The design's drag area moves the window (by the shell where the platform cannot move it
// itself, as offscreen), and the new place is stored.
TEST_F(PlayerControls, TheDragAreaMovesTheWindow) {
  PlayerWorld world("drag");
  const DESBUTTON* drag = layout.ByCommand(PC_MOVING);
  ASSERT_NE(drag, nullptr);
  const WindowPoint grip = layout.PressPoint(*drag);
  QPoint start, moved;
  int code = RunPlayerScript({}, [&](Shell&, QtPlatform& platform) {
    QWidget* w = platform.Window();
    ASSERT_NE(w, nullptr);
    start = w->pos();
    QTest::mouseMove(w, At(grip));
    QTest::mousePress(w, Qt::LeftButton, {}, At(grip));
    QTest::mouseMove(w, At(grip) + QPoint(30, 20));
    QTest::mouseRelease(w, Qt::LeftButton, {}, At(grip) + QPoint(30, 20));
    QTest::qWait(50);
    moved = w->pos();
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(moved - start, QPoint(30, 20));
  auto pos = StoredValue(registry::HKEY_CURRENT_USER, kInstanceKey1, "Pos");
  ASSERT_TRUE(pos.has_value() && pos->size() == 8);
  int32_t xy[2];
  std::memcpy(xy, pos->data(), 8);
  EXPECT_EQ(QPoint(xy[0], xy[1]), moved);
}

// Colour of a 5-5-5 pixel as the screen shows it.
QRgb Rgb555(uint16_t p) {
  auto expand = [](int v) { return (v << 3) | (v >> 2); };
  return qRgb(expand((p >> 10) & 31), expand((p >> 5) & 31), expand(p & 31));
}

TEST_F(PlayerControls, TheWindowIsTheBufferInTheDesignsShape) {
  PlayerWorld world("window");
  int code = RunPlayerScript({}, [&](Shell& shell, QtPlatform& platform) {
    QWidget* w = platform.Window();
    ASSERT_NE(w, nullptr);
    const SCHEMEEND& end = layout.end();
    EXPECT_EQ(w->size(), QSize(end.width, end.height));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    const QRegion mask = w->mask();
    const DesignPicture& bg = layout.background();
    int holes = 0;
    for (int y = 0; y < end.height; ++y)
      for (int x = 0; x < end.width; ++x) {
        const uint16_t px = bg.FromTop(x, y);
        const bool transparent = px == kHolePixel || px == kSeeThroughPixel;
        holes += transparent;
        ASSERT_EQ(mask.contains(QPoint(x, y)), !transparent) << x << "," << y;
      }
    EXPECT_GT(holes, 0) << "the default design is shaped";

    const QImage shown = w->grab().toImage();
    const ShellWindowBuffer buffer = shell.WindowBuffer();
    ASSERT_NE(buffer.pixels, nullptr);
    for (int y = 0; y < end.height; ++y)
      for (int x = 0; x < end.width; ++x) {
        if (!mask.contains(QPoint(x, y))) continue;
        const uint16_t px =
            buffer.pixels[static_cast<size_t>(end.height - 1 - y) * buffer.stride + x];
        ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFF, Rgb555(px) & 0xFFFFFF) << x << "," << y;
      }
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
