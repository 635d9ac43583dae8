// The setup sheets on the offscreen platform, used as a person uses them: tabs, controls found by
// their identifiers, Apply, OK and Cancel.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <functional>

#include "../registry/store_folder.h"
#include "qt/setup/page_widget.h"
#include "qt/setup/setup_sheet.h"
#include "qt/sheets/setup_sheets.h"
#include "qx.h"
#include "setup/device_pages.h"
#include "setup/general_pages.h"
#include "setup/reverb_page.h"

namespace {

using zelko_qt::ControlName;
using zelko_qt::SetupSheet;

// Receives the addresses the desktop's URL handler is asked to open.
class AddressCatcher : public QObject {
  Q_OBJECT

 public:
  // Stays in call order, so a test can check both how many addresses were opened and which.
  QStringList opened;
 public slots:
  // Qt calls this by its name, given as a string to setUrlHandler, so it has to remain a slot with
  // a QUrl parameter.
  void Open(const QUrl& url) { opened << url.toString(); }
};

// Runs real setup sheets in their modal loop and operates their widgets from inside it. A test
// prepares settings_, options_ and context_, hands a new sheet to Run with the steps to perform,
// and checks the stored values once Run has returned. Control and Button look widgets up in the
// sheet that is currently running, so they are for use within the steps. The context points into
// the fixture, which lets several sheets run one after another on the same settings.
class SheetsQtTest : public StoreFolderTest {
 public:  // the change table's steps use the helpers
  // The base class sets up first; the pointers then lead to members that outlive each sheet run by
  // a test.
  void SetUp() override {
    StoreFolderTest::SetUp();
    context_.settings = &settings_;
    context_.deviceOptions = &options_;
    context_.programPath = "/usr/bin/zelko";
  }
  // Runs the sheet modally at the start page; steps run inside, then the sheet is closed if they
  // left it open.
  int Run(SetupSheet* sheet, int startPage, const std::function<void()>& steps) {
    // Takes ownership of the sheet and deletes it after the loop ends. Pointers obtained from
    // Control or Button are dead after that.
    sheet_ = sheet;
    // The timer is queued before the loop starts and fires once it is running, because sheet->Run
    // does not return until the sheet closes. A failed ASSERT in the steps only leaves the steps,
    // so the closing below still happens.
    QTimer::singleShot(0, sheet, [sheet, steps] {
      steps();
      // Without this, steps that press neither OK nor Cancel would leave the modal loop running
      // for ever. Rejecting counts as Cancel, so unapplied changes are dropped.
      if (sheet->isVisible()) sheet->reject();
    });
    const int result = sheet->Run(startPage);
    delete sheet;
    sheet_ = nullptr;
    return result;
  }
  // A missing control is recorded as a failure but null is still returned; the type must match
  // too, so a wrong widget class counts as missing.
  template <typename T = QWidget>
  T* Control(int id) {
    T* control = sheet_->findChild<T*>(ControlName(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
  }
  // Gives null for a button the sheet does not have, which the About test relies on to show that
  // there is no Apply.
  QPushButton* Button(const char* name) { return sheet_->findChild<QPushButton*>(name); }
  QTabWidget* Tabs() { return sheet_->findChild<QTabWidget*>(); }

  Settings settings_;
  uint64_t options_ = QX_DEFAULT_DEVICE_OPTIONS;
  SetupContext context_;
  // Set only while Run is active, null otherwise.
  SetupSheet* sheet_ = nullptr;
};

// The same rule as on the bare page, now through real widgets: one click on the box enables Apply,
// disables both restore boxes and forces their values, and nothing reaches the settings until OK.
TEST_F(SheetsQtTest, GeneralSetupPagesAndTheMultipleInstancesBox) {
  settings_.multiIns = 1;
  Run(zelko_qt::MakeGeneralSetupSheet(context_, nullptr), 0, [&] {
    QStringList titles;
    for (int i = 0; i < Tabs()->count(); ++i) titles << Tabs()->tabText(i);
    EXPECT_EQ(titles, (QStringList{"General", "Visual", "Reverb", "Quick dir", "Archives",
                                   "File Association"}));
    EXPECT_EQ(sheet_->windowTitle(), "General Setup");
    ASSERT_NE(Button("applyButton"), nullptr);
    EXPECT_FALSE(Button("applyButton")->isEnabled());
    Control<QCheckBox>(IDC_MULTI_INSTANCES)->click();
    EXPECT_TRUE(Button("applyButton")->isEnabled());
    EXPECT_FALSE(Control(IDC_RESTORE_INVISIBLE)->isEnabled());
    EXPECT_TRUE(Control<QCheckBox>(IDC_RESTORE_INVISIBLE)->isChecked());
    EXPECT_FALSE(Control(IDC_RESTORE_ALL_INVISIBLE)->isEnabled());
    EXPECT_FALSE(Control<QCheckBox>(IDC_RESTORE_ALL_INVISIBLE)->isChecked());
    EXPECT_EQ(settings_.multiIns, 1);
    Button("okButton")->click();
  });
  EXPECT_EQ(settings_.multiIns, 0);  // OK stores
  EXPECT_EQ(settings_.restoreInv, 1);
}

// Apply stores what has changed so far and disables itself again. The box clicked afterwards is a
// new pending change, and Cancel drops that one without undoing the applied priority.
TEST_F(SheetsQtTest, CancelDiscardsWhatWasNotApplied) {
  Run(zelko_qt::MakeGeneralSetupSheet(context_, nullptr), 0, [&] {
    Control<QSlider>(IDC_PRIORITY_SLIDER)->setValue(0);
    EXPECT_TRUE(Button("applyButton")->isEnabled());
    Button("applyButton")->click();
    EXPECT_FALSE(Button("applyButton")->isEnabled());
    Control<QCheckBox>(IDC_SHOW_OPEN_MODULE)->click();
    Button("cancelButton")->click();
  });
  EXPECT_EQ(settings_.priorityClass, 0);  // applied
  EXPECT_EQ(settings_.showOpenMod, 1);    // not applied: discarded
}

TEST_F(SheetsQtTest, EveryPageReportsItsChanges) {
  // One change on each page of General Setup enables Apply.
  struct Change {
    int tab;
    std::function<void(SheetsQtTest&)> make;
  };
  // The steps take the fixture as a parameter because the table's functions capture nothing. The
  // slider needs a value other than its present one, as Qt sends no change signal for an equal
  // value.
  const Change changes[] = {
      {1, [](SheetsQtTest& t) { t.Control<QCheckBox>(IDC_SHOWN_TASKBAR)->click(); }},
      {2, [](SheetsQtTest& t) { t.Control<QSlider>(IDC_ECHO_COUNT_SLIDER)->setValue(2); }},
      {3, [](SheetsQtTest& t) { t.Control<QRadioButton>(1006)->click(); }},
      {4, [](SheetsQtTest& t) { t.Control<QCheckBox>(IDC_IGNORE_ARCHIVES)->click(); }},
      {5, [](SheetsQtTest& t) { t.Control<QCheckBox>(810)->click(); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.tab);
    // A new sheet for each page, so Apply starts disabled again. The steps close nothing, so Run
    // rejects the sheet and the settings stay the same for the next page.
    Run(zelko_qt::MakeGeneralSetupSheet(context_, nullptr), change.tab, [&] {
      EXPECT_FALSE(Button("applyButton")->isEnabled());
      change.make(*this);
      EXPECT_TRUE(Button("applyButton")->isEnabled());
    });
  }
}

// The spin boxes are separate widgets from the text fields, so each step has to be carried over:
// two steps up take the delay from 120 to 122, one step down takes the feedback from 10 to 9, and
// OK stores what the fields show.
TEST_F(SheetsQtTest, ReverbSpinsStepTheirFieldAndTheNextPlayGetsTheEcho) {
  settings_.reverbData.echo[0] = {120, 10};
  Run(zelko_qt::MakeGeneralSetupSheet(context_, nullptr), 2, [&] {
    EXPECT_EQ(Control<QLineEdit>(kEchoControls[0].delay)->text(), "120");
    Control<QSpinBox>(kEchoControls[0].delaySpin)->stepUp();
    Control<QSpinBox>(kEchoControls[0].delaySpin)->stepUp();
    Control<QSpinBox>(kEchoControls[0].feedbackSpin)->stepDown();
    EXPECT_EQ(Control<QLineEdit>(kEchoControls[0].delay)->text(), "122");
    EXPECT_EQ(Control<QLineEdit>(kEchoControls[0].feedback)->text(), "9");
    EXPECT_FALSE(Control(kEchoControls[1].delay)->isEnabled());
    EXPECT_EQ(Control<QComboBox>(IDC_REVERB_PRESETS)->currentText(), kUserDefinedName);
    Button("okButton")->click();
  });
  EXPECT_EQ(settings_.reverbData.echo[0].delay, 122);
  EXPECT_EQ(settings_.reverbData.echo[0].feedback, 9);
}

TEST_F(SheetsQtTest, VisualZoomRadiosShowAndApplyTheZoom) {
  std::vector<uint8_t> applied;
  context_.zoom = 2;
  context_.applyZoom = [&](uint8_t zoom) { applied.push_back(zoom); };
  Run(zelko_qt::MakeGeneralSetupSheet(context_, nullptr), 1, [&] {
    const int radios[] = {IDC_ZOOM_AUTO, IDC_ZOOM_1, IDC_ZOOM_2, IDC_ZOOM_3};
    const char* const texts[] = {"Auto", "1x", "2x", "3x"};
    // The position in the array is the zoom value, with 0 for Auto, so the zoom of 2 checks the
    // third button.
    for (int i = 0; i < 4; ++i) {
      // An assertion, since the next lines use the pointer.
      ASSERT_NE(Control<QRadioButton>(radios[i]), nullptr) << i;
      EXPECT_EQ(Control<QRadioButton>(radios[i])->text(), texts[i]);
      EXPECT_EQ(Control<QRadioButton>(radios[i])->isChecked(), i == 2) << i;
    }
    Control<QRadioButton>(IDC_ZOOM_3)->click();
    EXPECT_FALSE(Control<QRadioButton>(IDC_ZOOM_2)->isChecked()) << "one group";
    EXPECT_TRUE(Button("applyButton")->isEnabled());
    EXPECT_TRUE(applied.empty()) << "not before the sheet is confirmed";
    Button("okButton")->click();
  });
  EXPECT_EQ(applied, std::vector<uint8_t>{3});
  // The callback only records, so context_.zoom is still 2 and Auto is a real change here. An
  // unchanged list afterwards therefore comes from Cancel.
  Run(zelko_qt::MakeGeneralSetupSheet(context_, nullptr), 1, [&] {
    Control<QRadioButton>(IDC_ZOOM_AUTO)->click();
    Button("cancelButton")->click();
  });
  EXPECT_EQ(applied, std::vector<uint8_t>{3}) << "Cancel leaves the zoom";
}

// Confirming rebuilds the word from what the box shows. 40000 is not offered, so the box opens at
// 33075 and OK stores 33075 even though nothing was touched; the other bits keep their defaults.
// The second run shows that a word with an offered rate comes back unchanged.
TEST_F(SheetsQtTest, DevicesSetupRateBoxAndTheOptionWord) {
  options_ = (options_ & ~0x3FFFFull) | 40000;
  Run(zelko_qt::MakeDevicesSetupSheet(context_), 1, [&] {
    EXPECT_EQ(Control<QComboBox>(IDC_RATE_BOX)->currentText(), "33075 Khz");
    EXPECT_TRUE(Control<QRadioButton>(IDC_STEREO)->isChecked());
    EXPECT_EQ(Control<QSlider>(IDC_BUFFER_LENGTH_SLIDER)->value(), 200);
    Button("okButton")->click();
  });
  EXPECT_EQ(options_, (QX_DEFAULT_DEVICE_OPTIONS & ~QX_OPT_RATE_MASK) | 33075);
  options_ = QX_DEFAULT_DEVICE_OPTIONS;
  Run(zelko_qt::MakeDevicesSetupSheet(context_), 1, [&] { Button("okButton")->click(); });
  EXPECT_EQ(options_, QX_DEFAULT_DEVICE_OPTIONS);  // bit for bit
}

TEST_F(SheetsQtTest, TheGeneralSettingsButtonIsDisabledWhileGeneralSetupIsOpen) {
  bool disabledMeanwhile = false;
  context_.devicesSetupOpen = 1;
  // Called within the click on the button, while sheet_ is still the Devices sheet. It opens no
  // second sheet; raising the flag and reading the button's state is enough.
  context_.openGeneralSetup = [&] {
    context_.generalSetupOpen = 1;
    QPushButton* devicesButton = sheet_->findChild<QPushButton*>(ControlName(IDC_GENERAL_SETTINGS));
    disabledMeanwhile = devicesButton != nullptr && !devicesButton->isEnabled();
    context_.generalSetupOpen = 0;
  };
  Run(zelko_qt::MakeDevicesSetupSheet(context_), 0, [&] {
    // Has to hold before the click, because a disabled button ignores click() and the callback
    // would never run.
    ASSERT_TRUE(Control(IDC_GENERAL_SETTINGS)->isEnabled());
    Control<QPushButton>(IDC_GENERAL_SETTINGS)->click();
    EXPECT_TRUE(Control(IDC_GENERAL_SETTINGS)->isEnabled());
  });
  EXPECT_TRUE(disabledMeanwhile);
}

TEST_F(SheetsQtTest, AboutHasNoApplyAndItsAddressesOpenOnTheDesktop) {
  AddressCatcher catcher;
  // Qt now passes https addresses to the catcher instead of starting a browser.
  QDesktopServices::setUrlHandler("https", &catcher, "Open");
  SetupContext desktop;
  // Fills in the callback that really opens an address, so the test covers the way from the page
  // to the desktop service.
  zelko_qt::UseDesktopDialogs(desktop);
  Run(zelko_qt::MakeAboutSheet(desktop.openAddress), 2, [&] {
    EXPECT_EQ(Button("applyButton"), nullptr);
    EXPECT_EQ(Tabs()->count(), 4);
    EXPECT_EQ(Tabs()->tabText(2), "Download");
    QWidget* page = Tabs()->currentWidget();
    // The first address's area starts at dialog units (19, 180): a little inside it.
    const QFontMetrics metrics(page->font());
    // Dialog units are a quarter of the average character width across and an eighth of the
    // character height down. With a width of 8 and a height of 16, (20, 181) becomes pixel (40,
    // 362), and one more pixel keeps rounding from putting the point outside.
    const QPointF inside(20 * metrics.averageCharWidth() / 4.0 + 1,
                         181 * metrics.height() / 8.0 + 1);
    QMouseEvent move(QEvent::MouseMove, inside, page->mapToGlobal(inside), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once, so the cursor can be checked on the next line.
    QApplication::sendEvent(page, &move);
    EXPECT_EQ(page->cursor().shape(), Qt::PointingHandCursor);
    QMouseEvent press(QEvent::MouseButtonPress, inside, page->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The press alone opens the address; no release is sent.
    QApplication::sendEvent(page, &press);
  });
  // Done before the assertion, which would leave the test on failure, and before the catcher is
  // destroyed while Qt still points to it.
  QDesktopServices::unsetUrlHandler("https");
  ASSERT_EQ(catcher.opened.size(), 1);
  EXPECT_TRUE(catcher.opened[0].startsWith("https://"));
}

TEST_F(SheetsQtTest, TheFileAssociationPageShowsTheRegistryAndCreatesNothing) {
  Run(zelko_qt::MakeGeneralSetupSheet(context_, nullptr), 5, [&] {
    EXPECT_FALSE(Control<QCheckBox>(810)->isChecked());
    EXPECT_FALSE(Control(805)->isEnabled());
    EXPECT_FALSE(Control(831)->isEnabled());
    EXPECT_TRUE(Control(829)->isEnabled());
    // Select all reaches only the enabled boxes: 801 becomes checked, while 805 is disabled and
    // stays clear.
    Control<QPushButton>(823)->click();  // Select all
    EXPECT_TRUE(Control<QCheckBox>(801)->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(805)->isChecked());
  });
  // The sheet was closed without OK, so neither showing the page nor selecting everything may have
  // created a key.
  std::vector<std::string> keys;
  registry::EnumKeys(registry::HKEY_CLASSES_ROOT, &keys);
  EXPECT_TRUE(keys.empty());
}

}  // namespace

#include "sheets_qt_test.moc"
