// The default design the build makes, loaded into the window: each scheme's buffer against the
// design's own pictures, its shape, and a click sequence on its controls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "design/bitmap.h"
#include "design/design_window.h"
#include "design/dwt.h"
#include "recording_port.h"
#include "support/corpus.h"

namespace {

// The design's pictures, decoded here without the window code.
struct Pictures {
  // The three vectors run in parallel: one index names an object, its picture header and its
  // pixels.
  std::vector<DESOBJECT> objects;
  std::vector<bmpInfo16> info;
  std::vector<Pixels16> pixels;

  // Rows are stored bottom first, so the row is counted back from the end: in a picture 40 rows
  // high, yFromTop 0 reads row 39 and yFromTop 39 reads row 0.
  uint16_t At(int object, int x, int yFromTop) const {
    const bmpInfo16& i = info[size_t(object)];
    return pixels[size_t(object)][size_t(i.height - 1 - yFromTop) * i.width + size_t(x)];
  }
};

bool IsKey(uint16_t p) {
  return p == kHolePixel || p == kSeeThroughPixel;
}

// The suite decodes the design once into the static members, while each test gets its own port and
// window. Expected draws a second picture of the window from the decoded pictures, and
// ExpectWindow compares it with the pixels the window really holds.
class DefaultDesignWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test processes that run side by side off each other's copy.
    path_ = TempPath("default_window_" + std::to_string(getpid()) + ".des");
    std::filesystem::copy_file(ZELKO_DEFAULT_DESIGN, path_,
                               std::filesystem::copy_options::overwrite_existing);
    DWTLIB* lib = dwtOpen(path_.c_str(), 0);
    ASSERT_NE(lib, nullptr);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(dwtReadMember(lib, "Objects.dat", bytes));
    pictures_.objects.resize(bytes.size() / 64);
    std::memcpy(pictures_.objects.data(), bytes.data(), bytes.size());
    for (DESOBJECT& o : pictures_.objects) {
      std::vector<uint8_t> bmp;
      ASSERT_TRUE(dwtReadMember(lib, o.name, bmp));
      bmpInfo16 info{};
      pictures_.pixels.push_back(bmpDecode16(bmp, info));
      pictures_.info.push_back(info);
      // Zero means a default: the frame is as wide as the picture, and its height is the step, or
      // the whole picture when the step is zero too. With height 60 and step 20 a frame is 20 rows
      // high; with step 0 both become 60.
      if (o.frameWidth == 0) o.frameWidth = int(info.width);
      if (o.frameHeight == 0) {
        if (o.step == 0) o.step = int(info.height);
        o.frameHeight = o.step;
      }
    }
    dwtClose(lib);
  }
  static void TearDownTestSuite() {
    std::filesystem::remove(path_);
    pictures_ = Pictures{};
  }
  void SetUp() override { port_.window = &window_; }

  void Load(int scheme) {
    window_.UnloadDesign();
    DesignResult r = window_.LoadDesign(path_, 0, scheme);
    ASSERT_EQ(r.status, DesignStatus::kOk) << r.message;
  }
  // Index 0 holds no button, so the search starts at 1 and 0 can stand for not found. A type of 0
  // accepts the first button with the command, whatever its type.
  int FindButton(int32_t command, uint32_t type = 0) const {
    for (int i = 1; i < window_.ButtonCount(); ++i)
      if (window_.Button(i)->command == command && (type == 0 || window_.Button(i)->type == type))
        return i;
    return 0;
  }
  std::pair<int, int> Centre(int i) const {
    ButtonBox r = window_.ButtonRect(i);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void Click(int x, int y) {
    window_.OnMouseMove(x, y);
    window_.OnButtonDown(MouseButton::kLeft, false, x, y);
    window_.OnButtonUp(MouseButton::kLeft, x, y);
  }

  // The window as the design's pictures say it looks: the background, each drawn button's frame
  // for the state on top (the key colours of masked objects show the background), the text and
  // digit fields in their fonts, and the balance thumb where the balance puts it. The knob's
  // turned picture is checked by the window tests; here its square is left out (-1).
  std::vector<int> Expected(const PlayerState& s, int playFrame) const {
    int w = window_.Width(), h = window_.Height();
    // The background is the window-sized bg_ picture that the window reports as present; if
    // several fit, the last one wins.
    int background = -1;
    for (size_t o = 0; o < pictures_.objects.size(); ++o)
      if (pictures_.info[o].width == uint32_t(w) && pictures_.info[o].height == uint32_t(h) &&
          std::strncmp(pictures_.objects[o].name, "bg_", 3) == 0 && window_.HasPicture(int(o)))
        background = int(o);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
    // a vector.
    EXPECT_GE(background, 0);
    // Pixels are held as int so that -1, which no 16-bit colour can equal, can mark places that
    // are not compared.
    std::vector<int> out(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out[size_t(y) * w + x] = pictures_.At(background, x, y);
    // Draws frame f of an object at x0, y0. Frames lie side by side with OO_XFRAMES and below each
    // other without it, so with a step of 20 frame 2 begins at column 40 or at row 40. State flags
    // passed as f turn into frame 0 or 1.
    auto frame = [&](int object, int f, int x0, int y0) {
      const DESOBJECT& o = pictures_.objects[size_t(object)];
      int left = (o.options & OO_XFRAMES) ? f * o.step : 0;
      int top = (o.options & OO_XFRAMES) ? 0 : f * o.step;
      for (int j = 0; j < o.frameHeight; ++j)
        for (int i = 0; i < o.frameWidth; ++i) {
          int x = x0 + i, y = y0 + j;
          // Without this, a frame reaching past the right edge would spill into the next row, and
          // one past the bottom would write outside the vector.
          if (x < 0 || y < 0 || x >= w || y >= h) continue;
          uint16_t p = pictures_.At(object, left + i, top + j);
          if ((o.options & OO_USEMASK) && IsKey(p)) p = pictures_.At(background, x, y);
          out[size_t(y) * w + x] = p;
        }
    };
    // With base 0 the frame is the upper-case character code minus 32, so a space is frame 0 and
    // both a and A are frame 33. With another base the digits are frames 0 to 9 and the colon is
    // frame 10.
    auto text = [&](int object, const std::string& t, int x, int y, int base) {
      for (char c : t) {
        int g = c == ':' ? 10 : c >= '0' && c <= '9' ? c - '0' : (std::toupper(c) - 32);
        frame(object, base ? g : std::toupper(c) - 32, x, y);
        x += pictures_.objects[size_t(object)].step;
      }
    };
    // A field that is not shown is filled with colons, which the digit fields draw as frame 10; a
    // shown 7 in two digits becomes 07.
    auto number = [](int v, int digits, bool shown) {
      if (!shown) return std::string(size_t(digits), ':');
      char b[16];
      std::snprintf(b, sizeof(b), "%0*d", digits, v);
      return std::string(b);
    };
    for (int i = 1; i < window_.ButtonCount(); ++i) {
      const DESBUTTON& b = *window_.Button(i);
      switch (b.type) {
        case BT_PLOTBUTTON:
        case BT_SURROUND:
        case BT_FOCUS:
          frame(b.object, b.type == BT_FOCUS && !s.foreground, b.x, b.y);
          break;
        case BT_MINUS:
          frame(b.object, s.playing && s.remainingTime, b.x, b.y);
          break;
        case BT_STEREO:
          frame(b.object, s.stereo, b.x, b.y);
          break;
        case BT_INTERPOL:
          frame(b.object, s.interpolation, b.x, b.y);
          break;
        case BT_FRAMEPLAY:
          frame(b.object, s.playing, b.x, b.y);
          break;
        case BT_PLAY3STATE:
          frame(b.object, playFrame, b.x, b.y);
          break;
        case BT_NAMEPLACE:
          text(b.object, s.playerExists ? NameField(s.fileName) : std::string(12, ' '), b.x, b.y,
               0);
          break;
        case BT_TIMEMIN:
          text(b.object, number(s.minutes, 2, s.playing), b.x, b.y, 16);
          break;
        case BT_TIMESEC:
          text(b.object, number(s.seconds, 2, s.playing), b.x, b.y, 16);
          break;
        case BT_ACTPATPLACE:
          // The order counts from zero but is shown from one: order 7 appears as 008.
          text(b.object, number(s.order + 1, 3, s.playing), b.x, b.y, 16);
          break;
        case BT_MAXPATPLACE:
          text(b.object, number(s.orderCount, 3, s.playerExists), b.x, b.y, 16);
          break;
        case BT_ACTCHPLACE:
          text(b.object, number(s.activeChannels, 2, s.playing), b.x, b.y, 16);
          break;
        case BT_MAXCHPLACE:
          text(b.object, number(s.maxChannels, 2, s.playing), b.x, b.y, 16);
          break;
        case BT_TRACKBAR: {
          ButtonBox r = window_.ButtonRect(i);
          for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
              out[size_t(y) * w + x] = pictures_.At(background, x, y);
          // The product is taken in 64 bits before dividing: balance 0x2000 on a bar 100 wide
          // gives 8192 * 100 / 65535, so the thumb stands 12 pixels in.
          frame(b.object, 0, b.x + int(int64_t{s.balance} * b.w / 65535), b.y);
          break;
        }
        case BT_ROUNDSLIDER: {
          ButtonBox r = window_.ButtonRect(i);
          // Unlike the bar above, the right and bottom edges count as part of the square, and the
          // square is clipped to the window.
          for (int y = std::max(r.top, 0); y <= std::min(r.bottom, h - 1); ++y)
            for (int x = std::max(r.left, 0); x <= std::min(r.right, w - 1); ++x)
              out[size_t(y) * w + x] = -1;
          break;
        }
        default:
          break;
      }
    }
    return out;
  }

  void ExpectWindow(const PlayerState& s, int playFrame, const std::string& what) {
    std::vector<int> expected = Expected(s, playFrame);
    int w = window_.Width(), wrong = 0;
    for (size_t at = 0; at < expected.size(); ++at) {
      int x = int(at) % w, y = int(at) / w;
      // The count goes up for each wrong pixel, but only the first five are printed, so a shifted
      // picture does not flood the output.
      if (expected[at] >= 0 && window_.WindowPixel(x, y) != expected[at] && ++wrong <= 5)
        ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << window_.WindowPixel(x, y)
                      << ", the design's pictures give " << expected[at];
    }
    EXPECT_EQ(wrong, 0) << what;
  }

  static std::string path_;
  static Pictures pictures_;
  // The window is built on the port, so the port must be declared first; it is then also destroyed
  // last.
  RecordingPort port_;
  DesignWindow window_{port_};
};

std::string DefaultDesignWindow::path_;
Pictures DefaultDesignWindow::pictures_;

TEST_F(DefaultDesignWindow, EverySchemeShowsTheDesignsPictures) {
  PlayerState playing;
  playing.playerExists = playing.playing = true;
  playing.fileName = "/music/satellite.s3m";
  playing.orderCount = 32;
  playing.order = 7;
  playing.minutes = 2;
  playing.seconds = 41;
  playing.activeChannels = 11;
  playing.maxChannels = 16;
  playing.balance = 0x2000;
  playing.remainingTime = true;
  playing.interpolation = false;
  playing.foreground = false;
  for (int scheme = 0; scheme < 3; ++scheme) {
    SCOPED_TRACE(scheme);
    port_.state = PlayerState{};
    Load(scheme);
    ExpectWindow(port_.state, 0, "stopped");
    port_.state = playing;
    window_.UpdateButtons(true, BT_DRAWMASK);
    window_.SetPlayButtonState(1, true);
    ExpectWindow(port_.state, 2, "playing");
  }
}

TEST_F(DefaultDesignWindow, RegionIsTheBackgroundsSolidPixels) {
  for (int scheme = 0; scheme < 3; ++scheme) {
    Load(scheme);
    int w = window_.Width(), h = window_.Height();
    std::vector<int> covered(size_t(w) * h, 0);
    for (const RegionRect& r : window_.WindowRegion())
      for (int y = r.top; y < r.top + r.height; ++y)
        for (int x = r.left; x < r.left + r.width; ++x) ++covered[size_t(y) * w + x];
    int bg = -1;
    for (size_t o = 0; o < pictures_.objects.size(); ++o)
      if (std::strncmp(pictures_.objects[o].name, "bg_", 3) == 0 && window_.HasPicture(int(o)) &&
          pictures_.info[o].width == uint32_t(w) && pictures_.info[o].height == uint32_t(h))
        bg = int(o);
    ASSERT_GE(bg, 0);
    int holes = 0, wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        bool inside = !IsKey(pictures_.At(bg, x, y));
        holes += !inside;
        // A solid pixel must be covered exactly once and a key-coloured one not at all, so
        // overlapping rectangles, with a count of 2, are wrong too.
        wrong += covered[size_t(y) * w + x] != (inside ? 1 : 0);
      }
    EXPECT_EQ(wrong, 0) << scheme;
    EXPECT_GT(holes, 0) << "the corners are rounded";
    EXPECT_LT(window_.WindowRegion().size(), size_t(h) * 4) << "a few rectangles per row at most";
  }
}

TEST_F(DefaultDesignWindow, ClickSequenceIssuesTheCommands) {
  Load(0);
  int play = FindButton(PC_PLAY), stop = FindButton(PC_STOP), pause = FindButton(PC_PAUSE);
  int forward = FindButton(PC_FORWARD), volume = FindButton(PC_SETVOL, BT_ROUNDSLIDER);
  ASSERT_TRUE(play && stop && pause && forward && volume);
  EXPECT_EQ(window_.PlayButton(), play);

  auto [px, py] = Centre(play);
  Click(px, py);
  EXPECT_EQ(port_.waits, std::vector<int>{100}) << "shown pressed before it plays";
  // The test sets the state itself; without playing, the pause click below would issue nothing.
  port_.state.playing = port_.state.playerExists = true;
  window_.SetPlayButtonState(1, true);

  auto [ax, ay] = Centre(pause);
  Click(ax, ay);

  auto [fx, fy] = Centre(forward);
  window_.OnMouseMove(fx, fy);
  window_.OnButtonDown(MouseButton::kLeft, false, fx, fy);
  window_.TimerAutoRepeat();  // held for a timer tick
  window_.OnButtonUp(MouseButton::kLeft, fx, fy);
  window_.TimerAutoRepeat();  // released: no more

  // The knob: pressed at its top, dragged to its right side, released.
  const DESBUTTON& knob = *window_.Button(volume);
  // The knob's x and y are used as its centre and w as its radius, so both points lie 2 pixels
  // inside the rim.
  int top = knob.y - knob.w + 2, right = knob.x + knob.w - 2;
  window_.OnMouseMove(knob.x, top);
  window_.OnButtonDown(MouseButton::kLeft, false, knob.x, top);
  window_.OnMouseMove(right, knob.y);
  window_.OnButtonUp(MouseButton::kLeft, right, knob.y);
  // A move after the release must not issue a further volume command.
  window_.OnMouseMove(knob.x, top);

  auto [sx, sy] = Centre(stop);
  Click(sx, sy);

  // The repeat from the timer carries -1 instead of a button number. The knob's travel is 270
  // degrees with its top in the middle: the top is 135 / 270 of 65535, cut to 32767, and the right
  // side, 90 degrees further, is 225 / 270, cut to 54612.
  std::vector<IssuedCommand> expected = {
      {PC_PLAY, play, 0},  {PC_PAUSE, pause, 0},       {PC_FORWARD, forward, 0},
      {PC_FORWARD, -1, 0}, {PC_SETVOL, volume, 32767}, {PC_SETVOL, volume, 225 * 65535 / 270},
      {PC_STOP, stop, 0},
  };
  EXPECT_EQ(port_.commands, expected);
  EXPECT_EQ(port_.waits, (std::vector<int>{100, 100, 50}));
  EXPECT_FALSE(port_.captured);
  EXPECT_EQ(window_.SliderStep(volume), 65535 / knob.w / 4);
}

TEST_F(DefaultDesignWindow, PauseIsOnlyForAPlayingModule) {
  Load(2);  // Mini
  int pause = FindButton(PC_PAUSE);
  ASSERT_NE(pause, 0);
  auto [x, y] = Centre(pause);
  Click(x, y);
  EXPECT_TRUE(port_.commands.empty());
  port_.state.playing = true;
  Click(x, y);
  EXPECT_EQ(port_.CommandNumbers(), std::vector<int32_t>{PC_PAUSE});
}

}  // namespace
