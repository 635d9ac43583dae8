// The page class: what each kind of control binding shows and stores, check boxes and their
// dependents, and the changes that enable the sheet's Apply button.
#include "setup/setup_page.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fake_controls.h"

namespace {

// The fields of a page like General Setup's.
struct Fields {
  uint8_t index = 2;         // combo box, index
  char text[16] = "Medium";  // combo box, text
  int32_t rate = 32000;      // combo box, value table
  uint8_t plain = 1;         // combo box, values are the indexes
  uint8_t multi = 0;         // check box with dependents
  uint8_t restore = 0;       // its dependent, checked when disabled
  uint8_t restoreAll = 1;    // its dependent, unchecked when disabled
  uint8_t inverse = 0;       // its dependent, enabled when it is clear
  int32_t volume = 40;       // slider
  uint8_t busy = 1;          // push button, disabled while not 0
  uint8_t mode = 1;          // radio group
};

const char kSizes[] = "Small\0Medium\0Large\0";
const char kRates[] =
    "22050 Khz\0"
    "32000 Khz\0"
    "44100 Khz\0";
const int32_t kRateValues[] = {22050, 32000, 44100};

enum : int {
  kIndexBox = 10,
  kTextBox = 11,
  kRateBox = 12,
  kPlainBox = 13,
  kMulti = 1020,
  kRestore = 1021,
  kRestoreAll = 1022,
  kInverse = 1030,
  kVolume = 1504,
  kVolumeText = 1503,
  kButton = 1027,
  kModeGroup = 40,
  kModeA = 41,
  kModeB = 42,
  kModeC = 43,
};

// Records what the page's own operations were called with.
class TestPage : public SetupPage {
 public:
  explicit TestPage(Fields& f)
      : SetupPage("Test", 1016,
                  {BindCombo(kIndexBox, BoundField::Of(f.index)),
                   BindComboText(kTextBox, BoundField::Text(f.text, sizeof f.text), kSizes),
                   BindComboValue(kRateBox, BoundField::Of(f.rate), kRates, kRateValues),
                   BindComboValue(kPlainBox, BoundField::Of(f.plain), kSizes),
                   BindCheckBox(
                       kMulti, BoundField::Of(f.multi),
                       {kRestore | DEP_CHECK_WHEN_DISABLED, kRestoreAll | DEP_UNCHECK_WHEN_DISABLED,
                        kInverse | DEP_ENABLED_WHEN_CLEAR}),
                   BindCheckBox(kRestore, BoundField::Of(f.restore), {}),
                   BindCheckBox(kRestoreAll, BoundField::Of(f.restoreAll), {}),
                   BindSlider(kVolume, BoundField::Of(f.volume), 0, 100, 10, 10, kVolumeText),
                   BindPushButton(kButton, BoundField::Of(f.busy)),
                   BindRadioGroup(kModeGroup, BoundField::Of(f.mode), {kModeA, kModeB, kModeC})}) {}

  std::vector<std::pair<int, int>> combos, radios, sliders;
  std::vector<int> buttons;
  int inits = 0, applies = 0, paints = 0, messages = 0;

  void Init(PageControls& window) override {
    ++inits;
    window.ComboAdd(kIndexBox, "Low");
    window.ComboAdd(kIndexBox, "Normal");
    window.ComboAdd(kIndexBox, "High");
    window.ComboSelect(kIndexBox, 2);
  }
  void Apply() override { ++applies; }
  void OnCombo(PageControls&, int control, int selection) override {
    combos.push_back({control, selection});
  }
  void OnSlider(PageControls&, int control, int position) override {
    sliders.push_back({control, position});
  }
  void OnButton(int control) override { buttons.push_back(control); }
  void OnRadio(int group, int index) override { radios.push_back({group, index}); }
  void OnPaint(PageControls&) override { ++paints; }
  void OnMessage(PageControls&, const PageMessage&) override { ++messages; }
};

class SetupPageTest : public ::testing::Test {
 protected:
  void Send(PageMessage::Type type, int control = 0, int64_t value = 0) {
    page.Dispatch(window, {type, control, value, 0});
  }
  void Show() { Send(PageMessage::kInitDialog); }

  Fields fields;
  TestPage page{fields};
  FakeControls window;
};

TEST_F(SetupPageTest, ShowingSetsEveryKindFromItsField) {
  Show();
  EXPECT_EQ(page.inits, 1);
  EXPECT_TRUE(page.initialized());
  EXPECT_EQ(page.window(), &window);
  EXPECT_EQ(window[kIndexBox].selection, 2);  // kind 0 leaves what Init did
  EXPECT_EQ(window[kTextBox].items, (std::vector<std::string>{"Small", "Medium", "Large"}));
  EXPECT_EQ(window[kTextBox].selection, 1);
  EXPECT_EQ(window[kRateBox].selection, 1);
  EXPECT_EQ(window[kPlainBox].selection, 1);
  // The combo boxes of kinds 1 and 2 tell the page what they selected.
  EXPECT_EQ(page.combos,
            (std::vector<std::pair<int, int>>{{kTextBox, 1}, {kRateBox, 1}, {kPlainBox, 1}}));
  const FakeControl& slider = window[kVolume];
  EXPECT_EQ(std::vector<int>({slider.minimum, slider.maximum, slider.pageSize, slider.tickFrequency,
                              slider.position}),
            std::vector<int>({0, 100, 10, 10, 40}));
  EXPECT_EQ(window[kVolumeText].text, "40");
  EXPECT_FALSE(window[kButton].enabled);
  EXPECT_FALSE(window[kModeA].checked);
  EXPECT_TRUE(window[kModeB].checked);
  EXPECT_FALSE(window[kModeC].checked);
  EXPECT_EQ(window.reports, 0);  // showing is no change
}

TEST_F(SetupPageTest, ValuesWithoutAMatchSelectNothing) {
  std::strcpy(fields.text, "Huge");
  fields.rate = 40000;
  fields.busy = 0;
  Show();
  EXPECT_EQ(window[kTextBox].selection, -1);
  EXPECT_EQ(window[kRateBox].selection, -1);
  EXPECT_TRUE(window[kButton].enabled);
}

TEST_F(SetupPageTest, ApplyStoresEveryKindIntoItsField) {
  Show();
  window[kIndexBox].selection = 0;
  window[kTextBox].selection = 2;
  window[kRateBox].selection = 2;
  window[kPlainBox].selection = 0;
  window[kMulti].checked = true;
  window[kVolume].position = 75;
  window[kModeB].checked = false;
  window[kModeC].checked = true;
  Send(PageMessage::kApply);
  EXPECT_EQ(page.applies, 1);
  EXPECT_EQ(fields.index, 0);
  EXPECT_STREQ(fields.text, "Medium");  // kind 1 is shown only
  EXPECT_EQ(fields.rate, 44100);        // the value, so that it is selected again next time
  EXPECT_EQ(fields.plain, 0);
  EXPECT_EQ(fields.multi, 1);
  EXPECT_EQ(fields.volume, 75);
  EXPECT_EQ(fields.mode, 2);
  EXPECT_EQ(fields.busy, 1);

  // Shown again, the page shows what was stored.
  FakeControls again;
  TestPage second(fields);
  second.Dispatch(again, {PageMessage::kInitDialog, 0, 0, 0});
  EXPECT_EQ(again[kRateBox].selection, 2);
  EXPECT_TRUE(again[kModeC].checked);
}

TEST_F(SetupPageTest, ClearedCheckBoxChecksOneDependentAndUnchecksAnother) {
  Show();
  // multi is 0: its dependents are disabled, 1021 checked and 1022 unchecked, whatever their
  // own fields say; the inverse dependent is enabled.
  EXPECT_FALSE(window[kRestore].enabled);
  EXPECT_TRUE(window[kRestore].checked);
  EXPECT_FALSE(window[kRestoreAll].enabled);
  EXPECT_FALSE(window[kRestoreAll].checked);
  EXPECT_TRUE(window[kInverse].enabled);

  window[kMulti].checked = true;
  Send(PageMessage::kClicked, kMulti);
  EXPECT_TRUE(window[kRestore].enabled);
  EXPECT_TRUE(window[kRestoreAll].enabled);
  EXPECT_FALSE(window[kInverse].enabled);
  window[kRestoreAll].checked = true;

  window[kMulti].checked = false;
  Send(PageMessage::kClicked, kMulti);
  EXPECT_FALSE(window[kRestoreAll].enabled);
  EXPECT_FALSE(window[kRestoreAll].checked);
  EXPECT_TRUE(window[kInverse].enabled);
}

TEST_F(SetupPageTest, DisabledRadiosAreLeftAlone) {
  window[kModeA].checked = true;  // enabled: unchecked, the field says B
  window[kModeB].enabled = false;
  window[kModeC].enabled = false;
  window[kModeC].checked = true;
  Show();
  EXPECT_FALSE(window[kModeA].checked);
  EXPECT_FALSE(window[kModeB].checked);
  EXPECT_TRUE(window[kModeC].checked);
}

TEST_F(SetupPageTest, EveryChangeIsReportedOnceAndOnlyWhenShown) {
  Send(PageMessage::kClicked, kMulti);  // before the dialog is set up: not reported
  EXPECT_EQ(window.reports, 0);
  Show();
  EXPECT_EQ(window.reports, 1);  // the change counted before is reported with the next message
  struct Case {
    PageMessage::Type type;
    int control;
    int64_t value;
  };
  const Case changes[] = {{PageMessage::kClicked, kModeC, 0},
                          {PageMessage::kComboChanged, kTextBox, 2},
                          {PageMessage::kSliderMoved, kVolume, 0},
                          {PageMessage::kSpin, 0, 3}};
  for (const Case& c : changes) {
    int before = window.reports;
    Send(c.type, c.control, c.value);
    EXPECT_EQ(window.reports, before + 1) << c.type;
    EXPECT_EQ(page.changes(), 0);
  }
  const PageMessage::Type quiet[] = {PageMessage::kPaint, PageMessage::kEditChanged,
                                     PageMessage::kOther, PageMessage::kApply};
  for (PageMessage::Type type : quiet) {
    int before = window.reports;
    Send(type, 0);
    EXPECT_EQ(window.reports, before) << type;
  }
  EXPECT_EQ(page.messages, 1 + 1 + 4 + 4);  // OnMessage sees every message first
}

TEST_F(SetupPageTest, EventsReachThePageOperations) {
  Show();
  page.combos.clear();
  Send(PageMessage::kClicked, kModeC);
  Send(PageMessage::kClicked, kButton);
  Send(PageMessage::kClicked, kMulti);  // a check box is not a push button
  Send(PageMessage::kComboChanged, kIndexBox, 1);
  window[kVolume].position = -5;
  Send(PageMessage::kSliderMoved, kVolume);
  Send(PageMessage::kPaint);
  EXPECT_EQ(page.radios, (std::vector<std::pair<int, int>>{{kModeGroup, 2}}));
  EXPECT_EQ(page.buttons, std::vector<int>{kButton});
  EXPECT_EQ(page.combos, (std::vector<std::pair<int, int>>{{kIndexBox, 1}}));
  EXPECT_EQ(page.sliders, (std::vector<std::pair<int, int>>{{kVolume, -5}}));
  EXPECT_EQ(window[kVolumeText].text, "-5");  // signed
  EXPECT_EQ(page.paints, 1);
}

TEST(BoundFieldTest, IntegersOfEachWidthAndSign) {
  uint8_t u8 = 0;
  int16_t i16 = 0;
  uint16_t u16 = 0;
  int32_t i32 = 0;
  BoundField::Of(u8).Set(255);
  BoundField::Of(i16).Set(-3);
  BoundField::Of(u16).Set(0xFFFF);
  BoundField::Of(i32).Set(-70000);
  EXPECT_EQ(BoundField::Of(u8).Get(), 255);
  EXPECT_EQ(BoundField::Of(i16).Get(), -3);
  EXPECT_EQ(BoundField::Of(u16).Get(), 0xFFFF);
  EXPECT_EQ(BoundField::Of(i32).Get(), -70000);
  EXPECT_EQ(BoundField{}.Get(), 0);
}

TEST(BindingTest, KindAndIdentifierShareTheFirstWord) {
  CONTROLBINDING slider = BindSlider(1411, {}, 100, 1000, 50, 100, 1410);
  EXPECT_EQ(slider.control, 0x40000000u | 1411u);
  EXPECT_EQ(slider.kind(), CB_SLIDER);
  EXPECT_EQ(slider.id(), 1411);
  CONTROLBINDING radios =
      BindRadioGroup(1, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  EXPECT_EQ(radios.ids[13], 14u);  // the fifteenth does not fit
  EXPECT_EQ(SplitStringList("a\0bc\0"), (std::vector<std::string>{"a", "bc"}));
  EXPECT_TRUE(SplitStringList(nullptr).empty());
}

}  // namespace
