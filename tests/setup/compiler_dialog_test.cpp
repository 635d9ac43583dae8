// The design compiler dialog as zelko shows it for a design source on its command line: the
// default design compiled through it, Cancel in the middle, the overwrite question, failures.
#include "qt/setup/compiler_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "player/player_session.h"
#include "qt/player.h"
#include "qt/setup/page_widget.h"
#include "qt_support.h"
#include "support/corpus.h"

namespace {

namespace fs = std::filesystem;
using zelko_qt::ControlName;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

QString Field(QWidget* dialog, int id) {
  auto* label = dialog->findChild<QLabel*>(ControlName(id));
  return label != nullptr ? label->text() : QString("(no field %1)").arg(id);
}

QPushButton* Button(QWidget* dialog, int id) {
  return dialog->findChild<QPushButton*>(ControlName(id));
}

// What the dialog showed when it appeared and when the compilation had ended.
struct Shown {
  bool okAtFirst = true, cancelFocusedAtFirst = false;
  QString title, source, name, author, schemes, objects, buttons, status;
  bool okEnabled = false, cancelEnabled = false, editorEnabled = true, okFocused = false;
};

bool CompilationEnded(QWidget* dialog) {
  if (Button(dialog, zelko_qt::IDC_COMPILER_OK)->isEnabled()) return true;
  const QString status = Field(dialog, zelko_qt::IDC_COMPILER_STATUS);
  for (const char* running : {"Compiling", "Creating", "Adding", "Allocating"})
    if (status.startsWith(running)) return false;
  return !status.isEmpty();
}

// Runs zelko with args; once the dialog's compilation has ended (OK enabled, or a failure's
// status), notes what it shows and presses `press`. The dialog is watched from timers, without
// an event loop of the test's own, so that a question the dialog asks meanwhile can end.
int CompileThroughDialog(const std::vector<std::string>& args, int press, Shown& shown) {
  WhenShown("dialog700", [press, &shown](QWidget* dialog) {
    shown.okAtFirst = Button(dialog, zelko_qt::IDC_COMPILER_OK)->isEnabled();
    // The control that has the focus within the dialog (the window need not be active yet).
    shown.cancelFocusedAtFirst =
        dialog->focusWidget() == Button(dialog, zelko_qt::IDC_COMPILER_CANCEL);
    auto watch = std::make_shared<std::function<void()>>();
    auto stable = std::make_shared<int>(0);
    *watch = [dialog, press, &shown, watch, stable] {
      // A failure's status is the last thing shown: it must stand for a while.
      *stable = CompilationEnded(dialog) ? *stable + 1 : 0;
      if (*stable < 5) {
        QTimer::singleShot(20, *watch);
        return;
      }
      shown.title = dialog->windowTitle();
      shown.source = Field(dialog, 701);
      shown.name = Field(dialog, 708);
      shown.author = Field(dialog, 707);
      shown.schemes = Field(dialog, 706);
      shown.objects = Field(dialog, 704);
      shown.buttons = Field(dialog, 705);
      shown.status = Field(dialog, zelko_qt::IDC_COMPILER_STATUS);
      shown.okEnabled = Button(dialog, zelko_qt::IDC_COMPILER_OK)->isEnabled();
      shown.okFocused = dialog->focusWidget() == Button(dialog, zelko_qt::IDC_COMPILER_OK);
      shown.cancelEnabled = Button(dialog, zelko_qt::IDC_COMPILER_CANCEL)->isEnabled();
      shown.editorEnabled = Button(dialog, zelko_qt::IDC_COMPILER_EDITOR)->isEnabled();
      Button(dialog, press)->click();
    };
    (*watch)();
  });
  return zelko_qt::RunPlayer(args);
}

std::string QxdcCompiled(const PlayerWorld& world) {
  std::string dir = CopyOfDefaultSource(world, "by-qxdc");
  std::string command = std::string("'") + QXDC_PATH + "' '" + dir + "/zelko.qxd' >/dev/null";
  EXPECT_EQ(system(command.c_str()), 0);
  return Slurp(dir + "/zelko.des");
}

TEST(CompilerDialog, CompilesTheDefaultDesignAsQxdcDoes) {
  SetupWorld world("compile-default");
  std::string dir = CopyOfDefaultSource(world, "source");
  Shown shown;
  EXPECT_EQ(CompileThroughDialog({dir + "/zelko.qxd"}, zelko_qt::IDC_COMPILER_OK, shown), 0);
  EXPECT_FALSE(shown.okAtFirst) << "OK waits for the compilation";
  EXPECT_TRUE(shown.cancelFocusedAtFirst);
  EXPECT_EQ(shown.title, "ZelkoPlayer design compiler");
  EXPECT_EQ(shown.source.toStdString(), dir + "/zelko.qxd");
  EXPECT_EQ(shown.name, "Zelko");
  EXPECT_TRUE(shown.author.startsWith("(c) ")) << shown.author.toStdString();
  EXPECT_EQ(shown.schemes, "3");
  EXPECT_FALSE(shown.objects.isEmpty());
  EXPECT_FALSE(shown.buttons.isEmpty());
  EXPECT_EQ(shown.status, "Sucefully compiled...");
  EXPECT_TRUE(shown.okEnabled);
  EXPECT_TRUE(shown.okFocused);
  EXPECT_FALSE(shown.cancelEnabled);
  EXPECT_FALSE(shown.editorEnabled);
  ASSERT_TRUE(fs::exists(dir + "/zelko.des"));
  EXPECT_EQ(Slurp(dir + "/zelko.des"), QxdcCompiled(world));
}

TEST(CompilerDialog, APathInQuotesIsCompiled) {
  SetupWorld world("compile-quoted");
  std::string dir = CopyOfDefaultSource(world, "with blank");
  Shown shown;
  EXPECT_EQ(CompileThroughDialog({"\"" + dir + "/zelko.qxd\""}, zelko_qt::IDC_COMPILER_OK, shown),
            0);
  EXPECT_EQ(shown.source.toStdString(), dir + "/zelko.qxd");
  EXPECT_TRUE(fs::exists(dir + "/zelko.des"));
}

TEST(CompilerDialog, CancelInTheMiddleLeavesNoDesignFile) {
  SetupWorld world("compile-cancel");
  std::string dir = CopyOfDefaultSource(world, "source");
  QString objectsAtCancel;
  WhenShown("dialog700", [&](QWidget* dialog) {
    // Once objects are being added, the design file is open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Field(dialog, 704) == "3"; }, 30000));
    EXPECT_TRUE(fs::exists(dir + "/zelko.des"));
    Button(dialog, zelko_qt::IDC_COMPILER_CANCEL)->click();
    objectsAtCancel = Field(dialog, 704);
  });
  EXPECT_EQ(zelko_qt::RunPlayer({dir + "/zelko.qxd"}), 1);
  EXPECT_EQ(objectsAtCancel, "3");
  EXPECT_FALSE(fs::exists(dir + "/zelko.des")) << "the half-built design is gone";
}

TEST(CompilerDialog, AnExistingDesignIsReplacedOnlyAfterYes) {
  SetupWorld world("compile-overwrite");
  std::string dir = CopyOfDefaultSource(world, "source");
  std::ofstream(dir + "/zelko.des") << "an older design";
  for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    QString caption, text;
    WhenShown("overwriteQuestion", [&](QWidget* w) {
      auto* box = static_cast<QMessageBox*>(w);
      caption = box->windowTitle();
      text = box->text();
      box->button(answer)->click();
    });
    Shown shown;
    int press =
        answer == QMessageBox::Yes ? zelko_qt::IDC_COMPILER_OK : zelko_qt::IDC_COMPILER_CANCEL;
    int code = CompileThroughDialog({dir + "/zelko.qxd"}, press, shown);
    EXPECT_EQ(caption, "DWT exist");
    EXPECT_EQ(text, "Design file allready exist.Overwrite ?");
    if (answer == QMessageBox::No) {
      EXPECT_EQ(code, 1);
      EXPECT_EQ(shown.status, "Couldn't create file");
      EXPECT_FALSE(shown.okEnabled);
      EXPECT_TRUE(shown.cancelEnabled);
      EXPECT_EQ(Slurp(dir + "/zelko.des"), "an older design") << "kept as it was";
    } else {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(shown.status, "Sucefully compiled...");
      EXPECT_EQ(Slurp(dir + "/zelko.des"), QxdcCompiled(world));
    }
  }
}

TEST(CompilerDialog, FailuresTellWhatStoppedTheCompilation) {
  SetupWorld world("compile-failures");
  std::string dir = world.root + "/broken";
  fs::create_directories(dir);
  // The design file is created before the objects, whose picture is missing.
  std::ofstream(dir + "/broken.qxd")
      << "[Description]\nName = Broken\nAuthor = Tester\nSchemeNames = One\nFilename = broken\n"
         "[Objects]\nLoad = Back, missing.bmp, 0, 0, 0, 0\n";
  struct Case {
    std::string source;
    bool okEnabled;  // a source that cannot be read: OK ends the dialog, Cancel is disabled
  };
  const Case cases[] = {{dir + "/broken.qxd", false}, {dir + "/absent.qxd", true}};
  for (const Case& c : cases) {
    Shown shown;
    int press = c.okEnabled ? zelko_qt::IDC_COMPILER_OK : zelko_qt::IDC_COMPILER_CANCEL;
    EXPECT_EQ(CompileThroughDialog({c.source}, press, shown), 1) << c.source;
    EXPECT_EQ(shown.okEnabled, c.okEnabled) << c.source;
    EXPECT_EQ(shown.cancelEnabled, !c.okEnabled) << c.source;
    EXPECT_NE(shown.status, "Sucefully compiled...");
    EXPECT_FALSE(shown.status.isEmpty());
  }
  EXPECT_FALSE(fs::exists(dir + "/broken.des")) << "a failed compilation leaves no design";
}

}  // namespace
