// The Reverb page: showing the setting, the echo controls' rules, the presets box, adding and
// removing presets, and applying.
#include "setup/reverb_page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../registry/store_folder.h"
#include "fake_controls.h"

namespace {

// Drives the page without a real window: messages go in through Dispatch, and results are read
// from the fake controls, the page's working values, setting_ and the file.
class ReverbPageTest : public StoreFolderTest {
 protected:
  std::string Path() const { return folder_ + "/" + kReverbsFileName; }
  // To be called before Open, since the page gets its list of presets while it is being opened.
  void Presets(std::initializer_list<REVERBPRESET> presets) {
    ASSERT_TRUE(SaveReverbFile(Path(), std::vector(presets)));
  }
  // Opens the page on the setting.
  ReverbPage& Open() {
    page_ = std::make_unique<ReverbPage>(setting_, Path());
    page_->Dispatch(w_, {PageMessage::kInitDialog});
    // Reports are counted from here, so a test sees just those its own messages cause.
    w_.reports = 0;
    return *page_;
  }
  // A real slider has already moved when its message arrives, so the fake's position is set before
  // the dispatch.
  void Send(PageMessage::Type type, int control, int64_t value = 0) {
    if (type == PageMessage::kSliderMoved) w_[control].position = static_cast<int>(value);
    page_->Dispatch(w_, {type, control, value});
  }
  // Puts the whole text in place and sends a single change, not one for each character.
  void Type(int control, const std::string& text) {
    w_[control].text = text;
    page_->Dispatch(w_, {PageMessage::kEditChanged, control});
  }
  std::string File() const {
    // Binary mode keeps the \r\n line ends as they are in the file, which the exact comparisons
    // need.
    std::ifstream in(Path(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  REVERBVALUES setting_{};
  FakeControls w_;
  std::unique_ptr<ReverbPage> page_;
};

// Gives every echo different values: a count of 3 makes {100, -3}, {200, -2}, {300, -1}. The
// remaining delays stay 0, which ends the list.
REVERBVALUES Echoes(int amplify, int count) {
  REVERBVALUES values{};
  values.amplify = static_cast<int16_t>(amplify);
  for (int e = 0; e < count; ++e)
    values.echo[e] = {static_cast<int16_t>(100 * (e + 1)), static_cast<int16_t>(e - 3)};
  return values;
}

TEST_F(ReverbPageTest, ShowsTheSettingAndEnablesTheEchoesInUse) {
  setting_ = Echoes(-7, 3);
  Open();
  EXPECT_EQ(w_[IDC_AMPLIFY_SLIDER].position, -7);
  EXPECT_EQ(w_[IDC_AMPLIFY_SLIDER].minimum, -36);
  EXPECT_EQ(w_[IDC_AMPLIFY_SLIDER].maximum, 12);
  EXPECT_EQ(w_[IDC_AMPLIFY_SLIDER].pageSize, 4);
  EXPECT_EQ(w_[IDC_AMPLIFY_VALUE].text, "-7");
  EXPECT_EQ(w_[IDC_ECHO_COUNT_SLIDER].position, 3);
  EXPECT_EQ(w_[IDC_ECHO_COUNT_VALUE].text, "3");
  EXPECT_EQ(w_[kEchoControls[2].delay].text, "300");
  EXPECT_EQ(w_[kEchoControls[2].feedback].text, "-1");
  for (int e = 0; e < kReverbEchoes; ++e) {
    const EchoControls& c = kEchoControls[e];
    for (int id : {c.delay, c.delaySpin, c.feedback, c.feedbackSpin})
      EXPECT_EQ(w_[id].enabled, e < 3) << id;
    if (e >= 3) {
      EXPECT_EQ(w_[c.delay].text, "");
    }
  }
  EXPECT_TRUE(w_[IDC_AMPLIFY_SLIDER].enabled);
  EXPECT_EQ(w_[IDC_REVERB_PRESETS].items,
            (std::vector<std::string>{kNoEchoName, kUserDefinedName}));
  // With no file there are just the two built-in entries, and echoes that match no preset select
  // "User defined".
  EXPECT_EQ(w_[IDC_REVERB_PRESETS].selection, kUserDefinedPreset);
}

TEST_F(ReverbPageTest, WithoutEchoesTheAmplifyIsDisabled) {
  Open();
  for (int id :
       {IDC_AMPLIFY_LABEL_LOW, IDC_AMPLIFY_LABEL_HIGH, IDC_AMPLIFY_SLIDER, IDC_AMPLIFY_VALUE})
    EXPECT_FALSE(w_[id].enabled) << id;
}

TEST_F(ReverbPageTest, TheUserPresetWithTheSameValuesIsSelected) {
  Presets({MakePreset("Small", Echoes(0, 1)), MakePreset("Big", Echoes(-3, 4))});
  setting_ = Echoes(-3, 4);
  setting_.echo[6] = {5, 5};  // beyond the first zero delay: not part of the comparison
  Open();
  EXPECT_EQ(w_[IDC_REVERB_PRESETS].items.size(), 4u);
  // The two built-in entries come first, so the file's presets start at index 2 and "Big" is at 3.
  EXPECT_EQ(w_[IDC_REVERB_PRESETS].items[3], "Big");
  EXPECT_EQ(w_[IDC_REVERB_PRESETS].selection, 3);
}

TEST_F(ReverbPageTest, TheEchoCountSliderClearsAndStartsEchoes) {
  setting_ = Echoes(2, 4);
  Open();
  // Going from 4 echoes to 2 clears both delay and feedback of echoes 2 and 3, so old values
  // cannot return when the count grows again.
  Send(PageMessage::kSliderMoved, IDC_ECHO_COUNT_SLIDER, 2);
  EXPECT_EQ(EchoCount(page_->working()), 2);
  EXPECT_EQ(page_->working().echo[2].delay, 0);
  EXPECT_EQ(page_->working().echo[3].feedback, 0);
  Send(PageMessage::kSliderMoved, IDC_ECHO_COUNT_SLIDER, 5);
  EXPECT_EQ(EchoCount(page_->working()), 5);
  EXPECT_EQ(page_->working().echo[1].delay, 200);  // kept
  // A new echo starts at delay 1 because a delay of 0 would end the list and the count would not
  // reach 5.
  EXPECT_EQ(page_->working().echo[4].delay, 1);    // started
  EXPECT_EQ(page_->working().echo[4].feedback, 0);
  EXPECT_TRUE(w_[kEchoControls[4].feedbackSpin].enabled);
  EXPECT_EQ(w_[IDC_REVERB_PRESETS].selection, kUserDefinedPreset);
  EXPECT_EQ(w_.reports, 2);
}

TEST_F(ReverbPageTest, SpinsStepWithinTheRanges) {
  // One echo is at the upper delay limit and one step above the lower feedback limit, so the first
  // step of +1 has no effect, and of the two steps of -1 just the first counts.
  setting_.echo[0] = {9999, -63};
  Open();
  const EchoControls& c = kEchoControls[0];
  Send(PageMessage::kSpin, c.delaySpin, +1);
  Send(PageMessage::kSpin, c.feedbackSpin, -1);
  Send(PageMessage::kSpin, c.feedbackSpin, -1);
  EXPECT_EQ(page_->working().echo[0].delay, 9999);
  EXPECT_EQ(page_->working().echo[0].feedback, -64);
  EXPECT_EQ(w_[c.feedback].text, "-64");
  Send(PageMessage::kSpin, c.delaySpin, -1);
  EXPECT_EQ(w_[c.delay].text, "9998");
  // All four spins are reported, including the two that were stopped at a limit.
  EXPECT_EQ(w_.reports, 4);
}

TEST_F(ReverbPageTest, TypedValuesAreCorrectedAsTheyAreTyped) {
  setting_ = Echoes(0, 1);
  Open();
  struct Case {
    bool delay;
    const char* typed;
    const char* shown;
    int value;
  };
  // The rows build on each other, as they edit the same echo. Text that is refused empties the
  // field but keeps the last good value: "2x" leaves the 250 of the row before. A lone "-" stays,
  // since it may begin a negative number, and the feedback remains at its initial -3.
  const Case cases[] = {
      {true, "0", "1", 1},        {true, "12345", "9999", 9999}, {true, "250", "250", 250},
      {true, "2x", "", 250},      {true, "-5", "", 250},         {false, "-", "-", -3},
      {false, "-70", "-64", -64}, {false, "65", "64", 64},       {false, "12", "12", 12},
      {false, "1-", "", 12},      {false, "abc", "", 12},        {false, "-0", "0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const int field = c.delay ? kEchoControls[0].delay : kEchoControls[0].feedback;
    Type(field, c.typed);
    // Type stored the typed text in the control, so any difference here was put there by the page
    // in response.
    EXPECT_EQ(w_[field].text, c.shown);
    EXPECT_EQ(c.delay ? page_->working().echo[0].delay : page_->working().echo[0].feedback,
              c.value);
  }
  EXPECT_EQ(w_[IDC_REVERB_PRESETS].selection, kUserDefinedPreset);
}

TEST_F(ReverbPageTest, ChoosingAPresetTakesItsValues) {
  Presets({MakePreset("Big", Echoes(-3, 4))});
  setting_ = Echoes(1, 1);
  Open();
  Send(PageMessage::kComboChanged, IDC_REVERB_PRESETS, 2);
  EXPECT_TRUE(SameReverb(page_->working(), Echoes(-3, 4)));
  EXPECT_EQ(w_[IDC_ECHO_COUNT_VALUE].text, "4");
  Send(PageMessage::kComboChanged, IDC_REVERB_PRESETS, kUserDefinedPreset);
  EXPECT_TRUE(SameReverb(page_->working(), Echoes(-3, 4)));  // "User defined" changes nothing
  Send(PageMessage::kComboChanged, IDC_REVERB_PRESETS, 0);
  // Entry 0 clears the amplify as well as the echoes: the values equal an all-zero setting.
  EXPECT_TRUE(SameReverb(page_->working(), {}));
  EXPECT_EQ(setting_.amplify, 1);  // not before the sheet is confirmed
}

TEST_F(ReverbPageTest, AddingAPresetSavesTheFileAndSelectsIt) {
  Presets({MakePreset("Hall", Echoes(-5, 1))});
  setting_ = Echoes(4, 2);
  Open();
  int dialogs = 0;
  // Replacing the opener keeps a real dialog from appearing; the test then calls AddPreset itself,
  // as a dialog would with the name entered.
  page_->openAddDialog = [&](ReverbPage&) { ++dialogs; };
  Send(PageMessage::kClicked, IDC_REVERB_ADD);
  EXPECT_EQ(dialogs, 1);
  // Names are compared without regard to case, and the built-in names are taken too.
  EXPECT_EQ(page_->AddPreset("hALL"), AddPresetResult::kExists);
  EXPECT_EQ(page_->AddPreset("no echo"), AddPresetResult::kExists);
  EXPECT_EQ(page_->AddPreset(""), AddPresetResult::kInvalid);
  // A colon ends the name in a line of the file, so a name containing one could not be read back.
  EXPECT_EQ(page_->AddPreset("a:b"), AddPresetResult::kInvalid);
  EXPECT_EQ(page_->AddPreset("Cathedral"), AddPresetResult::kAdded);
  // The file is written by AddPreset itself, before any apply. The new preset holds the working
  // values, and the shorter name is padded so that the values line up.
  EXPECT_EQ(File(),
            "[ZelkoPlayer reverbs]\r\n\r\n"
            "Hall:     +-5, 100,+-3\r\n"
            "Cathedral:+ 4, 100,+-3, 200,+-2\r\n");
  EXPECT_EQ(w_[IDC_REVERB_PRESETS].items.back(), "Cathedral");
  EXPECT_EQ(w_[IDC_REVERB_PRESETS].selection, 3);
}

TEST_F(ReverbPageTest, NamesAreCutTo19Characters) {
  bool cut = false;
  EXPECT_EQ(CutPresetName("12345678901234567890", &cut), "1234567890123456789");
  EXPECT_TRUE(cut);
  // Exactly 19 characters pass unchanged, and cut is set back to false, so the caller need not
  // reset it between calls.
  EXPECT_EQ(CutPresetName("1234567890123456789", &cut), "1234567890123456789");
  EXPECT_FALSE(cut);
}

TEST_F(ReverbPageTest, RemovingTheOnlyPresetLeavesTheHeader) {
  Presets({MakePreset("Only", Echoes(2, 1))});
  // The setting equals the preset, so the page opens with it selected, and the selected entry is
  // the one Remove deletes.
  setting_ = Echoes(2, 1);
  Open();
  Send(PageMessage::kClicked, IDC_REVERB_REMOVE);
  EXPECT_EQ(File(), "[ZelkoPlayer reverbs]\r\n\r\n");
  EXPECT_EQ(w_[IDC_REVERB_PRESETS].items.size(), 2u);
  // The working values are not touched by the removal; they now match no preset, so the selection
  // falls back to "User defined".
  EXPECT_EQ(w_[IDC_REVERB_PRESETS].selection, kUserDefinedPreset);
  Send(PageMessage::kComboChanged, IDC_REVERB_PRESETS, 0);
  Send(PageMessage::kClicked, IDC_REVERB_REMOVE);  // a built-in preset stays
  EXPECT_EQ(w_[IDC_REVERB_PRESETS].items.size(), 2u);
}

TEST_F(ReverbPageTest, ApplyStoresTheWorkingValuesAndWritesTheFile) {
  setting_ = Echoes(0, 1);
  Open();
  Send(PageMessage::kSliderMoved, IDC_AMPLIFY_SLIDER, -10);
  // Moving the slider changes the working copy; the setting must keep its old amplify until the
  // apply message.
  EXPECT_EQ(setting_.amplify, 0);
  page_->Dispatch(w_, {PageMessage::kApply});
  EXPECT_EQ(setting_.amplify, -10);
  EXPECT_EQ(setting_.echo[0].delay, 100);
  EXPECT_EQ(File(), "[ZelkoPlayer reverbs]\r\n\r\n");
}

TEST_F(ReverbPageTest, ADamagedFileIsRewrittenOnApplyAndKeptAsACopy) {
  { std::ofstream(Path(), std::ios::binary) << "garbage that is not a header\r\nA:1\r\n"; }
  Open();
  // The line "A:1" would be a valid preset, but under a bad header nothing is taken from the file.
  EXPECT_EQ(w_[IDC_REVERB_PRESETS].items.size(), 2u);
  page_->Dispatch(w_, {PageMessage::kApply});
  EXPECT_EQ(File(), "[ZelkoPlayer reverbs]\r\n\r\n");
  EXPECT_TRUE(std::filesystem::exists(Path() + kReverbsDamagedSuffix));
}

}  // namespace
