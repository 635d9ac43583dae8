// The sheets in the running player: the first start of a new version brings up General Setup, the
// Setup command's OK stores the settings at once, the Devices command and About open theirs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "../player/player_session.h"
#include "../player/stored_settings.h"
#include "qt/setup/page_widget.h"

namespace {

constexpr int kDevicesCommand = 71;

// The visible setup sheet with this title, or null.
QDialog* Sheet(const QString& title) {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(widget))
      if (dialog->isVisible() && dialog->windowTitle() == title) return dialog;
  return nullptr;
}

QDialog* WaitForSheet(const QString& title) {
  QDialog* sheet = nullptr;
  (void)QTest::qWaitFor([&] { return (sheet = Sheet(title)) != nullptr; }, 10000);
  return sheet;
}

// Once the sheet is up: steps, then the button ("okButton", "cancelButton") that closes it.
void WhenSheetOpens(const QString& title, const char* button,
                    const std::function<void(QDialog*)>& steps = {}) {
  QTimer::singleShot(0, [=] {
    QDialog* sheet = WaitForSheet(title);
    ASSERT_NE(sheet, nullptr) << title.toStdString();
    if (steps) steps(sheet);
    sheet->findChild<QPushButton*>(button)->click();
  });
}

TEST(SetupInThePlayer, TheFirstStartShowsGeneralSetupAndTheSetupCommandSavesAtOnce) {
  PlayerWorld world("setup-sheets");
  RunPlayerScript({}, [](Shell&, zelko_qt::QtPlatform&) {
    QDialog* sheet = WaitForSheet("General Setup");
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QCheckBox*>(zelko_qt::ControlName(1024))->click();  // show open dialog: off
    sheet->findChild<QPushButton*>("okButton")->click();
  });
  EXPECT_EQ(StoredNumber(registry::HKEY_CURRENT_USER, kInstanceKey1, "ShowOpenMod"), 0u);

  // Not the first start any more: the Setup command opens the sheet, and OK saves before exit.
  RunPlayerScript({}, [](Shell& shell, zelko_qt::QtPlatform&) {
    EXPECT_EQ(Sheet("General Setup"), nullptr);
    WhenSheetOpens("General Setup", "okButton", [](QDialog* sheet) {
      sheet->findChild<QCheckBox*>(zelko_qt::ControlName(1023))->click();
    });
    shell.Execute(PC_SETUP);
    EXPECT_EQ(StoredNumber(registry::HKEY_CURRENT_USER, kInstanceKey1, "IgnoreDevInUse"), 1u);
    // The Reverb page's echo becomes the stored setting that the next play hands the library.
    WhenSheetOpens("General Setup", "okButton", [](QDialog* sheet) {
      sheet->findChild<QTabWidget*>()->setCurrentIndex(3);
      sheet->findChild<QSlider*>(zelko_qt::ControlName(407))->setValue(3);
    });
    shell.Execute(PC_SETUP);
    std::optional<std::vector<uint8_t>> echo =
        StoredValue(registry::HKEY_CURRENT_USER, kInstanceKey1, "ReverbData");
    ASSERT_TRUE(echo.has_value() && echo->size() == 42);
    for (int e = 0; e < 4; ++e) EXPECT_EQ((*echo)[2 + 4 * e], e < 3 ? 1 : 0) << e;
    WhenSheetOpens("Devices Setup", "cancelButton");
    shell.Execute(kDevicesCommand);
    WhenSheetOpens("About", "cancelButton", [](QDialog* sheet) {
      EXPECT_EQ(sheet->findChild<QPushButton*>("applyButton"), nullptr);
    });
    shell.Execute(PC_ABOUT);
  });
}

}  // namespace
