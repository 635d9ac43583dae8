// The Designs page: the design and scheme boxes, the info fields, the preview rules and the switch
// on apply.
#include "setup/designs_page.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "fake_controls.h"
#include "preview_designs.h"
#include "support/corpus.h"

namespace {

namespace fs = std::filesystem;

// Drives the setup page without a real dialog. The fixture writes three small design files, lists
// them, and sends page messages to a DesignsPage whose controls are a FakeControls map. Show comes
// first, because its kInitDialog message fills the boxes that Choose and Apply then work on.
// Results are read back from the control texts, from preview(), and from switches_, which the
// page's callback fills. Preview loading, run splitting and placement are also called directly,
// without a page.
class DesignsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests running at the same time out of each other's
    // folders.
    root_ = TempPath("designs_page_" + std::to_string(getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ + "/a");
    fs::create_directories(root_ + "/b");
    // Listed by name: Alpha (b/), Beta, Gamma.
    ASSERT_TRUE(WritePreviewDesign(root_ + "/a/zbeta.des", "Beta", {{"Only", 30, 12, false}}));
    // The sizes sit on both sides of the limit: 161 is one pixel too wide, 97 one too high, 160 x
    // 96 just fits, and 0 x 0 has no picture at all.
    ASSERT_TRUE(WritePreviewDesign(root_ + "/b/alpha.des", "Alpha",
                                   {{"Masked", 20, 10, true},
                                    {"Wide", 161, 10, false},
                                    {"None", 0, 0, false},
                                    {"Largest", 160, 96, false},
                                    {"Tall", 10, 97, false}}));
    ASSERT_TRUE(
        WritePreviewDesign(root_ + "/a/gamma.des", "Gamma",
                           {{"G1", 8, 8, false}, {"G2", 8, 8, false}, {"G3", 9, 9, false}}));
    // Folder a is searched first, yet Alpha from b must come out as index 0. The tests use 0, 1
    // and 2 for Alpha, Beta and Gamma and depend on this order.
    ASSERT_TRUE(FindDesigns(list_, {root_ + "/a", root_ + "/b"}).ok());
    ASSERT_EQ(list_.designs.size(), 3u);
  }
  void TearDown() override { fs::remove_all(root_); }

  // A page for current design d and scheme s, shown.
  std::unique_ptr<DesignsPage> Show(int design, int scheme) {
    auto page = std::make_unique<DesignsPage>(list_, design, scheme, [this](int d, int s) {
      switches_.push_back({d, s});
    });
    page->Dispatch(window_, {PageMessage::kInitDialog, 0, 0, 0});
    return page;
  }
  // The fake's selection is set before the message goes out, so the page finds the same number
  // whether it reads the control or the message.
  void Choose(DesignsPage& page, int control, int selection) {
    window_[control].selection = selection;
    page.Dispatch(window_, {PageMessage::kComboChanged, control, selection, 0});
  }
  void Apply(DesignsPage& page) { page.Dispatch(window_, {PageMessage::kApply, 0, 0, 0}); }

  std::string root_;
  DesignList list_;
  FakeControls window_;
  std::vector<std::pair<int, int>> switches_;
};

TEST_F(DesignsPageTest, ShowsTheCurrentDesignAndScheme) {
  auto page = Show(0, 3);
  EXPECT_EQ(page->title(), "Design");
  EXPECT_EQ(page->dialog(), 500);
  EXPECT_EQ(window_[IDC_DESIGN_INFO].text, "No info available.");
  EXPECT_EQ(window_[IDC_DESIGN_BOX].items, (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  EXPECT_EQ(window_[IDC_DESIGN_BOX].selection, 0);
  EXPECT_EQ(window_[IDC_SCHEME_BOX].items,
            (std::vector<std::string>{"Masked", "Wide", "None", "Largest", "Tall"}));
  EXPECT_EQ(window_[IDC_SCHEME_BOX].selection, 3);
  EXPECT_EQ(window_[IDC_DESIGN_FILE].text, "alpha.des");
  EXPECT_EQ(window_[IDC_DESIGN_SIZE].text,
            "Size in memory: " + std::to_string(fs::file_size(root_ + "/b/alpha.des")) + " bytes");
  EXPECT_EQ(window_[IDC_SCHEME_COUNT].text, "5");
  EXPECT_EQ(page->preview().width, 160);
  EXPECT_EQ(page->preview().height, 96);
  // Filling the boxes at the start must not count as a change by the user.
  EXPECT_EQ(window_.reports, 0);
}

TEST_F(DesignsPageTest, OnlyPreviewsUpTo160By96AreShown) {
  auto page = Show(0, 0);
  struct Case {
    int scheme;
    int width, height;  // 0: not shown
  };
  // Scheme 1 fails by its width alone and scheme 4 by its height alone.
  const Case cases[] = {{0, 20, 10}, {1, 0, 0}, {2, 0, 0}, {3, 160, 96}, {4, 0, 0}};
  // One page goes through all the cases, so a refused picture follows a shown one (1 after 0, 4
  // after 3) and a preview left over from before would be noticed.
  for (const Case& c : cases) {
    Choose(*page, IDC_SCHEME_BOX, c.scheme);
    EXPECT_EQ(page->chosenScheme(), c.scheme);
    EXPECT_EQ(page->preview().shown(), c.width != 0) << c.scheme;
    EXPECT_EQ(page->preview().width, c.width) << c.scheme;
    EXPECT_EQ(page->preview().height, c.height) << c.scheme;
  }
  // A missing file and a scheme number past the last (9 of 5) both give an empty preview.
  EXPECT_TRUE(LoadDesignPreview(root_ + "/missing.des", 0).pixels.empty());
  EXPECT_FALSE(LoadDesignPreview(root_ + "/b/alpha.des", 9).shown());
}

TEST_F(DesignsPageTest, KeyColoursBecomeSeeThroughWithTheMaskElseBlack) {
  DesignPreview masked = LoadDesignPreview(root_ + "/b/alpha.des", 0);
  DesignPreview plain = LoadDesignPreview(root_ + "/a/zbeta.des", 0);
  ASSERT_TRUE(masked.shown() && plain.shown());
  // Rows are bottom-up: the top row is the last one.
  const uint16_t* maskedTop = &masked.pixels[(masked.height - 1) * masked.width];
  const uint16_t* plainTop = &plain.pixels[(plain.height - 1) * plain.width];
  // The first two pixels of the top row are the key pixels: 0x0020 marks them see-through with the
  // mask, 0 paints them black without it.
  EXPECT_EQ(maskedTop[0], 0x0020);
  EXPECT_EQ(maskedTop[1], 0x0020);
  EXPECT_EQ(maskedTop[2], kPreviewFill);
  EXPECT_EQ(plainTop[0], 0);
  EXPECT_EQ(plainTop[1], 0);

  // Painted in runs that leave the see-through pixels out.
  std::vector<PreviewRun> runs = PreviewRuns(masked);
  ASSERT_EQ(runs.size(), static_cast<size_t>(masked.height));
  // Runs count rows from the top, unlike the pixels. The top row skips its two see-through pixels,
  // so its run starts at column 2 and is 20 - 2 = 18 long; the next row is whole.
  EXPECT_EQ(runs[0].row, 0);
  EXPECT_EQ(runs[0].column, 2);
  EXPECT_EQ(runs[0].length, 18);
  EXPECT_EQ(runs[1].column, 0);
  EXPECT_EQ(runs[1].length, 20);
  EXPECT_EQ(runs[0].pixels[0], kPreviewFill);
  EXPECT_EQ(PreviewRuns(plain).size(), static_cast<size_t>(plain.height));
  EXPECT_TRUE(PreviewRuns(DesignPreview{}).empty());
}

TEST_F(DesignsPageTest, AnotherDesignKeepsTheSchemeNumberWhenItHasThatMany) {
  auto page = Show(0, 2);
  Choose(*page, IDC_DESIGN_BOX, 2);  // Gamma has three schemes
  EXPECT_EQ(page->chosenDesign(), 2);
  EXPECT_EQ(page->chosenScheme(), 2);
  EXPECT_EQ(window_[IDC_SCHEME_BOX].selection, 2);
  EXPECT_EQ(window_[IDC_SCHEME_BOX].items, (std::vector<std::string>{"G1", "G2", "G3"}));
  EXPECT_EQ(window_[IDC_DESIGN_FILE].text, "gamma.des");
  EXPECT_EQ(window_[IDC_SCHEME_COUNT].text, "3");
  EXPECT_EQ(page->preview().width, 9);

  Choose(*page, IDC_DESIGN_BOX, 1);  // Beta has one
  EXPECT_EQ(page->chosenScheme(), 0);
  // Scheme 2 does not exist in Beta, so the page previews scheme 0 but leaves the box without a
  // selection.
  EXPECT_EQ(window_[IDC_SCHEME_BOX].selection, -1);
  EXPECT_EQ(page->preview().width, 30);
  EXPECT_GT(window_.reports, 0);

  // The number kept is the current scheme's, not the one chosen on the page meanwhile.
  Choose(*page, IDC_DESIGN_BOX, 0);
  Choose(*page, IDC_SCHEME_BOX, 4);
  Choose(*page, IDC_DESIGN_BOX, 2);
  // Had the page carried over the chosen 4, Gamma's three schemes could not hold it and the result
  // would be 0.
  EXPECT_EQ(page->chosenScheme(), 2);
}

TEST_F(DesignsPageTest, ApplySwitchesOnlyToAnotherChoice) {
  auto page = Show(1, 0);
  Apply(*page);
  EXPECT_TRUE(switches_.empty());
  Choose(*page, IDC_DESIGN_BOX, 2);
  Choose(*page, IDC_SCHEME_BOX, 1);
  Apply(*page);
  EXPECT_EQ(switches_, (std::vector<std::pair<int, int>>{{2, 1}}));
  Apply(*page);  // applied again without a change: nothing more
  EXPECT_EQ(switches_.size(), 1u);
  // The applied pair {2, 1} is now the current one, so a change is measured against it and no
  // longer against {1, 0}.
  Choose(*page, IDC_SCHEME_BOX, 0);  // the scheme alone
  Apply(*page);
  EXPECT_EQ(switches_.back(), (std::pair<int, int>{2, 0}));
}

TEST_F(DesignsPageTest, ACurrentDesignOutsideTheListSelectsNothing) {
  auto page = Show(7, 0);
  EXPECT_EQ(window_[IDC_DESIGN_BOX].selection, -1);
  EXPECT_TRUE(window_[IDC_SCHEME_BOX].items.empty());
  EXPECT_FALSE(page->preview().shown());
  // With no design selected, apply must not hand an index outside the list to the callback.
  Apply(*page);
  EXPECT_TRUE(switches_.empty());
}

TEST(PreviewPlaceTest, CentredInTheBoxBelowItsCaption) {
  struct Case {
    PreviewRect box;
    int width, height, baseUnitY;
    int x, y;
  };
  // The first row: x = 10 + (200 - 160) / 2 = 30, y = 20 + (100 - 60) / 2 + 5 = 45. In the second
  // the negative margins count as 0, but the caption's 5 is still added.
  const Case cases[] = {
      {{10, 20, 200, 100}, 160, 60, 16, 30, 45},  // centred, then 16 x 25 / 80 = 5 down
      {{10, 20, 100, 50}, 160, 96, 16, 10, 25},   // larger than the box: its top-left corner
      {{0, 0, 101, 51}, 20, 10, 8, 40, 22},       // odd sizes round down; 8 x 25 / 80 = 2
  };
  for (const Case& c : cases) {
    int x = 0, y = 0;
    PlacePreview(c.box, c.width, c.height, c.baseUnitY, x, y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

}  // namespace
