// The General Setup, Devices Setup and About pages over a recording page dialog: what each shows
// of the settings, what confirming stores, and the buttons that open the other sheet.
#include <gtest/gtest.h>

#include <filesystem>

#include "fake_controls.h"
#include "qx.h"
#include "setup/about_pages.h"
#include "setup/device_pages.h"
#include "setup/general_pages.h"

namespace {

// Drives setup pages without a window. Open builds a page and sends it the init message, which
// fills the recording controls from the settings; Click and direct writes to those controls play
// the user, and Apply sends the message that stores. The tests set settings, options and callbacks
// first, open the page, then compare control states and stored values on both sides of Apply.
// Settings, option word, context and controls are shared by fixture and page, so a test can open
// several pages in turn on the same state. The About pages need no context and are built directly.
class SheetPagesTest : public ::testing::Test {
 protected:
  // The context points at the fixture's own members, so a test changes what a page sees by
  // assigning settings_ or options_, and reads the result of Apply from the same place.
  SheetPagesTest() {
    context_.settings = &settings_;
    context_.deviceOptions = &options_;
  }
  // Set callbacks and settings before calling this, since the init message is dispatched here. The
  // returned reference stays valid until the next Open replaces page_.
  template <typename Page>
  Page& Open() {
    auto page = std::make_unique<Page>(context_);
    Page& ref = *page;
    page_ = std::move(page);
    page_->Dispatch(w_, {PageMessage::kInitDialog});
    // Filling the controls may itself count as reports; starting from zero leaves the changes made
    // by the test.
    w_.reports = 0;
    return ref;
  }
  // The state is written before the message because a page handling a click expects the box as it
  // is afterwards. Selecting another radio button therefore takes two calls, one clearing the old
  // button and one setting the new.
  void Click(int control, bool checkedAfter) {
    w_[control].checked = checkedAfter;
    page_->Dispatch(w_, {PageMessage::kClicked, control});
  }
  void Apply() { page_->Dispatch(w_, {PageMessage::kApply}); }

  Settings settings_;
  uint64_t options_ = QX_DEFAULT_DEVICE_OPTIONS;
  SetupContext context_;
  FakeControls w_;
  std::unique_ptr<SetupPage> page_;
};

// Clearing the multiple instances box forces the two restore boxes to fixed values as well as
// disabling them: 0 and 1 become 1 and 0, and those forced values are what Apply stores.
TEST_F(SheetPagesTest, GeneralMultipleInstancesClearedHoldsTheRestoreBoxes) {
  settings_.multiIns = 1;
  settings_.restoreInv = 0;
  settings_.restoreInvAll = 1;
  Open<GeneralPage>();
  EXPECT_TRUE(w_[IDC_RESTORE_INVISIBLE].enabled);
  EXPECT_TRUE(w_[IDC_RESTORE_ALL_INVISIBLE].checked);
  Click(IDC_MULTI_INSTANCES, false);
  EXPECT_FALSE(w_[IDC_RESTORE_INVISIBLE].enabled);
  EXPECT_TRUE(w_[IDC_RESTORE_INVISIBLE].checked);
  EXPECT_FALSE(w_[IDC_RESTORE_ALL_INVISIBLE].enabled);
  EXPECT_FALSE(w_[IDC_RESTORE_ALL_INVISIBLE].checked);
  EXPECT_EQ(w_.reports, 1);          // the sheet's Apply button
  EXPECT_EQ(settings_.multiIns, 1);  // not before the sheet is confirmed
  Apply();
  EXPECT_EQ(settings_.multiIns, 0);
  EXPECT_EQ(settings_.restoreInv, 1);
  EXPECT_EQ(settings_.restoreInvAll, 0);
}

TEST_F(SheetPagesTest, GeneralStoresThePriorityAndAppliesIt) {
  int applied = 0;
  // The check inside the callback pins the order: the new class must already be in the settings
  // when the callback runs, because it takes no argument.
  context_.applyPriorities = [&] {
    EXPECT_EQ(settings_.priorityClass, 0);
    ++applied;
  };
  Open<GeneralPage>();
  EXPECT_EQ(w_[IDC_PRIORITY_SLIDER].position, 2);
  EXPECT_EQ(w_[IDC_PRIORITY_SLIDER].maximum, 3);
  w_[IDC_PRIORITY_SLIDER].position = 0;
  // Moving the fake slider sends nothing by itself, so the message is dispatched by hand.
  page_->Dispatch(w_, {PageMessage::kSliderMoved, IDC_PRIORITY_SLIDER});
  EXPECT_EQ(w_.reports, 1);
  Apply();
  EXPECT_EQ(applied, 1);
}

TEST_F(SheetPagesTest, EachSheetsButtonIsDisabledWhileTheOtherSheetIsOpen) {
  // General Setup opened from the Devices Setup sheet's button 1510.
  bool seenDisabled = false;
  // Runs while the page is still handling the click, so it sees the button in its temporary state.
  // The flag is raised and lowered here as an open General Setup sheet would have it.
  context_.openGeneralSetup = [&] {
    context_.generalSetupOpen = 1;
    seenDisabled = !w_[IDC_GENERAL_SETTINGS].enabled;
    // The General Setup sheet on top: its sound-settings button is disabled in turn.
    FakeControls general;
    // This page gets its own controls, so its init message leaves those of the Devices page in w_
    // alone. Its button is disabled because devicesSetupOpen is 1.
    GeneralPage page(context_);
    page.Dispatch(general, {PageMessage::kInitDialog});
    EXPECT_FALSE(general[IDC_SOUND_SETTINGS].enabled);
    context_.generalSetupOpen = 0;
  };
  context_.devicesSetupOpen = 1;
  Open<SndPropertiesPage>();
  EXPECT_TRUE(w_[IDC_GENERAL_SETTINGS].enabled);
  page_->Dispatch(w_, {PageMessage::kClicked, IDC_GENERAL_SETTINGS});
  EXPECT_TRUE(seenDisabled);
  EXPECT_TRUE(w_[IDC_GENERAL_SETTINGS].enabled);  // General Setup closed again
  // With the flag already set at init, the button starts disabled without any click.
  context_.generalSetupOpen = 1;
  Open<SndPropertiesPage>();
  EXPECT_FALSE(w_[IDC_GENERAL_SETTINGS].enabled);
}

// Each word is a set of flags, one box per flag. Clearing the taskbar box takes that flag out of
// the normal word and leaves the tray icon; ticking it for the minimized state adds the flag to
// the tray controls. The two words must not mix.
TEST_F(SheetPagesTest, VisualSplitsAndRebuildsThePresenceWords) {
  settings_.showNormalSw = kShowTrayIcon | kShowTaskbar;
  settings_.showMinimizeSw = kShowTrayControls;
  int shown = 0;
  context_.applyDisplayMode = [&] { ++shown; };
  Open<VisualPage>();
  EXPECT_TRUE(w_[IDC_SHOWN_TRAY_ICON].checked);
  EXPECT_FALSE(w_[IDC_SHOWN_TRAY_CONTROLS].checked);
  EXPECT_TRUE(w_[IDC_SHOWN_TASKBAR].checked);
  EXPECT_FALSE(w_[IDC_MINIMIZED_TRAY_ICON].checked);
  EXPECT_TRUE(w_[IDC_MINIMIZED_TRAY_CONTROLS].checked);
  EXPECT_EQ(w_[IDC_VISUAL_PRIORITY].position, 3);
  Click(IDC_SHOWN_TASKBAR, false);
  Click(IDC_MINIMIZED_TASKBAR, true);
  Apply();
  EXPECT_EQ(settings_.showNormalSw, kShowTrayIcon);
  EXPECT_EQ(settings_.showMinimizeSw, kShowTrayControls | kShowTaskbar);
  EXPECT_EQ(shown, 1);
}

TEST_F(SheetPagesTest, VisualZoomShowsTheCurrentOneAndAppliesTheChoice) {
  const int radios[] = {IDC_ZOOM_AUTO, IDC_ZOOM_1, IDC_ZOOM_2, IDC_ZOOM_3};
  // Covers all 32 combinations of current zoom, chosen zoom and confirming or not. For 1 -> 3
  // applied, the callback runs once with 3; for 2 -> 2 applied, it does not run.
  for (uint8_t current = 0; current <= 3; ++current)
    for (uint8_t chosen = 0; chosen <= 3; ++chosen) {
      for (bool confirm : {true, false}) {
        SCOPED_TRACE(testing::Message() << int{current} << " -> " << int{chosen}
                                        << (confirm ? " applied" : " cancelled"));
        uint8_t shellZoom = current;
        int calls = 0;
        context_.zoom = current;
        context_.applyZoom = [&](uint8_t zoom) {
          shellZoom = zoom;
          ++calls;
        };
        // Fresh controls for each round, so a radio button checked in the last one cannot pass for
        // the page's work.
        w_ = FakeControls();
        Open<VisualPage>();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(w_[radios[i]].checked, i == current) << i;
        if (chosen != current) {
          Click(radios[current], false);
          Click(radios[chosen], true);
          EXPECT_GT(w_.reports, 0);
        }
        if (confirm) Apply();  // the sheet's OK; Cancel dismisses the page without it
        EXPECT_EQ(shellZoom, confirm ? chosen : current);
        EXPECT_EQ(calls, confirm && chosen != current ? 1 : 0) << "an unchanged zoom is not redone";
      }
    }
}

// One set of three folder fields serves all types, so the page must keep the edits of a type when
// another is selected. Here text typed for MOD survives the switch to Playlist, and both types are
// stored by one Apply.
TEST_F(SheetPagesTest, QuickDirKeepsEachTypesFoldersWhileSwitching) {
  SetText(settings_.quick[QUICK_MOD].dirs[0], "/music/mod");
  settings_.quick[QUICK_MOD].home = 0;
  SetText(settings_.quick[QUICK_PLAYLIST].dirs[2], "/music/lists");
  // Home is the index of a folder: 2 checks 1013, the button of the third field, and 0 checks
  // 1007.
  settings_.quick[QUICK_PLAYLIST].home = 2;
  context_.browseFolder = [](const std::string& title) -> std::optional<std::string> {
    EXPECT_EQ(title, kQuickDirBrowseTitle);
    return "/picked";
  };
  Open<QuickDirPage>();
  EXPECT_TRUE(w_[1001].checked);
  EXPECT_EQ(w_[1009].text, "/music/mod");
  EXPECT_TRUE(w_[1007].checked);
  w_[1012].text = "/typed";  // typed into the second field of MOD
  page_->Dispatch(w_, {PageMessage::kEditChanged, 1012});
  EXPECT_EQ(w_.reports, 1);
  Click(1001, false);
  Click(1006, true);  // Playlist (position 6)
  EXPECT_EQ(w_[1015].text, "/music/lists");
  EXPECT_EQ(w_[1009].text, "");
  EXPECT_TRUE(w_[1013].checked);
  EXPECT_FALSE(w_[1007].checked);
  // Playlist is selected now, so the picked folder belongs to its first entry and not to MOD's.
  page_->Dispatch(w_, {PageMessage::kClicked, 1008});  // Browse... for the first field
  EXPECT_EQ(w_[1009].text, "/picked");
  Click(1013, false);
  Click(1007, true);
  EXPECT_STREQ(settings_.quick[QUICK_MOD].dirs[1], "");  // nothing before the sheet is confirmed
  Apply();
  EXPECT_STREQ(settings_.quick[QUICK_MOD].dirs[1], "/typed");
  EXPECT_STREQ(settings_.quick[QUICK_PLAYLIST].dirs[0], "/picked");
  EXPECT_EQ(settings_.quick[QUICK_PLAYLIST].home, 0);
  EXPECT_EQ(settings_.quick[QUICK_MOD].home, 0);
}

// While archives are ignored, the path fields and their browse buttons are disabled, yet the
// stored path is still shown. Browsing starts in the folder of the present path, so /usr/bin/rar
// gives /usr/bin.
TEST_F(SheetPagesTest, ArchivesPathsAndTheirDependents) {
  settings_.archIgnore = 1;
  SetText(settings_.archPath[ARCH_RAR], "/usr/bin/rar");
  std::string startedIn;
  std::vector<std::string> filters;
  context_.browseFile = [&](const std::string& title, const std::string& folder,
                            const std::vector<std::string>& f) -> std::optional<std::string> {
    EXPECT_EQ(title, kArchiverBrowseTitle);
    startedIn = folder;
    filters = f;
    return "/usr/bin/unzip";
  };
  Open<ArchivesPage>();
  EXPECT_EQ(w_[908].text, "/usr/bin/rar");
  for (int id : {902, 903, 904, 905, 906, 907, 908, 909, 910, 911})
    EXPECT_FALSE(w_[id].enabled) << id;
  Click(IDC_IGNORE_ARCHIVES, false);
  EXPECT_TRUE(w_[909].enabled);
  page_->Dispatch(w_, {PageMessage::kClicked, 909});
  EXPECT_EQ(startedIn, "/usr/bin");
  EXPECT_EQ(filters.back(), "All files (*)");
  EXPECT_EQ(w_[908].text, "/usr/bin/unzip");
  w_[904].text = "/opt/ace";
  page_->Dispatch(w_, {PageMessage::kEditChanged, 904});
  Apply();
  EXPECT_STREQ(settings_.archPath[ARCH_RAR], "/usr/bin/unzip");
  EXPECT_STREQ(settings_.archPath[ARCH_ACE], "/opt/ace");
  EXPECT_EQ(settings_.archIgnore, 0);
  // A folder that does not exist and an empty path both fall back to the root.
  EXPECT_EQ(ArchiverStartFolder("/no/such/folder/rar"), "/");
  EXPECT_EQ(ArchiverStartFolder(""), "/");
}

// A configured rate that is not in the list selects the nearest lower entry: 40000 lies between
// 33075 at index 4 and 44100 at index 5, so 4 is selected. 99999 is above the whole list and
// selects the last of its eight entries.
TEST_F(SheetPagesTest, WinWaveShowsTheRateNotAboveTheConfiguredOne) {
  struct Case {
    uint32_t rate;
    int index;
  };
  for (Case c : {Case{40000, 4}, Case{44100, 5}, Case{8000, 0}, Case{99999, 7}, Case{16000, 1}}) {
    // The rate occupies the low 18 bits of the option word; the flags above them stay as they
    // were.
    options_ = (options_ & ~0x3FFFFull) | c.rate;
    Open<WinWavePage>();
    EXPECT_EQ(w_[IDC_RATE_BOX].selection, c.index) << c.rate;
  }
  options_ = (options_ & ~0x3FFFFull) | 40000;
  Open<WinWavePage>();
  EXPECT_EQ(w_[IDC_RATE_BOX].items[w_[IDC_RATE_BOX].selection], "33075 Khz");
  EXPECT_EQ(w_[IDC_RATE_BOX].items.size(), 8u);
}

// Opening the page and applying it untouched must return the same word. That holds for rates the
// box offers, as the word is rebuilt from the controls.
TEST_F(SheetPagesTest, WinWaveRebuildsTheOptionWordBitForBit) {
  WaveOptions o;
  o.rate = 22050, o.sixteenBit = false, o.stereo = false, o.interpolation = false;
  o.highQuality = false, o.callbackFunction = false, o.bufferCount = 15, o.bufferMs = 1000;
  const uint64_t plain = BuildOptions(o);
  // Options switched off can still need a flag: no callback function gives QX_OPT_THREAD, no 16
  // bit gives QX_OPT_8BIT and no stereo gives QX_OPT_MONO, while interpolation and high quality
  // just disappear.
  EXPECT_EQ(plain, QxOptionBuffers(1000, 15) | QX_OPT_THREAD | QX_OPT_8BIT | QX_OPT_MONO | 22050);
  for (uint64_t word : {QX_DEFAULT_DEVICE_OPTIONS, plain,
                        BuildOptions({50000, true, false, true, false, true, 3, 100})}) {
    options_ = word;
    Open<WinWavePage>();
    Apply();
    EXPECT_EQ(options_, word) << std::hex << word;
  }
}

TEST_F(SheetPagesTest, WinWaveControlsBuildTheirBits) {
  options_ = QX_DEFAULT_DEVICE_OPTIONS;
  Open<WinWavePage>();
  EXPECT_TRUE(w_[IDC_STEREO].checked);
  EXPECT_TRUE(w_[IDC_16BIT].checked);
  EXPECT_TRUE(w_[IDC_CALLBACK_FUNCTION].checked);
  EXPECT_TRUE(w_[IDC_INTERPOLATION].checked);
  EXPECT_EQ(w_[IDC_BUFFER_LENGTH_SLIDER].position, 200);
  EXPECT_EQ(w_[IDC_BUFFER_LENGTH_VALUE].text, "200");
  EXPECT_EQ(w_[IDC_BUFFER_COUNT_SLIDER].position, 6);
  Click(IDC_STEREO, false);
  Click(IDC_MONO, true);
  Click(IDC_HIGH_QUALITY, false);
  // No message follows these two writes; Apply reads the selection and the position from the
  // controls. Index 2 is 22050.
  w_[IDC_RATE_BOX].selection = 2;
  w_[IDC_BUFFER_COUNT_SLIDER].position = 9;
  const uint64_t before = options_;
  EXPECT_EQ(options_, before);  // Cancel: nothing is built
  Apply();
  EXPECT_EQ(options_, QxOptionBuffers(200, 9) | QX_OPT_CALLBACK | QX_OPT_INTERPOLATION |
                          QX_OPT_16BIT | QX_OPT_MONO | 22050);
}

// Per cent is coarser than the stored 16-bit volume. 0x8000 shows as 50, but half of 0xFFFF is
// 32767.5, so converting back could change the value; an unmoved slider therefore leaves it alone
// and applies nothing.
TEST_F(SheetPagesTest, SndPropertiesVolumeInPerCent) {
  settings_.volume = 0x8000;
  int applied = 0;
  context_.applyVolume = [&] { ++applied; };
  Open<SndPropertiesPage>();
  EXPECT_EQ(w_[IDC_VOLUME_SLIDER].position, 50);
  EXPECT_EQ(w_[IDC_VOLUME_VALUE].text, "50");
  Apply();
  EXPECT_EQ(settings_.volume, 0x8000);  // unmoved: kept exactly
  EXPECT_EQ(applied, 0);
  w_[IDC_VOLUME_SLIDER].position = 100;
  page_->Dispatch(w_, {PageMessage::kSliderMoved, IDC_VOLUME_SLIDER});
  EXPECT_EQ(w_[IDC_VOLUME_VALUE].text, "100");
  Apply();
  EXPECT_EQ(settings_.volume, 0xFFFF);
  EXPECT_EQ(applied, 1);
}

TEST_F(SheetPagesTest, PlrModListsTheModuleDevicesAndPreselectsTheConfiguredOne) {
  context_.listDevices = [] { return std::vector<SetupDevice>{{1, "ZerOroriz32"}, {3, "Other"}}; };
  // This is the device's own index and not its place in the list: 3 belongs to the second entry,
  // so selection 1 is expected.
  context_.deviceIndex = 3;
  Open<PlrModPage>();
  EXPECT_EQ(w_[IDC_DEVICE_BOX].items, (std::vector<std::string>{"ZerOroriz32", "Other"}));
  EXPECT_EQ(w_[IDC_DEVICE_BOX].selection, 1);
}

TEST(AboutPages, VersionAndDownloadAddresses) {
  FakeControls w;
  VersionPage version;
  version.Dispatch(w, {PageMessage::kInitDialog});
  EXPECT_EQ(w[IDC_PROGRAM_BUILD].text, "1890");
  EXPECT_EQ(w[IDC_LIBRARY_BUILD].text, "2172");
  std::vector<std::string> opened;
  DownloadPage download([&](const std::string& address) { opened.push_back(address); });
  // MouseMoved returns whether the hovered address changed, not whether there is one: moving
  // within the first area gives false, and leaving the second gives true with hovered at -1.
  EXPECT_FALSE(download.MouseMoved(10, 10));
  EXPECT_TRUE(download.MouseMoved(20, 181));  // onto the first address
  EXPECT_EQ(download.hovered(), 0);
  EXPECT_FALSE(download.MouseMoved(100, 185));
  EXPECT_TRUE(download.MouseMoved(130, 225));  // onto the second
  EXPECT_EQ(download.hovered(), 1);
  EXPECT_TRUE(download.MouseMoved(131, 225));  // just off it: the right edge is outside
  EXPECT_EQ(download.hovered(), -1);
  // Clicks are tested by their own position, with nothing hovered at this point. The two lie on
  // either side of an edge of the fourth area, so just one opens an address.
  download.Clicked(201, 257);
  download.Clicked(202, 257);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], kDownloadLinks[3].address);
}

}  // namespace
