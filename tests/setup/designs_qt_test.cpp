// The Designs page on the desktop and the design menu's switching, in the player as a person uses
// it: the preview painted or not, the choice applied through the sheet, kept across a restart, and
// a design copied into the user's design folder chosen from the popup menu at the next start.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "design/design_compiler.h"
#include "design/design_list.h"
#include "player/player_session.h"
#include "preview_designs.h"
#include "qt/setup/designs_page_widget.h"
#include "qt/setup/setup_hooks.h"
#include "qt/setup/setup_sheet.h"
#include "qt_support.h"
#include "support/corpus.h"

namespace {

namespace fs = std::filesystem;
using zelko_qt::ControlName;

// Pixels of the previews' fill colour, 0x7C00: full red (as near as the screen's depth shows it).
int CountRedPixels(const QImage& image, const QRect& area) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      QRgb p = image.pixel(x, y);
      if (qRed(p) >= 240 && qGreen(p) < 16 && qBlue(p) < 16) ++count;
    }
  return count;
}

TEST(DesignsPageWidget, OnlyPreviewsUpTo160PixelsWideArePainted) {
  SetupWorld world("designs-preview");
  std::string path = world.root + "/preview.des";
  ASSERT_TRUE(WritePreviewDesign(
      path, "Preview",
      {{"Masked", 20, 10, true}, {"Wide", 161, 10, false}, {"Largest", 160, 96, false}}));
  DesignList list;
  ASSERT_TRUE(FindDesigns(list, {world.root}).ok());
  struct Case {
    int scheme;
    int redPixels;
  };
  // Two key pixels a picture: masked, they show the page behind; else they are black.
  const Case cases[] = {{0, 20 * 10 - 2}, {1, 0}, {2, 160 * 96 - 2}};
  for (const Case& c : cases) {
    zelko_qt::DesignsPageWidget page(list, 0, c.scheme, {});
    page.resize(400, 400);
    page.Start();
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QImage image = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QWidget* box = page.findChild<QGroupBox*>(ControlName(IDC_PREVIEW_BOX));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(CountRedPixels(image, box->geometry()), c.redPixels) << c.scheme;
    EXPECT_EQ(page.PreviewRect().isEmpty(), c.redPixels == 0);
    if (!page.PreviewRect().isEmpty()) {
      EXPECT_TRUE(box->geometry().contains(page.PreviewRect())) << c.scheme;
      EXPECT_GT(page.PreviewRect().top(), box->geometry().top()) << "below the caption";
    }
  }
}

// Compiles a copy of the default design under another name into the user's design folder.
void AddUserDesign(const PlayerWorld& world, const std::string& name) {
  std::string dir = world.root + "/data/zelko/designs";
  fs::create_directories(dir);
  std::string source = CopyOfDefaultSource(world, "src-" + name);
  std::string text;
  {
    std::ifstream in(source + "/zelko.qxd", std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  for (auto [from, to] : {std::pair<std::string, std::string>{"Name = Zelko", "Name = " + name},
                          {"Filename = zelko", "Filename = " + dir + "/" + name}}) {
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  }
  std::ofstream(source + "/zelko.qxd", std::ios::binary) << text;
  struct Quiet : DesignCompilerView {
    void ShowStatus(const std::string&) override {}
    void ShowField(CompilerField, const std::string&) override {}
    bool ConfirmOverwrite(const std::string&) override { return true; }
  } view;
  DesignCompileResult result = CompileDesign(source + "/zelko.qxd", view);
  ASSERT_TRUE(result.ok) << result.message;
}

// Opens the popup menu as a design button does and clicks through "Quick design select" to the
// item of that id.
void ChooseFromMenu(Shell& shell, int id) {
  WhenShown("", [id](QWidget* w) {
    auto* menu = qobject_cast<QMenu*>(w);
    ASSERT_NE(menu, nullptr);
    // Depth first through the submenus to the item, opening each as a person does.
    std::function<bool(QMenu*)> open = [&](QMenu* m) {
      for (QAction* a : m->actions()) {
        if (!a->menu() && a->data().toInt() == id) {
          QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(a).center());
          return true;
        }
        if (QMenu* sub = a->menu()) {
          bool holds = false;
          std::function<bool(QMenu*)> has = [&](QMenu* s) {
            for (QAction* b : s->actions())
              if ((!b->menu() && b->data().toInt() == id) || (b->menu() && has(b->menu())))
                return true;
            return false;
          };
          holds = has(sub);
          if (!holds) continue;
          QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(a).center());
          EXPECT_TRUE(QTest::qWaitFor([&] { return sub->isVisible(); }, 2000));
          return open(sub);
        }
      }
      return false;
    };
    EXPECT_TRUE(open(menu)) << "no item " << id;
  });
  shell.Execute(PC_MENU);
}

TEST(DesignSwitching, AUserDesignAppearsAtTheNextStartAndTheMenuSwitchesToIt) {
  SetupWorld world("designs-menu");
  size_t before = 0;
  RunPlayerScript(
      {}, [&](Shell& shell, zelko_qt::QtPlatform&) { before = shell.Designs().designs.size(); });
  ASSERT_GE(before, 1u);
  AddUserDesign(world, "Zircon");  // sorts after "Zelko"
  int zircon = -1;
  ShellWindowBuffer buffer{};
  RunPlayerScript({}, [&](Shell& shell, zelko_qt::QtPlatform&) {
    const DesignList& list = shell.Designs();
    ASSERT_EQ(list.designs.size(), before + 1);
    zircon = FindDesignIndex(list, world.root + "/data/zelko/designs/Zircon.des");
    ASSERT_GE(zircon, 0);
    EXPECT_EQ(list.designs[zircon].name, "Zircon");
    ChooseFromMenu(shell, 2000 + 32 * zircon + 2);
    EXPECT_EQ(shell.CurrentDesign(), zircon);
    EXPECT_EQ(shell.CurrentScheme(), 2);
    buffer = shell.WindowBuffer();
  });
  RunPlayerScript({}, [&](Shell& shell, zelko_qt::QtPlatform&) {
    EXPECT_EQ(shell.CurrentDesign(), zircon) << "kept across the restart";
    EXPECT_EQ(shell.CurrentScheme(), 2);
    EXPECT_EQ(shell.WindowBuffer().width, buffer.width);
    EXPECT_EQ(shell.WindowBuffer().height, buffer.height);
  });
}

TEST(DesignSwitching, TheDesignsPageAppliesTheChoiceWhichSurvivesARestart) {
  SetupWorld world("designs-page");
  AddUserDesign(world, "Zircon");
  int zelko = -1, zircon = -1;
  RunPlayerScript({}, [&](Shell& shell, zelko_qt::QtPlatform&) {
    shell.SwitchDesign(shell.CurrentDesign(), 1);  // a scheme number the other design has too
    zelko = shell.CurrentDesign();
    zircon = FindDesignIndex(shell.Designs(), world.root + "/data/zelko/designs/Zircon.des");
    ASSERT_GE(zircon, 0);
    ASSERT_NE(zelko, zircon);
    std::unique_ptr<zelko_qt::SetupSheet> sheet(zelko_qt::MakeDesignsSheet(shell));
    // Confirmed untouched: nothing changes.
    WhenShown("setupSheet", [](QWidget* s) {
      EXPECT_FALSE(s->findChild<QPushButton*>("applyButton")->isEnabled());
      s->findChild<QPushButton*>("okButton")->click();
    });
    sheet->Run(0);
    EXPECT_EQ(shell.CurrentDesign(), zelko);
    EXPECT_EQ(shell.CurrentScheme(), 1);

    sheet.reset(zelko_qt::MakeDesignsSheet(shell));
    QString scheme;
    bool applyEnabled = false;
    WhenShown("setupSheet", [&](QWidget* s) {
      auto* designs = s->findChild<QComboBox*>(ControlName(IDC_DESIGN_BOX));
      designs->setFocus();
      for (int i = 0; i < 8 && designs->currentIndex() != zircon; ++i)
        QTest::keyClick(designs, zircon > designs->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
      scheme = s->findChild<QComboBox*>(ControlName(IDC_SCHEME_BOX))->currentText();
      applyEnabled = s->findChild<QPushButton*>("applyButton")->isEnabled();
      s->findChild<QPushButton*>("okButton")->click();
    });
    sheet->Run(0);
    EXPECT_EQ(scheme, "Ivory") << "the same scheme number";
    EXPECT_TRUE(applyEnabled);
    EXPECT_EQ(shell.CurrentDesign(), zircon);
    EXPECT_EQ(shell.CurrentScheme(), 1);
  });
  RunPlayerScript({}, [&](Shell& shell, zelko_qt::QtPlatform&) {
    EXPECT_EQ(shell.CurrentDesign(), zircon);
    EXPECT_EQ(shell.CurrentScheme(), 1);
  });
}

}  // namespace
