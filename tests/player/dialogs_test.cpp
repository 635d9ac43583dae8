// Message boxes, the open-module dialog and the popup menu built from the shell's records, answered
// as a person would while they run.
#include "qt/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "support/corpus.h"

namespace zelko_qt {
namespace {

// Runs answer on the dialog or menu once it shows; the call under test returns afterwards.
template <typename Widget>
void WhenShown(std::function<void(Widget*)> answer) {
  // The function sits on the heap because WhenShown returns before the first poll runs, and each
  // poll that finds nothing has to schedule the same function again.
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [answer, poll] {
    // A QMenu shows up as the active popup and not as a modal widget, while message boxes and file
    // dialogs are modal. Asking for both lets one helper serve all the tests here.
    QWidget* shown = QApplication::activePopupWidget();
    if (shown == nullptr) shown = QApplication::activeModalWidget();
    // A widget of another type is left alone and polling goes on. Once the right one is found the
    // function returns without a new timer, so answer runs once per WhenShown call.
    if (auto* w = qobject_cast<Widget*>(shown)) {
      answer(w);
      return;
    }
    QTimer::singleShot(20, *poll);
  };
  // The timer fires inside the event loop that the dialog or menu runs, so WhenShown has to be
  // called before the blocking call it is meant to answer.
  QTimer::singleShot(20, *poll);
}

TEST(MessageBoxes, CaptionTextIconAndTheAnswer) {
  struct Case {
    MessageButtons buttons;
    MessageIcon icon;
    QMessageBox::Icon shown;
    QMessageBox::StandardButton press;
    MessageAnswer expected;
  } cases[] = {
      {MessageButtons::kYesNo, MessageIcon::kQuestion, QMessageBox::Question, QMessageBox::No,
       MessageAnswer::kNo},
      {MessageButtons::kYesNo, MessageIcon::kQuestion, QMessageBox::Question, QMessageBox::Yes,
       MessageAnswer::kYes},
      {MessageButtons::kOk, MessageIcon::kError, QMessageBox::Critical, QMessageBox::Ok,
       MessageAnswer::kOk},
  };
  for (const Case& c : cases) {
    QString caption, text;
    // No case expects NoIcon, so a box whose icon was never read fails the comparison below.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Capturing locals by reference works because the answer runs while ShowMessageBox is still
    // blocking in this same loop pass.
    WhenShown<QMessageBox>([&](QMessageBox* box) {
      caption = box->windowTitle();
      text = box->text();
      icon = box->icon();
      // The click ends the box, so its caption, text and icon are read first.
      box->button(c.press)->click();
    });
    MessageAnswer answer =
        ShowMessageBox(nullptr, {"ZelkoPlayer Uninstall confirmation",
                                 "Are you sure to remove all ZelkoPlayer files ?", c.buttons,
                                 c.icon, MessageModality::kApplication});
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(caption, "ZelkoPlayer Uninstall confirmation");
    EXPECT_EQ(text, "Are you sure to remove all ZelkoPlayer files ?");
    EXPECT_EQ(icon, c.shown);
  }
}

TEST(OpenModuleDialog, FiltersStartingFolderAndTheChoice) {
  // The process id in the name keeps test programs running side by side out of each other's
  // folder.
  const QString folder =
      QString::fromStdString(TempPath("open-dialog-" + std::to_string(getpid())));
  QDir().mkpath(folder);
  const QString song = folder + "/Tune.IT";  // extensions match without regard to case
  // The temporary stream is closed at the end of this statement, so the file exists before the
  // dialog is asked to select it.
  std::ofstream(song.toStdString()) << "x";
  // The 1 is a zero-based index into the three filters and so names the Impulse Tracker entry.
  OpenFileRequest request{"Open module",
                          {{"All known modules", "*.mod;*.it"},
                           {"Impulse Tracker (*.it)", "*.it"},
                           {"All files", "*.*"}},
                          1,
                          folder.toStdString()};
  QStringList filters;
  QString title, directory, selected;
  WhenShown<QFileDialog>([&](QFileDialog* dialog) {
    title = dialog->windowTitle();
    filters = dialog->nameFilters();
    directory = dialog->directory().absolutePath();
    // This has to be read before selectNameFilter below replaces the stored choice.
    selected = dialog->selectedNameFilter();
    dialog->selectNameFilter(filters.value(2));  // the user picks "All files"
    dialog->selectFile(song);
    // QFileDialog declares accept() protected, but it is public in QDialog. The cast makes the
    // call possible, and being virtual it still runs the file dialog's own version.
    static_cast<QDialog*>(dialog)->accept();  // the OK button
  });
  std::optional<OpenFileResult> result = ShowOpenFileDialog(nullptr, request);
  EXPECT_EQ(title, "Open module");
  // The semicolons of "*.mod;*.it" become spaces, and the pattern is appended in brackets to each
  // label. A label that already ends in its pattern therefore shows it twice.
  EXPECT_EQ(filters, QStringList({"All known modules (*.mod *.it)", "Impulse Tracker (*.it) (*.it)",
                                  "All files (*.*)"}));
  EXPECT_EQ(directory, QDir(folder).absolutePath());
  EXPECT_TRUE(selected.startsWith("Impulse Tracker")) << "the stored filter index 1";
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->path, song.toStdString());
  EXPECT_EQ(result->filterIndex, 2) << "the filter chosen in the dialog";

  // The first helper stopped after its one answer, so the second dialog needs a new one.
  WhenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
  EXPECT_FALSE(ShowOpenFileDialog(nullptr, request).has_value()) << "cancelled";
  QDir(folder).removeRecursively();
}

TEST(PopupMenu, EntriesChecksAndTheChosenId) {
  MenuModel model{
      "ZelkoMenu",
      {{MenuEntry::Kind::kItem, 200, "Zelko Player...", false, true, {}},
       {MenuEntry::Kind::kSeparator, 0, "", false, true, {}},
       {MenuEntry::Kind::kSubmenu,
        0,
        "Options",
        false,
        true,
        {{MenuEntry::Kind::kItem, 205, "Repeat &mod\t Alt+M", true, true, {}},
         {MenuEntry::Kind::kItem, 203, "&Save as Zelko Module\t Alt+A", false, false, {}}}},
       {MenuEntry::Kind::kItem, 217, "E&xit\t Alt+X", false, true, {}}}};
  QStringList texts;
  // Both start as the opposite of what is expected, so an item that is missing from the submenu
  // fails the test.
  bool repeatChecked = false, saveEnabled = true;
  WhenShown<QMenu>([&](QMenu* menu) {
    EXPECT_EQ(menu->objectName(), "ZelkoMenu");
    QAction* options = nullptr;
    // The separator is an action too and adds an empty text, which is why four texts are expected
    // for three visible entries.
    for (QAction* a : menu->actions()) {
      texts << a->text();
      if (a->menu()) options = a;
    }
    ASSERT_NE(options, nullptr);
    QMenu* sub = options->menu();
    QAction* repeat = nullptr;
    for (QAction* a : sub->actions()) {
      // The comma joins both assignments into the one statement that the if governs.
      if (a->data().toInt() == 205) repeat = a, repeatChecked = a->isChecked();
      if (a->data().toInt() == 203) saveEnabled = a->isEnabled();
    }
    ASSERT_NE(repeat, nullptr);
    // As a person does: open the submenu, click the item.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(options).center());
    // The item's position is used for a click only once the submenu is on screen, so the test
    // waits up to a second for that.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sub->isVisible(); }, 1000));
    QTest::mouseClick(sub, Qt::LeftButton, {}, sub->actionGeometry(repeat).center());
  });
  EXPECT_EQ(ShowMenu(nullptr, model), 205);
  EXPECT_EQ(texts, QStringList({"Zelko Player...", "", "Options", "E&xit\t Alt+X"}));
  EXPECT_TRUE(repeatChecked);
  EXPECT_FALSE(saveEnabled);

  WhenShown<QMenu>([](QMenu* menu) { menu->close(); });
  // Zero stands for no choice. The separator and the submenu entry also carry 0, so a selectable
  // item needs another id.
  EXPECT_EQ(ShowMenu(nullptr, model), 0) << "closed without a choice";
}

}  // namespace
}  // namespace zelko_qt
