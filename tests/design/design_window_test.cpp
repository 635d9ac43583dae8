// The loaded design on small designs made here: loading and its failures, the window buffer and
// shape, frames, glyph fields, sliders and the mouse events that become commands.
#include "design/design_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "design_writer.h"
#include "recording_port.h"
#include "support/corpus.h"

namespace {

// 160 x 64 is 10240 pixels, which fits the 14 bits BgColour has for a position, so no two
// background pixels share a colour.
constexpr int kW = 160, kH = 64;
// The values are indexes into the object table, so their order has to be that of the objects list
// in Basic().
enum Obj { kBack, kKey, kDigits, kText, kThumb, kTall, kWhole, kKnob, kBack2, kObjects };

// The colour tells where a pixel came from: (20, 20) is position 3220, or 0xC94, and gives 0x4C94.
// The range ends at 0x67FF, clear of the key, digit, thumb and knob colours, so a test can tell
// from one pixel what was drawn there.
uint16_t BgColour(int x, int y) {
  return static_cast<uint16_t>(0x4000 | ((y * kW + x) & 0x3FFF));
}
uint16_t KeyColour(int frame) {
  return static_cast<uint16_t>(0x7C00 + frame);
}
uint16_t DigitColour(int glyph) {
  return static_cast<uint16_t>(0x0300 + glyph);
}
constexpr uint16_t kThumbColour = 0x2222, kKnobColour = 0x3333;

// The background: window pixels, a last column of holes and one see-through pixel at (5, 5).
TestDesign Basic() {
  TestDesign d;
  TestPicture back(kW, kH, 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) back.at(x, y) = x == kW - 1 ? kHolePixel : BgColour(x, y);
  back.at(5, 5) = kSeeThroughPixel;
  // Four frames of 6 x 4 stacked downwards. The top left pixel of each frame is a hole, which the
  // mask and hover tests aim at.
  TestPicture key(6, 16, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 6; ++x)
      key.at(x, y) = (x == 0 && y % 4 == 0) ? kHolePixel : KeyColour(y / 4);
  // Eleven glyphs of three columns: the digits 0 to 9 and then the colon as glyph 10.
  TestPicture digits(33, 5, 0);
  for (int x = 0; x < 33; ++x)
    for (int y = 0; y < 5; ++y) digits.at(x, y) = DigitColour(x / 3);
  // 64 glyphs of two columns, running from the space (32) to the underscore (95). Glyph g has the
  // colour 0x0100 + g, so a test can turn a pixel back into its character.
  TestPicture text(128, 3, 0);
  for (int x = 0; x < 128; ++x)
    for (int y = 0; y < 3; ++y) text.at(x, y) = static_cast<uint16_t>(0x0100 + x / 2);
  // Everything but the pointer is a hole, so the background must show around it at whatever angle
  // the knob is drawn.
  TestPicture knob(8, 8, kHolePixel);
  for (int i = 0; i < 8; ++i) knob.at(i, i) = kKnobColour;  // a diagonal pointer
  TestPicture back2(kW, kH, 0x1111);

  // The numbers after the name are the step from one frame to the next, the frame width and the
  // frame height. Zeros are left for the loader to fill in, which FrameDefaults checks.
  d.objects = {TestObject("back.bmp", 0, 0, 0, OO_USEMASK),
               TestObject("key.bmp", 4, 6, 4, OO_YFRAMES | OO_USEMASK),
               TestObject("digits.bmp", 3, 3, 5, OO_XFRAMES),
               TestObject("text.bmp", 2, 2, 3, OO_XFRAMES),
               TestObject("thumb.bmp"),
               TestObject("tall.bmp", 8, 0, 0),
               TestObject("whole.bmp"),
               TestObject("knob.bmp", 0, 0, 0, OO_USEMASK),
               TestObject("back2.bmp")};
  // Kept in the order of the object indexes, because DamagedDesignsGiveTheirMessages removes
  // pictures by position: the first is the background and the one at kKey is the key.
  d.pictures = {{"back.bmp", back},
                {"key.bmp", key},
                {"digits.bmp", digits},
                {"text.bmp", text},
                {"thumb.bmp", TestPicture(10, 6, kThumbColour)},
                {"tall.bmp", TestPicture(5, 16, 0x1234)},
                {"whole.bmp", TestPicture(5, 16, 0x1235)},
                {"knob.bmp", knob},
                {"back2.bmp", back2}};
  d.schemes = {TestScheme{{}, kBack, 0, kW, kH}};
  return d;
}

class DesignWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set here and not on construction, as window_ is built after port_.
    port_.window = &window_;
    // The process id and the test's name keep tests that run side by side from writing to each
    // other's design.
    path_ = TempPath("design_window_" + std::to_string(getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".des");
  }
  void TearDown() override { std::filesystem::remove(path_); }

  // A failed write is reported with EXPECT because ASSERT can't be used in a function that returns
  // a value; the load then runs anyway and its result goes to the caller.
  DesignResult Load(const TestDesign& d, int scheme = 0) {
    // Each load is another design: the tables and pictures are read again.
    EXPECT_TRUE(d.Write(path_));
    window_.UnloadDesign();
    return window_.LoadDesign(path_, ++designs_, scheme);
  }
  // One button in scheme 0 of the basic design; its index is 1.
  DesignResult LoadWith(std::vector<DESBUTTON> buttons, uint32_t options = 0) {
    TestDesign d = Basic();
    d.schemes[0].buttons = std::move(buttons);
    d.schemes[0].options = options;
    DesignResult r = Load(d);
    EXPECT_TRUE(r.ok()) << r.message;
    return r;
  }
  // The move comes first, as with a real mouse, because it is the move that updates the focused
  // button and the hover state for that point.
  void Press(MouseButton b, int x, int y, bool twice = false) {
    window_.OnMouseMove(x, y);
    window_.OnButtonDown(b, twice, x, y);
  }
  // Press and release are at the same point on purpose: a release even one pixel away is not taken
  // as a click.
  void Click(MouseButton b, int x, int y) {
    Press(b, x, y);
    window_.OnButtonUp(b, x, y);
  }
  int Frame(int i) const { return window_.Button(i)->frame; }

  // Declared before window_, which is built with it. Members are destroyed in reverse order, so
  // the port also outlives the window.
  RecordingPort port_;
  DesignWindow window_{port_};
  std::string path_;
  int designs_ = 0;
};

TEST_F(DesignWindowTest, BufferIsTheBackgroundWithTheFrames) {
  // Object 200 lies beyond the nine in the table, so that button draws nothing. The one at (157,
  // 62) has room for three columns and two rows of its 6 x 4 frame.
  LoadWith({TestButton(kKey, 20, 10, 0, 0, PC_PLAY, UC_LBUTTONCLICK, BT_PLOTBUTTON),
            TestButton(200, 40, 10, 6, 4, PC_STOP, UC_LBUTTONCLICK, BT_PLOTBUTTON),  // no object
            TestButton(kKey, 157, 62, 0, 0, PC_NULL, UC_NULL, BT_PLOTBUTTON)});      // clipped
  ASSERT_EQ(window_.Width(), kW);
  ASSERT_EQ(window_.Height(), kH);
  ASSERT_EQ(window_.WindowBuffer().size(), size_t(kW) * kH);
  // One more than the buttons given, since index 0 is not one of them; FocusedButton() uses 0 for
  // no button.
  EXPECT_EQ(window_.ButtonCount(), 4);
  EXPECT_EQ(window_.Button(1)->w, 6) << "width 0 is the frame width";
  EXPECT_EQ(window_.Button(1)->h, 4);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // Expected in drawing order, background first and frames over it. The clipped key therefore
      // covers the background's holes in column 159 of the last two rows, while the hole in its
      // own corner leaves the background pixel at (157, 62).
      uint16_t expect = x == kW - 1          ? kHolePixel
                        : (x == 5 && y == 5) ? kSeeThroughPixel
                                             : BgColour(x, y);
      bool inKey = (x >= 20 && x < 26 && y >= 10 && y < 14) || (x >= 157 && y >= 62);
      bool hole = (x == 20 && y == 10) || (x == 157 && y == 62);
      if (inKey && !hole) expect = KeyColour(0);
      ASSERT_EQ(window_.WindowPixel(x, y), expect) << x << "," << y;
    }
  // Bottom-up rows: the first row of the buffer is the window's bottom row.
  EXPECT_EQ(window_.WindowBuffer()[0], BgColour(0, kH - 1));
  ASSERT_EQ(window_.PaintedRects().size(), 1u) << "a load paints the whole window";
  // The right and bottom edges of a painted rectangle are inclusive.
  EXPECT_EQ(window_.PaintedRects()[0].right, kW - 1);
  EXPECT_EQ(window_.PaintedRects()[0].bottom, kH - 1);
}

TEST_F(DesignWindowTest, RegionLeavesOutTheTransparentPixels) {
  LoadWith({});
  // Counts how often a pixel is covered, so overlapping rectangles show up as 2 and gaps as 0,
  // which a plain inside or outside test would miss.
  std::vector<int> covered(size_t(kW) * kH, 0);
  for (const RegionRect& r : window_.WindowRegion())
    for (int y = r.top; y < r.top + r.height; ++y)
      for (int x = r.left; x < r.left + r.width; ++x) ++covered[size_t(y) * kW + x];
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      bool inside = x != kW - 1 && !(x == 5 && y == 5);
      EXPECT_EQ(covered[size_t(y) * kW + x], inside ? 1 : 0) << x << "," << y;
      EXPECT_EQ(window_.InWindowRegion(x, y), inside);
    }
  // The four are rows 0 to 4, the parts of row 5 on either side of the see-through pixel, and rows
  // 6 to 63.
  EXPECT_LE(window_.WindowRegion().size(), 4u) << "plain rows share rectangles";

  TestDesign plain = Basic();
  plain.schemes[0].background = kBack2;  // no OO_USEMASK: the whole window
  ASSERT_TRUE(Load(plain).ok());
  ASSERT_EQ(window_.WindowRegion().size(), 1u);
  EXPECT_EQ(window_.WindowRegion()[0].width, kW);
  EXPECT_EQ(window_.WindowRegion()[0].height, kH);
}

TEST_F(DesignWindowTest, FrameDefaults) {
  LoadWith({TestButton(kTall, 0, 0, 0, 0, 0, 0, BT_PLOTBUTTON),
            TestButton(kWhole, 10, 0, 0, 0, 0, 0, BT_PLOTBUTTON)});
  const DESOBJECT* tall = window_.Object(kTall);
  // Frame width 0 becomes the picture's width.
  EXPECT_EQ(tall->frameWidth, 5);
  EXPECT_EQ(tall->frameHeight, 8) << "frame height 0 is the step";
  const DESOBJECT* whole = window_.Object(kWhole);
  EXPECT_EQ(whole->step, 16) << "both 0: the picture height";
  EXPECT_EQ(whole->frameHeight, 16);
  EXPECT_EQ(whole->width, 5);
  // Stride counts pixels and equals the width, so none of the padding that BMP rows have up to a
  // four-byte boundary is kept in memory.
  EXPECT_EQ(whole->stride, 5);
  EXPECT_EQ(window_.Button(2)->h, 16);
}

TEST_F(DesignWindowTest, MissingSchemeFallsBackToTheFirst) {
  TestDesign d = Basic();
  d.schemes.push_back(TestScheme{{}, kBack2, 0, 100, 40});
  // The design has schemes 0 and 1, so these are the first index past the end, two further ones
  // and a negative one. A wrong index is a warning and not a failure: the window is usable
  // afterwards with scheme 0.
  for (int scheme : {2, 3, 40, -1}) {
    window_.UnloadDesign();
    DesignResult r = Load(d, scheme);
    EXPECT_EQ(r.status, DesignStatus::kWarning) << scheme;
    EXPECT_EQ(r.message, kMissingScheme);
    EXPECT_EQ(window_.LoadedScheme(), 0);
    EXPECT_EQ(window_.Width(), kW);
  }
  window_.UnloadDesign();
  // The last valid index loads without a warning, and the width of 100 tells it apart from the
  // fallback's 160.
  EXPECT_EQ(Load(d, 1).status, DesignStatus::kOk);
  EXPECT_EQ(window_.Width(), 100);
}

TEST_F(DesignWindowTest, SchemeSwitchKeepsThePicturesItStillUses) {
  TestDesign d = Basic();
  d.schemes[0].buttons = {TestButton(kKey, 0, 0, 0, 0, 0, 0, BT_PLOTBUTTON),
                          TestButton(kTall, 10, 0, 0, 0, 0, 0, BT_PLOTBUTTON)};
  d.schemes.push_back(TestScheme{{TestButton(kKey, 0, 0, 0, 0, 0, 0, BT_PLOTBUTTON),
                                  TestButton(kWhole, 10, 0, 0, 0, 0, 0, BT_PLOTBUTTON)},
                                 kBack2,
                                 0,
                                 kW,
                                 kH});
  ASSERT_TRUE(d.Write(path_));
  // The test goes through SwitchDesign with a list because Load() unloads the design first, which
  // would drop the pictures whose reuse is checked here.
  DesignList list;
  list.found = true;
  list.designs.push_back(DESIGNENTRY{path_, "Test", "Tester", {"A", "B"}, 2, 0});
  ASSERT_TRUE(window_.SwitchDesign(list, 0, 0).ok());
  // PicturesLoaded() counts reads since the start and not the pictures held, so it never goes down
  // when pictures are freed.
  EXPECT_EQ(window_.PicturesLoaded(), 3);  // background, key, tall
  ASSERT_TRUE(window_.SwitchDesign(list, 0, 1).ok());
  EXPECT_EQ(window_.PicturesLoaded(), 5) << "only the second background and whole are read";
  EXPECT_TRUE(window_.HasPicture(kKey));
  EXPECT_TRUE(window_.HasPicture(kWhole));
  EXPECT_FALSE(window_.HasPicture(kTall)) << "no longer used";
  EXPECT_FALSE(window_.HasPicture(kBack));
  EXPECT_FALSE(window_.HasPicture(kDigits)) << "never used";
  ASSERT_TRUE(window_.SwitchDesign(list, 0, 1).ok());
  EXPECT_EQ(window_.PicturesLoaded(), 5) << "same scheme: nothing happens";
  ASSERT_TRUE(window_.SwitchDesign(list, 0, 0).ok());
  // The first background and tall were dropped by the switch and are read again, 5 + 2. The key
  // was used by both schemes and has been read once.
  EXPECT_EQ(window_.PicturesLoaded(), 7);
  EXPECT_EQ(window_.WindowPixel(20, 20), BgColour(20, 20));
  // Frees pictures even if the current scheme uses them.
  window_.FreeObjects();
  EXPECT_FALSE(window_.HasPicture(kKey));
}

TEST_F(DesignWindowTest, DamagedDesignsGiveTheirMessages) {
  EXPECT_EQ(window_.LoadDesign(path_ + ".missing", 0, 0).message, kOpenDesignFailed);
  struct Case {
    const char* what;
    std::function<void(TestDesign&)> damage;
    const char* message;
  };
  // Each case makes one change to a fresh basic design, so the message can come from that change
  // alone.
  const Case cases[] = {
      {"no Buttons.dat", [](TestDesign& d) { d.writeButtons = false; }, kButtonsFailed},
      {"no Objects.dat", [](TestDesign& d) { d.writeObjects = false; }, kObjectsFailed},
      {"picture missing", [](TestDesign& d) { d.pictures.erase(d.pictures.begin()); },
       kObjectSizeFailed},
      {"no schemes", [](TestDesign& d) { d.schemes.clear(); }, kButtonsFailed},
      {"empty window", [](TestDesign& d) { d.schemes[0].width = 0; }, kButtonsFailed},
      {"huge window", [](TestDesign& d) { d.schemes[0].height = 1 << 30; }, kButtonsFailed},
      {"scheme too long",
       [](TestDesign& d) {
         // More buttons than a scheme may have. The design is refused as a whole and not cut to
         // the buttons that fit.
         d.schemes[0].buttons.assign(300, TestButton(kKey, 0, 0, 0, 0, 0, 0, BT_PLOTBUTTON));
       },
       kButtonsFailed},
  };
  // A run-length picture of a few bytes whose header claims 8192 x 8192 pixels.
  auto huge = [](TestDesign& d) {
    std::vector<uint8_t> bmp = BmpOf(TestPicture(1, 1, 0));
    // In a BMP header the width is at byte 18, the height at 22, the bits per pixel at 28 and the
    // compression at 30. The bytes 0, 0x20 make 8192, and compression 1 is 8-bit run-length
    // coding, for which a tiny file may claim over 67 million pixels.
    bmp[18] = 0, bmp[19] = 0x20, bmp[22] = 0, bmp[23] = 0x20, bmp[28] = 8, bmp[30] = 1;
    d.pictures.erase(d.pictures.begin() + kKey);
    // Written as raw bytes, so the changed header reaches the archive as it is. The ordinary
    // key.bmp is taken out first, leaving one member of that name.
    d.rawMembers.push_back({"key.bmp", bmp});
    // The button is needed because a picture no button uses is not read, and its size would then
    // not matter.
    d.schemes[0].buttons = {TestButton(kKey, 0, 0, 0, 0, 0, 0, BT_PLOTBUTTON)};
  };
  // The undamaged design has to load, or the failures below would prove nothing.
  EXPECT_TRUE(Load(Basic()).ok());
  TestDesign big = Basic();
  huge(big);
  EXPECT_EQ(Load(big).message, kObjectReadFailed) << "more pixels than a design may hold";
  for (const Case& c : cases) {
    TestDesign d = Basic();
    c.damage(d);
    window_.UnloadDesign();
    DesignResult r = Load(d);
    EXPECT_TRUE(r.fatal()) << c.what;
    EXPECT_EQ(r.message, c.message) << c.what;
    EXPECT_FALSE(window_.Loaded());
    window_.OnMouseMove(3, 3);  // nothing loaded: events do nothing
    window_.OnButtonDown(MouseButton::kLeft, false, 3, 3);
    EXPECT_FALSE(window_.PaintWindow());
  }
}

// A plain key has frame 0 for released and 1 for pressed. A mouse-sensitive one has 0 for idle, 1
// for the mouse over it, 2 for on with the mouse over it, and 3 for on with the mouse elsewhere.
// The last is reached by latching buttons, as a held one is let go when the mouse leaves.
TEST_F(DesignWindowTest, FramesFollowTheStateTable) {
  // A plain key and a mouse-sensitive one, both held while pressed.
  LoadWith({TestButton(kKey, 10, 10, 0, 0, PC_REWIND, UC_LBUTTON | UC_SAFLONG, BT_PLOTBUTTON),
            TestButton(kKey, 30, 10, 0, 0, PC_FORWARD, UC_LBUTTON | UC_SAFLONG | UC_MOUSESENSITIVE,
                       BT_PLOTBUTTON)});
  window_.OnMouseMove(12, 11);
  EXPECT_EQ(Frame(1), 0) << "not mouse-sensitive: over shows nothing";
  window_.OnButtonDown(MouseButton::kLeft, false, 12, 11);
  EXPECT_EQ(Frame(1), 1);
  EXPECT_EQ(window_.WindowPixel(12, 11), KeyColour(1)) << "painted at once";
  window_.OnButtonUp(MouseButton::kLeft, 12, 11);
  EXPECT_EQ(Frame(1), 0);

  window_.OnMouseMove(32, 11);
  EXPECT_EQ(Frame(2), 1) << "over";
  window_.OnButtonDown(MouseButton::kLeft, false, 32, 11);
  EXPECT_EQ(Frame(2), 2) << "on and over";
  window_.OnMouseMove(80, 40);
  EXPECT_EQ(Frame(2), 0) << "leaving releases it";
  // Hovering looks at the frame's mask even though this button does not have UC_USEMASK.
  window_.OnMouseMove(30, 10);
  EXPECT_EQ(Frame(2), 0) << "the frame's hole at its corner is not over it";
  // One command per press, issued on the way down; the release, the hover and leaving the button
  // add none.
  EXPECT_EQ(port_.CommandNumbers(), (std::vector<int32_t>{PC_REWIND, PC_FORWARD}));
  EXPECT_EQ(window_.WindowPixel(32, 11), KeyColour(0));
}

TEST_F(DesignWindowTest, PressedForATenthOfASecondBeforeTheCommand) {
  LoadWith(
      {TestButton(kKey, 10, 10, 0, 0, PC_PLAY, UC_LBUTTONCLICK | UC_SAF01SEC, BT_PLOTBUTTON),
       TestButton(kKey, 30, 10, 0, 0, PC_STOP, UC_LBUTTONCLICK | UC_SAFNOWAIT, BT_PLOTBUTTON)});
  std::vector<std::string> events;
  port_.onWait = [&](int ms) {
    // The two digits tell whether the first and the second button show their pressed frame while
    // the port is asked to wait. This proves that the frame is already painted before the wait
    // begins.
    events.push_back("wait " + std::to_string(ms) + " showing " +
                     std::to_string(window_.WindowPixel(12, 11) == KeyColour(1)) +
                     std::to_string(window_.WindowPixel(32, 11) == KeyColour(1)));
  };
  port_.onCommand = [&](int32_t c, int32_t) { events.push_back("command " + std::to_string(c)); };
  Click(MouseButton::kLeft, 12, 11);
  Click(MouseButton::kLeft, 32, 11);
  // With UC_SAF01SEC the 100 ms pass before the command is issued. With UC_SAFNOWAIT the command
  // goes out first, and the pressed frame is then kept for 50 ms.
  EXPECT_EQ(events, (std::vector<std::string>{"wait 100 showing 10", "command 1", "command 3",
                                              "wait 50 showing 01"}));
  EXPECT_EQ(window_.WindowPixel(12, 11), KeyColour(0));
  EXPECT_EQ(window_.WindowPixel(32, 11), KeyColour(0));
}

TEST_F(DesignWindowTest, LatchingButtonsAlternate) {
  LoadWith({TestButton(kKey, 10, 10, 0, 0, PC_REPEATM, UC_LBUTTONCLICK | UC_SAFXOR, BT_PLOTBUTTON),
            TestButton(kKey, 30, 10, 0, 0, PC_REPEATP,
                       UC_LBUTTONCLICK | UC_SAFXOR | UC_MOUSESENSITIVE, BT_PLOTBUTTON)});
  std::vector<int> plain, sensitive;
  // The sensitive button is read twice a round, first with the mouse on it and then away: 2 and 3
  // when it is latched, 1 and 0 when it is let go again.
  for (int i = 0; i < 3; ++i) {
    Click(MouseButton::kLeft, 12, 11);
    window_.OnMouseMove(80, 40);
    plain.push_back(Frame(1));
    Click(MouseButton::kLeft, 32, 11);
    sensitive.push_back(Frame(2));
    window_.OnMouseMove(80, 40);
    sensitive.push_back(Frame(2));
  }
  EXPECT_EQ(plain, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(sensitive, (std::vector<int>{2, 3, 1, 0, 2, 3}));
  // Letting a switch go issues its command just as latching it does: three rounds of two clicks.
  EXPECT_EQ(port_.commands.size(), 6u);
}

TEST_F(DesignWindowTest, ReleasingAPressedSwitchOfACommand) {
  LoadWith({TestButton(kKey, 10, 10, 0, 0, PC_PAUSE, UC_LBUTTONCLICK | UC_SAFXOR, BT_PLOTBUTTON),
            TestButton(kKey, 30, 10, 0, 0, PC_PAUSE,
                       UC_LBUTTONCLICK | UC_SAFXOR | UC_MOUSESENSITIVE, BT_PLOTBUTTON),
            TestButton(kKey, 50, 10, 0, 0, PC_PLAY, UC_LBUTTONCLICK | UC_SAFXOR, BT_PLOTBUTTON)});
  Click(MouseButton::kLeft, 12, 11);
  Click(MouseButton::kLeft, 32, 11);
  Click(MouseButton::kLeft, 52, 11);
  for (int i : {1, 2, 3}) ASSERT_NE(window_.Button(i)->state & kButtonOn, 0) << i;
  // Works by command number and not by button, so both switches for PC_PAUSE go up in one call.
  window_.ReleaseButtons(PC_PAUSE);
  EXPECT_EQ(window_.Button(1)->state & kButtonOn, 0);
  EXPECT_EQ(window_.Button(1)->frame, 0);
  EXPECT_EQ(window_.Button(2)->state & kButtonOn, 0);
  // Only the on state is cleared; whether the mouse is over the button still decides between
  // frames 1 and 0.
  EXPECT_EQ(window_.Button(2)->frame, (window_.Button(2)->state & kButtonOver) ? 1 : 0);
  EXPECT_NE(window_.Button(3)->state & kButtonOn, 0) << "another command's switch stays down";
}

TEST_F(DesignWindowTest, OnlyTheEventsAButtonTakes) {
  LoadWith(
      {TestButton(kKey, 10, 10, 0, 0, PC_PLAY, UC_LBUTTONCLICK, BT_PLOTBUTTON),
       TestButton(kKey, 30, 10, 0, 0, PC_OPEN, UC_DLBUTTON, BT_PLOTBUTTON),
       TestButton(kKey, 50, 10, 0, 0, PC_PAUSE, UC_LBUTTONCLICK | UC_ONLYPLAYING, BT_PLOTBUTTON),
       TestButton(kKey, 70, 10, 0, 0, PC_NEXT, UC_LBUTTONCLICK | UC_USEMASK, BT_PLOTBUTTON)});
  Click(MouseButton::kRight, 12, 11);
  Press(MouseButton::kLeft, 12, 11);
  window_.OnMouseMove(13, 11);
  window_.OnButtonUp(MouseButton::kLeft, 13, 11);  // released a pixel away: no click
  EXPECT_TRUE(port_.commands.empty());
  Click(MouseButton::kLeft, 50, 11);  // only while playing
  Click(MouseButton::kLeft, 70, 10);  // a hole of the frame with UC_USEMASK
  EXPECT_TRUE(port_.commands.empty());

  Click(MouseButton::kLeft, 12, 11);
  // A double-click: press, release (a click of its own), the second press, release (no click).
  Click(MouseButton::kLeft, 32, 11);
  window_.OnButtonDown(MouseButton::kLeft, true, 32, 11);
  window_.OnButtonUp(MouseButton::kLeft, 32, 11);
  // The same click at (50, 11) that was ignored above now issues PC_PAUSE.
  port_.state.playing = true;
  Click(MouseButton::kLeft, 50, 11);
  // One pixel to the right of the hole tried above, in the same row of the same button.
  Click(MouseButton::kLeft, 71, 10);
  EXPECT_EQ(port_.CommandNumbers(), (std::vector<int32_t>{PC_PLAY, PC_OPEN, PC_PAUSE, PC_NEXT}));
  EXPECT_EQ(port_.commands[0].button, 1);
}

// The first area covers x 0 to 49 and y 0 to 29, the second x 20 to 69 and y 10 to 39. (25, 15)
// lies in both and goes to the first in table order; (60, 35) lies in the second alone.
TEST_F(DesignWindowTest, OverlappingButtonsAndContinueSearch) {
  DESBUTTON first = TestButton(kBack, 0, 0, 50, 30, PC_NEXT, UC_LBUTTONCLICK, BT_ONLYPLACE);
  DESBUTTON second = TestButton(kBack, 20, 10, 50, 30, PC_PREV, UC_LBUTTONCLICK, BT_ONLYPLACE);
  LoadWith({first, second});
  Click(MouseButton::kLeft, 25, 15);
  Click(MouseButton::kLeft, 60, 35);
  EXPECT_EQ(port_.CommandNumbers(), (std::vector<int32_t>{PC_NEXT, PC_PREV}));

  port_.commands.clear();
  // With this flag the search goes on after the button has taken the event, so one click reaches
  // both buttons in table order.
  first.flags |= UC_CONTINUESEARCH;
  LoadWith({first, second});
  Click(MouseButton::kLeft, 25, 15);
  EXPECT_EQ(port_.CommandNumbers(), (std::vector<int32_t>{PC_NEXT, PC_PREV}));
}

TEST_F(DesignWindowTest, CommandThatSwitchesTheSchemeEndsTheDispatch) {
  TestDesign d = Basic();
  // Both buttons cover the same area and the first lets the search go on, so PC_PREV would follow
  // if the dispatch did not notice that the scheme had changed.
  d.schemes[0].buttons = {TestButton(kBack, 0, 0, 50, 30, PC_SCHEMENEXT,
                                     UC_LBUTTONCLICK | UC_CONTINUESEARCH, BT_ONLYPLACE),
                          TestButton(kBack, 0, 0, 50, 30, PC_PREV, UC_LBUTTONCLICK, BT_ONLYPLACE)};
  d.schemes.push_back(TestScheme{{}, kBack2, 0, 30, 20});
  ASSERT_TRUE(d.Write(path_));
  DesignList list;
  list.found = true;
  list.designs.push_back(DESIGNENTRY{path_, "Test", "Tester", {"A", "B"}, 2, 0});
  ASSERT_TRUE(window_.SwitchDesign(list, 0, 0).ok());
  // The switch happens inside the dispatch of the click and replaces the button table being
  // searched; the loop must not touch the old buttons after the command returns.
  port_.onCommand = [&](int32_t c, int32_t) {
    if (c == PC_SCHEMENEXT) {
      EXPECT_TRUE(window_.SwitchDesign(list, 0, 1).ok());
    }
  };
  Click(MouseButton::kLeft, 10, 10);
  EXPECT_EQ(port_.CommandNumbers(), (std::vector<int32_t>{PC_SCHEMENEXT}));
  EXPECT_EQ(window_.LoadedScheme(), 1);
  EXPECT_EQ(window_.Width(), 30);
}

TEST_F(DesignWindowTest, RoundSliderAngles) {
  // For a round slider the button's position is the centre, its width the radius and its height
  // the distance from that radius that still counts as a hit: here a ring from about 15 to 25
  // pixels around (60, 30).
  LoadWith({TestButton(kKnob, 60, 30, 20, 5, PC_SETVOL, UC_LBUTTON | UC_NORESET, BT_ROUNDSLIDER)});
  // Degrees from straight down through the left side; -1: no hit.
  struct Case {
    int degrees;
    int value;
  };
  // The scale runs over 270 degrees, from 45 to 315. At 90 degrees the value is 45 * 65535 / 270 =
  // 10922, cut down. A little beyond either end still hits and is held at 0 or 65535; the gap at
  // the bottom does not.
  for (Case c : {Case{30, -1},
                 {40, 0},
                 {90, 10922},
                 {180, 32767},
                 {315, 65535},
                 {320, 65535},
                 {329, 65535},
                 {335, -1},
                 {0, -1}}) {
    double t = c.degrees * 3.14159265358979 / 180;
    // The sine is negated because the angle grows from the bottom over the left side: 90 degrees
    // gives (40, 30). At 315 degrees both offsets round to 14, so the point stays on the exact
    // diagonal.
    int x = 60 + static_cast<int>(std::lround(-20 * std::sin(t)));
    int y = 30 + static_cast<int>(std::lround(20 * std::cos(t)));
    window_.OnMouseMove(x, y);
    EXPECT_EQ(window_.FocusedButton(), c.value < 0 ? 0 : 1) << c.degrees;
    if (c.value >= 0) {
      // Moving over the slider is enough to set its value; nothing has been pressed.
      EXPECT_EQ(window_.Button(1)->value, c.value) << c.degrees;
    }
  }
  window_.OnMouseMove(60, 30 + 14);  // inside the ring's inner edge
  EXPECT_EQ(window_.FocusedButton(), 0);
  window_.OnMouseMove(60, 30 - 24);
  EXPECT_EQ(window_.FocusedButton(), 1);
  // A quarter of the range per pixel of radius: 65535 / 20 is 3276 in whole numbers, and a quarter
  // of that is 819.
  EXPECT_EQ(window_.SliderStep(1), 65535 / 20 / 4);
}

TEST_F(DesignWindowTest, KnobTurnsWithTheVolume) {
  LoadWith({TestButton(kKnob, 60, 30, 6, 3, PC_SETVOL, UC_LBUTTON, BT_ROUNDSLIDER)});
  // Copies the 21 x 21 pixels around the centre, more than the 8 x 8 knob can reach when turned.
  auto knob = [&] {
    std::vector<uint16_t> area;
    for (int y = 20; y < 41; ++y)
      for (int x = 50; x < 71; ++x) area.push_back(window_.WindowPixel(x, y));
    return area;
  };
  auto count = [](const std::vector<uint16_t>& a) {
    return std::count(a.begin(), a.end(), kKnobColour);
  };
  std::vector<uint16_t> full = knob();  // the port's volume starts at 65535
  port_.state.volume = 0;
  // Changing the port's state paints nothing by itself. The button has to be marked, and with true
  // it is drawn again before the call returns.
  window_.MarkRedraw(1, true);
  std::vector<uint16_t> low = knob();
  EXPECT_NE(full, low);
  // The pointer has eight pixels before it is turned. Rounding to whole pixels can change that
  // number, so a lower bound is checked.
  EXPECT_GE(count(full), 6);
  EXPECT_GE(count(low), 6);
  // Value 0 turns the pointer (top-left to bottom-right) by -90 degrees: it runs from
  // bottom-left to top-right through the centre.
  EXPECT_EQ(window_.WindowPixel(57, 32), kKnobColour);
  EXPECT_EQ(window_.WindowPixel(61, 28), kKnobColour);
  // Up and left of the centre, the side the turned pointer no longer touches, so the background
  // must show through the knob's holes.
  EXPECT_EQ(window_.WindowPixel(57, 28), BgColour(57, 28));
  EXPECT_EQ(window_.WindowPixel(0, 0), BgColour(0, 0)) << "nothing drawn outside";
}

TEST_F(DesignWindowTest, TrackBarValuesAndThumb) {
  LoadWith({TestButton(kThumb, 20, 40, 100, 4, PC_SETBAL, UC_LBUTTON | UC_NORESET, BT_TRACKBAR)});
  // The thumb's left edge travels the 100 pixels of the track, so the area that takes the mouse is
  // longer by the thumb's width of 10.
  EXPECT_EQ(window_.ButtonRect(1).right, 20 + 100 + 10);
  struct Case {
    int dx;
    int value;
  };
  // Half the thumb's width, 5, is taken off so that the mouse holds the thumb by its middle: dx 55
  // gives 50 * 65535 / 100 = 32767. Results outside the range are held at its ends, which is why 0
  // and 109 still hit; 110 is past the thumb's last position.
  for (Case c :
       {Case{5, 0}, {0, 0}, {55, 32767}, {105, 65535}, {109, 65535}, {110, -1}, {-1, -1}}) {
    window_.OnMouseMove(20 + c.dx, 43);
    EXPECT_EQ(window_.FocusedButton(), c.value < 0 ? 0 : 1) << c.dx;
    if (c.value >= 0) {
      EXPECT_EQ(window_.Button(1)->value, c.value) << c.dx;
    }
  }
  // dy is 7 here, so the distance is exactly 4 and just misses. The 3 is half the thumb's height,
  // and the 4 is the button's height.
  window_.OnMouseMove(25, 43 + 4);  // |dy - 3| must stay below 4
  EXPECT_EQ(window_.FocusedButton(), 0);
  // The range over the length of the track, 65535 / 100, so a step moves the thumb by about one
  // pixel.
  EXPECT_EQ(window_.SliderStep(1), 655);

  // The left edge is 20 + balance * 100 / 65535, so 32768 gives 70. Going through three positions
  // also shows that the thumb's former place is filled with background again.
  for (auto [balance, left] : {std::pair{0, 20}, {32768, 70}, {65535, 120}}) {
    port_.state.balance = static_cast<uint16_t>(balance);
    window_.MarkRedraw(1, true);
    for (int x = 20; x < 131; ++x) {
      bool thumb = x >= left && x < left + 10;
      ASSERT_EQ(window_.WindowPixel(x, 42), thumb ? kThumbColour : BgColour(x, 42))
          << balance << " at " << x;
    }
  }
}

TEST_F(DesignWindowTest, PressedSliderFollowsTheMouse) {
  LoadWith({TestButton(kThumb, 20, 40, 100, 4, PC_SETBAL, UC_LBUTTON | UC_NORESET, BT_TRACKBAR)});
  Press(MouseButton::kLeft, 25, 43);
  window_.OnMouseMove(75, 43);
  window_.OnButtonUp(MouseButton::kLeft, 75, 43);
  window_.OnMouseMove(100, 43);  // released: moves issue nothing
  // The press gives value 0 and the move to x = 75 gives the middle. The release adds no command
  // of its own, and it gives up the mouse capture.
  ASSERT_EQ(port_.commands.size(), 2u);
  EXPECT_EQ(port_.commands[0], (IssuedCommand{PC_SETBAL, 1, 0}));
  EXPECT_EQ(port_.commands[1], (IssuedCommand{PC_SETBAL, 1, 50 * 65535 / 100}));
  EXPECT_FALSE(port_.captured);
}

// The field has 12 characters: eight for the name and four for the extension with its dot, each
// padded with spaces. A longer name keeps its last eight characters, ABCDEFGHIJKL becoming
// EFGHIJKL. Without a dot the last four characters take the extension's place, so ABCDE is split
// into A and BCDE. Folders are dropped and letters keep their case.
TEST(NameField, LaysOutNameAndExtension) {
  struct Case {
    const char* path;
    const char* field;
  };
  for (Case c : {Case{"/music/ABCDEFGHIJKL.MOD", "EFGHIJKL.MOD"},
                 {"/music/ABCD.XM", "ABCD    .XM "},
                 {"ABCDE", "A       BCDE"},
                 {"", "            "},
                 {"/music/", "            "},
                 {"/a/satell.s3m", "satell  .s3m"},
                 {"x.it", "x       .it "}}) {
    EXPECT_EQ(NameField(c.path), c.field) << c.path;
  }
}

TEST_F(DesignWindowTest, DigitsAndNameFields) {
  LoadWith({TestButton(kDigits, 10, 10, 6, 5, PC_NULL, 0, BT_TIMESEC),
            TestButton(kText, 10, 30, 24, 3, PC_NULL, 0, BT_NAMEPLACE),
            TestButton(kDigits, 40, 10, 9, 5, PC_NULL, 0, BT_ACTPATPLACE)});
  // The reverse of DigitColour: gives the number of the glyph drawn at a pixel.
  auto glyphAt = [&](int x, int y) { return window_.WindowPixel(x, y) - DigitColour(0); };
  EXPECT_EQ(glyphAt(10, 10), 10) << "stopped: ':'";
  EXPECT_EQ(glyphAt(13, 10), 10);
  port_.state.playing = port_.state.playerExists = true;
  port_.state.seconds = 7;
  // Orders count from 0 but are shown from 1, in three digits: 11 appears as 012.
  port_.state.order = 11;
  port_.state.fileName = "/music/ABCDEFGHIJKL.mod";
  // The fields read the port's state when they are drawn, so the new values stay invisible until
  // this call.
  window_.UpdateButtons(true, BT_DRAWMASK);
  EXPECT_EQ(glyphAt(10, 10), 0);
  EXPECT_EQ(glyphAt(13, 10), 7);
  EXPECT_EQ(glyphAt(40, 10), 0);
  EXPECT_EQ(glyphAt(43, 10), 1);
  EXPECT_EQ(glyphAt(46, 10), 2);
  // Upper-case glyphs for the lower-case extension: "EFGHIJKL.MOD".
  std::string shown;
  // Glyphs are two columns apart. Taking 0x0100 off the colour gives the glyph's number, and
  // adding 32 gives its character.
  for (int i = 0; i < 12; ++i)
    shown += static_cast<char>(window_.WindowPixel(10 + 2 * i, 30) - 0x0100 + 32);
  EXPECT_EQ(shown, "EFGHIJKL.MOD");
}

TEST_F(DesignWindowTest, IndicatorsAndThePlayButton) {
  LoadWith({TestButton(kKey, 10, 10, 0, 0, PC_NULL, 0, BT_STEREO),
            TestButton(kKey, 20, 10, 0, 0, PC_NULL, 0, BT_SURROUND),
            TestButton(kKey, 30, 10, 0, 0, PC_NULL, 0, BT_MINUS),
            TestButton(kKey, 40, 10, 0, 0, PC_PLAY, UC_MOUSESENSITIVE, BT_PLAY3STATE),
            TestButton(kKey, 50, 10, 0, 0, PC_NULL, 0, BT_FOCUS)});
  // Loading already sets the indicators from the port's state, with no update call before it.
  EXPECT_EQ(Frame(1), 1) << "stereo is on";
  EXPECT_EQ(Frame(2), 0);
  EXPECT_EQ(Frame(3), 0);
  EXPECT_EQ(Frame(5), 0);
  EXPECT_EQ(window_.PlayButton(), 4);
  port_.state.playing = true;
  port_.state.remainingTime = true;
  port_.state.stereo = false;
  port_.state.foreground = false;
  // Covers one class of buttons. The stereo and remaining time indicators change here, while the
  // focus button keeps its old frame until its own class is asked for.
  window_.UpdateButtons(true, BT_REDRAWMODES);
  EXPECT_EQ(Frame(1), 0);
  EXPECT_EQ(Frame(3), 1);
  EXPECT_EQ(Frame(5), 0) << "not in the class asked for";
  window_.UpdateButtons(true, BT_REDRAWFOCUS);
  EXPECT_EQ(Frame(5), 1);
  window_.SetPlayButtonState(1, true);
  EXPECT_EQ(Frame(4), 2) << "mouse-sensitive play button: state + 1";
  EXPECT_EQ(window_.WindowPixel(42, 11), KeyColour(2));
  // State 0 stays at frame 0; the shift by one applies to the state above it, since frame 1 is the
  // hover frame of a mouse-sensitive button.
  window_.SetPlayButtonState(0, true);
  EXPECT_EQ(Frame(4), 0);
  ASSERT_EQ(window_.PaintedRects().size(), 1u) << "only the play button was drawn again";
  ButtonBox painted = window_.PaintedRects()[0];
  EXPECT_EQ(painted.left, 40);
  EXPECT_EQ(painted.top, 10);
  // The last column of the 6 pixel frame is 45, and the painted rectangle reaches two pixels
  // further. The bottom edge has the same margin; left and top have none.
  EXPECT_EQ(painted.right, 40 + 5 + 2);
  EXPECT_EQ(painted.bottom, 10 + 3 + 2);
}

TEST_F(DesignWindowTest, ForcedSettingsAndOptions) {
  LoadWith({}, SO_GOONTOP | SO_NOTASKBAR | SO_GOTOLUCORNER | SO_NOSYSTEMTRAY);
  EXPECT_TRUE(window_.RemovesAlwaysOnTop());
  EXPECT_FALSE(window_.SavesWindowPosition());
  EXPECT_EQ(window_.WindowLeft(), 0);
  std::vector<ForcedSetting> forced = window_.ForcedSettings();
  // The settings come in a fixed order, so the test can go by index: position, always on top,
  // taskbar item, tray icon.
  ASSERT_EQ(forced.size(), 4u);
  EXPECT_EQ(forced[0].setting, ForcedSettingId::kWindowPosition);
  EXPECT_EQ(forced[1].setting, ForcedSettingId::kAlwaysOnTop);
  EXPECT_EQ(forced[1].value, 1);
  EXPECT_EQ(forced[2].setting, ForcedSettingId::kTaskbarItem);
  EXPECT_EQ(forced[3].setting, ForcedSettingId::kTrayIcon);
  window_.UnloadDesign();

  window_.SetWindowPosition(300, 200);
  LoadWith({});
  EXPECT_TRUE(window_.ForcedSettings().empty());
  EXPECT_FALSE(window_.RemovesAlwaysOnTop());
  EXPECT_TRUE(window_.SavesWindowPosition());
  EXPECT_EQ(window_.WindowLeft(), 300);
  EXPECT_EQ(window_.WindowTop(), 200);
  window_.SetWindowPosition(310, 220);  // moved
  LoadWith({}, SO_GOTOLUCORNER);
  EXPECT_EQ(window_.WindowLeft(), 0);
  // A position reported while a scheme holds the corner is ignored. If it were remembered, the
  // next ordinary scheme would open at (5, 5) and not at (310, 220).
  window_.SetWindowPosition(5, 5);  // the corner stays
  EXPECT_EQ(window_.WindowLeft(), 0);
  LoadWith({});
  EXPECT_EQ(window_.WindowLeft(), 310) << "back where the ordinary scheme was";
  EXPECT_EQ(window_.WindowTop(), 220);
}

TEST_F(DesignWindowTest, DragAreaMovesTheWindow) {
  LoadWith({TestButton(kBack, 0, 0, 50, 20, PC_MOVING, UC_LBUTTON, BT_ONLYPLACE)});
  // The press only issues PC_MOVING; it is the receiver of the command that starts the drag by
  // calling back into the window.
  port_.onCommand = [&](int32_t c, int32_t) {
    if (c == PC_MOVING) window_.SetWindowMoving(true);
  };
  Press(MouseButton::kLeft, 10, 10);
  EXPECT_TRUE(window_.WindowMoving());
  window_.OnMouseMove(15, 13);  // window at (100, 50): 5 right and 3 down
  // The offset is taken from the point pressed, (10, 10), as mouse positions are relative to the
  // window and the window has moved along. (12, 10) therefore means 2 right and 0 down from (105,
  // 53), giving (107, 53).
  window_.OnMouseMove(12, 10);  // relative to the moved window
  window_.OnButtonUp(MouseButton::kLeft, 12, 10);
  EXPECT_FALSE(window_.WindowMoving());
  EXPECT_EQ(port_.moves, (std::vector<std::pair<int, int>>{{105, 53}, {107, 53}}));
  EXPECT_EQ(window_.WindowLeft(), 107);
}

TEST_F(DesignWindowTest, TimerRepeatsHeldButtonsAndSlidesTheUpBar) {
  LoadWith({TestButton(kKey, 10, 10, 0, 0, PC_FORWARD, UC_LBUTTON | UC_SAFLONG | UC_TIMERREPEAT,
                       BT_PLOTBUTTON)},
           SO_UPBAR);
  Press(MouseButton::kLeft, 12, 11);
  window_.TimerAutoRepeat();
  window_.TimerAutoRepeat();
  window_.OnButtonUp(MouseButton::kLeft, 12, 11);
  window_.TimerAutoRepeat();
  // The press carries the button's index, the repeats from the timer carry -1. The third timer
  // call comes after the release and adds nothing.
  EXPECT_EQ(port_.commands, (std::vector<IssuedCommand>{
                                {PC_FORWARD, 1, 0}, {PC_FORWARD, -1, 0}, {PC_FORWARD, -1, 0}}));

  EXPECT_TRUE(window_.CursorOutside(kW - 1, 5)) << "a hole";
  EXPECT_FALSE(window_.CursorOutside(5, 5)) << "see-through counts as inside";
  EXPECT_TRUE(window_.CursorOutside(-1, 5));
  // Fully shown, the position is two less than the window's height.
  EXPECT_EQ(window_.UpBarPosition(), kH - 2);
  EXPECT_FALSE(window_.SlideUpBar(true)) << "already shown";
  // SlideUpBar() moves by one pixel and returns false when there is nothing left to move. The loop
  // relies on that to end, after 62 steps.
  int steps = 0;
  while (window_.SlideUpBar(false)) ++steps;
  EXPECT_EQ(steps, kH - 2);
  EXPECT_EQ(window_.UpBarPosition(), 0);
  EXPECT_TRUE(window_.SlideUpBar(true));
}

TEST_F(DesignWindowTest, ReleasingTheMouseStatesClearsHover) {
  LoadWith({TestButton(kKey, 10, 10, 0, 0, PC_PLAY, UC_LBUTTONCLICK | UC_MOUSESENSITIVE,
                       BT_PLOTBUTTON)});
  window_.OnMouseMove(12, 11);
  EXPECT_EQ(Frame(1), 1);
  // Takes the hover away without any mouse move, and paints the idle frame at once.
  window_.ReleaseMouseStates();
  EXPECT_EQ(Frame(1), 0);
  EXPECT_EQ(window_.WindowPixel(12, 11), KeyColour(0));
}

// Much of this test has no expectations of its own: loading, drawing and clicking have to get
// through these values without reading or writing outside the tables and the window buffer.
TEST_F(DesignWindowTest, WildIndexesAndSizesStayInTheTables) {
  // Buttons beyond the object table, frames far outside their pictures, huge sizes and positions.
  LoadWith(
      {TestButton(255, 10, 10, 6, 4, PC_PLAY, UC_ALLEVENTS | UC_USEMASK, BT_PLOTBUTTON),
       TestButton(-5, 10, 10, 0, 0, PC_PLAY, UC_ALLEVENTS, BT_TRACKBAR),
       TestButton(kKey, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, PC_PLAY, UC_ALLEVENTS,
                  BT_PLOTBUTTON),
       TestButton(kKnob, 50, 30, INT32_MAX, INT32_MIN, PC_SETVOL, UC_ALLEVENTS, BT_ROUNDSLIDER),
       TestButton(kThumb, INT32_MIN, 40, INT32_MIN, 0, PC_SETBAL, UC_ALLEVENTS, BT_TRACKBAR),
       TestButton(kDigits, -100, -100, 0, 0, 0, 0, BT_TIMEMIN),
       TestButton(kText, 150, 60, 0, 0, 0, UC_MOUSESENSITIVE, BT_NAMEPLACE)});
  // The scheme has no play button, and 7 is far above the states the other tests use.
  window_.SetPlayButtonState(7, true);
  port_.state.playing = port_.state.playerExists = true;
  // A negative number has no digit glyphs to pick, and the name below is nothing but dots, far
  // longer than its field.
  port_.state.minutes = -7;
  port_.state.fileName = std::string(5000, '.');
  window_.UpdateButtons(true, BT_DRAWMASK);
  // The values include the first pixel outside each edge and the last one inside: -1, 0, 159 and
  // 160 across, -1, 0, 63 and 64 down.
  for (int x : {-1, 0, 10, 50, 159, 160})
    for (int y : {-1, 0, 11, 30, 63, 64}) {
      Click(MouseButton::kLeft, x, y);
      window_.OnButtonDown(MouseButton::kRight, true, x, y);
    }
  EXPECT_EQ(window_.WindowPixel(12, 11), BgColour(12, 11))
      << "an object beyond the table draws nothing";
  // With no object there are no pixels to test, and the answer is see-through.
  EXPECT_EQ(window_.MaskTest(1, 12, 11), kMaskSeeThrough);
}

}  // namespace

namespace {

// Sets the size that the archive's directory gives a member.
void ClaimMemberSize(const std::string& path, const std::string& member, uint32_t size) {
  std::vector<unsigned char> f = ReadWholeFile(path);
  ASSERT_GE(f.size(), 7u);
  // The archive ends in a 7-byte trailer whose first two bytes give the size of the directory, low
  // byte first. The directory lies directly before the trailer, so its start is found by counting
  // back from the end.
  size_t directory = f.size() - 7 - (f[f.size() - 7] | size_t(f[f.size() - 6]) << 8);
  // Directory entries are 64 bytes each.
  for (size_t at = directory; at + 64 <= f.size() - 7; at += 64) {
    std::string name;
    // The name is stored at the start of the entry in 16-bit characters, up to 20 of them, ending
    // at a zero. The low bytes are enough for the plain names used here.
    for (size_t i = 0; i < 40 && f[at + i] != 0; i += 2) name += char(f[at + i]);
    // Member names are compared without regard to case. Giving both end iterators makes names of
    // different lengths unequal.
    if (!std::equal(name.begin(), name.end(), member.begin(), member.end(),
                    [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
      continue;
    // The size is a 32-bit number at byte 44 of the entry, low byte first. Only the directory is
    // changed; the member's data stays as it was.
    for (int i = 0; i < 4; ++i) f[at + 44 + i] = static_cast<unsigned char>(size >> (8 * i));
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
}

TEST_F(DesignWindowTest, MembersClaimingMoreThanTheFileAreNotRead) {
  for (const char* member : {"Buttons.dat", "Objects.dat", "back.bmp"}) {
    ASSERT_TRUE(Basic().Write(path_));
    // 3 GiB, far more than the file holds, so the claim has to be refused before a buffer of that
    // size is filled from it.
    ClaimMemberSize(path_, member, 0xC0000000u);
    window_.UnloadDesign();
    DesignResult r = window_.LoadDesign(path_, ++designs_, 0);
    EXPECT_TRUE(r.fatal()) << member;
    // The message names the stage that met the false size, so each member has its own.
    EXPECT_EQ(r.message, std::string(member) == "Buttons.dat"   ? kButtonsFailed
                         : std::string(member) == "Objects.dat" ? kObjectsFailed
                                                                : kObjectReadFailed);
  }
}

// The inputs the design fuzz target found, kept as regression fixtures: each loads or fails with
// a message, and its schemes take drawing and mouse events.
TEST_F(DesignWindowTest, FuzzFindingsLoadOrFail) {
  // Two steps up from this source file is the tests folder, so the fixtures are found whatever the
  // working directory is.
  std::filesystem::path dir =
      std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / "fuzz" / "design";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no fixtures";
  for (const auto& file : std::filesystem::directory_iterator(dir)) {
    // Works on a copy at path_, which TearDown removes, so the fixtures stay untouched.
    std::filesystem::copy_file(file.path(), path_,
                               std::filesystem::copy_options::overwrite_existing);
    // A scheme the design does not have falls back to the first with a warning, so it still takes
    // the drawing and the clicks. A fatal result ends the loop for that file.
    for (int scheme = 0; scheme < 3; ++scheme) {
      window_.UnloadDesign();
      DesignResult r = window_.LoadDesign(path_, ++designs_, scheme);
      if (r.fatal()) {
        EXPECT_FALSE(r.message.empty()) << file.path();
        break;
      }
      // Scheme 1 is drawn as playing and the other two as stopped, so both kinds of state reach
      // the drawing code.
      port_.state.playing = port_.state.playerExists = scheme % 2 == 1;
      window_.UpdateButtons(true, BT_DRAWMASK);
      // Starts at 1 because index 0 is not a button of the scheme.
      for (int i = 1; i < window_.ButtonCount(); ++i) {
        ButtonBox b = window_.ButtonRect(i);
        Click(MouseButton::kLeft, b.left, b.top);
      }
    }
  }
}

}  // namespace
