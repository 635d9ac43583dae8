// The 200 ms window timer: a held button repeats its command, and an up-bar design slides out
// of view when the cursor leaves it and back when it comes.
#include "design/design_writer.h"
#include "settings_store.h"
#include "shell_fixture.h"

using namespace shell_test;

namespace {

constexpr const char* kInstanceKey = "Software\\Korvid\\ZelkoPlayer\\1";
constexpr int kWidth = 40, kHeight = 20;

// One scheme: a white background and a blue 10 x 10 button at (5, 5) that lowers the volume
// while held.
TestDesign UpBarDesign() {
  TestDesign design;
  design.objects = {TestObject("back.bmp"), TestObject("key.bmp")};
  design.pictures = {{"back.bmp", TestPicture(kWidth, kHeight, 0x7FFF)},
                     {"key.bmp", TestPicture(10, 10, 0x001F)}};
  TestScheme scheme;
  scheme.buttons = {
      TestButton(1, 5, 5, 0, 0, PC_VOLDOWN, UC_LBUTTON | UC_TIMERREPEAT, BT_PLOTBUTTON)};
  scheme.background = 0;
  scheme.options = SO_UPBAR;
  scheme.width = kWidth;
  scheme.height = kHeight;
  design.schemes = {scheme};
  return design;
}

}  // namespace

class WindowTimerTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    std::filesystem::remove(DefaultDesignPath());
    ASSERT_TRUE(UpBarDesign().Write(folder + "/share/zelko/designs/upbar.des"));
  }
  void CursorAt(int x, int y) {
    platform->cursorX = x;
    platform->cursorY = y;
  }
};

TEST_F(WindowTimerTest, AnUpBarSlidesOutWhenTheCursorLeavesAndBackWhenItComes) {
  ASSERT_EQ(Start(), std::nullopt);
  ASSERT_EQ(platform->width, kWidth);
  EXPECT_EQ(platform->top, 0);  // fully shown after loading
  int left = platform->left;
  CursorAt(left + 500, 500);
  shell->OnTimer();
  EXPECT_EQ(platform->top, 2 - kHeight);  // a 2-pixel strip at the top of the screen
  CursorAt(left + 20, 1);                 // onto the strip
  shell->OnTimer();
  EXPECT_EQ(platform->top, 0);
  EXPECT_EQ(Exit(), 0);
}

TEST_F(WindowTimerTest, AHeldButtonRepeatsItsCommandUntilTheCursorLeaves) {
  ASSERT_EQ(Start(), std::nullopt);
  int left = platform->left, top = platform->top;
  CursorAt(left + 8, top + 8);
  shell->OnMouseMove(8, 8);
  shell->OnButtonDown(MouseButton::kLeft, 8, 8, false);  // one step
  shell->OnTimer();                                      // two more
  shell->OnTimer();
  CursorAt(left + 500, 500);
  shell->OnTimer();  // repeats once more, then finds the cursor gone and releases the button
  shell->OnTimer();  // nothing
  EXPECT_EQ(Exit(), 0);
  std::vector<uint8_t> volume = StoredValue(registry::HKEY_CURRENT_USER, kInstanceKey, "Volume");
  ASSERT_EQ(volume.size(), 2u);
  EXPECT_EQ(volume[0] | volume[1] << 8, 0xFFFF - 4 * 2621);
}
