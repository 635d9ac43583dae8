// A page on Qt: its controls found by their identifiers, the user's clicks, moves and choices
// reaching the page (and enabling the sheet's Apply button), the page's own changes not.
#include "qt/setup/page_widget.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include "qt/setup/setup_sheet.h"
#include "qt_support.h"

namespace {

using zelko_qt::ControlName;

// The starting values of restore and restoreAll are the opposite of what the disabled check boxes
// will show, so the test can tell a forced check mark from a field's value.
struct Fields {
  uint8_t multi = 0, restore = 0, restoreAll = 1;
  int32_t volume = 30;
  uint8_t size = 1;
  uint8_t mode = 0;
};

// The written \0 after "Large" and the literal's own terminator together make the empty string
// that ends the list.
const char kSizes[] = "Small\0Medium\0Large\0";

// The bindings refer to the caller's fields, so the Fields object must outlive the page.
class GeneralLikePage : public SetupPage {
 public:
  explicit GeneralLikePage(Fields& f)
      : SetupPage("General", 1016,
                  {BindCheckBox(1020, BoundField::Of(f.multi),
                                {1021 | DEP_CHECK_WHEN_DISABLED, 1022 | DEP_UNCHECK_WHEN_DISABLED}),
                   BindCheckBox(1021, BoundField::Of(f.restore), {}),
                   BindCheckBox(1022, BoundField::Of(f.restoreAll), {}),
                   BindSlider(1504, BoundField::Of(f.volume), 0, 100, 10, 10, 1503),
                   BindComboValue(1401, BoundField::Of(f.size), kSizes),
                   BindRadioGroup(1404, BoundField::Of(f.mode), {1404, 1405})}) {}
};

// Needs a layout on the page already. The object name made from id is what ties the control to its
// binding, and text is dropped for controls that are not buttons.
template <typename Control>
Control* Add(QWidget* page, int id, const QString& text = {}) {
  auto* control = new Control(page);
  control->setObjectName(ControlName(id));
  if constexpr (std::is_base_of_v<QAbstractButton, Control>) control->setText(text);
  page->layout()->addWidget(control);
  return control;
}

TEST(PageWidget, ControlsByIdentifierAndTheUsersChangesEnableApply) {
  Fields fields;
  auto* page = new zelko_qt::PageWidget(std::make_unique<GeneralLikePage>(fields));
  new QVBoxLayout(page);
  auto* multi = Add<QCheckBox>(page, 1020, "Multiple instances");
  auto* restore = Add<QCheckBox>(page, 1021, "Restore");
  auto* restoreAll = Add<QCheckBox>(page, 1022, "Restore all");
  auto* volume = Add<QSlider>(page, 1504);
  volume->setOrientation(Qt::Horizontal);
  auto* volumeText = Add<QLabel>(page, 1503);
  auto* sizes = Add<QComboBox>(page, 1401);
  auto* mono = Add<QRadioButton>(page, 1404, "Mono");
  auto* stereo = Add<QRadioButton>(page, 1405, "Stereo");
  zelko_qt::SetupSheet sheet("General Setup", true);
  sheet.AddPage(page);
  EXPECT_EQ(page->objectName(), "dialog1016");

  bool applyAfterShowing = true, dependentsAfterClick = false, applyAfterClick = false;
  // Registered before Run, because Run blocks until the sheet closes and the lambda has to act
  // from inside it.
  WhenShown("setupSheet", [&](QWidget* s) {
    auto* apply = s->findChild<QPushButton*>("applyButton");
    // Shown from the fields; the page's own settings are no change.
    EXPECT_TRUE(restore->isChecked() && !restore->isEnabled());
    EXPECT_TRUE(!restoreAll->isChecked() && !restoreAll->isEnabled());
    EXPECT_EQ(volume->value(), 30);
    EXPECT_EQ(volumeText->text(), "30");
    EXPECT_EQ(sizes->currentText(), "Medium");
    EXPECT_TRUE(mono->isChecked());
    applyAfterShowing = apply->isEnabled();

    // Clicks near the left edge, on the indicator: the default centre of a check box stretched by
    // the layout can lie outside the area that reacts.
    QTest::mouseClick(multi, Qt::LeftButton, {}, QPoint(5, multi->height() / 2));
    dependentsAfterClick = multi->isChecked() && restore->isEnabled() && restoreAll->isEnabled();
    applyAfterClick = apply->isEnabled();
    // Being disabled had cleared this box, so one click checks it and 1 is stored.
    restoreAll->click();
    volume->setFocus();
    QTest::keyClick(volume, Qt::Key_PageUp);  // one page: 10 more
    EXPECT_EQ(volumeText->text(), "40");
    sizes->setFocus();
    QTest::keyClick(sizes, Qt::Key_Down);
    stereo->click();
    apply->click();
    EXPECT_FALSE(apply->isEnabled()) << "applied";
    // Cancel comes after Apply, so the values checked below are the applied ones and must survive
    // it.
    s->findChild<QPushButton*>("cancelButton")->click();
  });
  sheet.Run(0);
  EXPECT_FALSE(applyAfterShowing);
  EXPECT_TRUE(dependentsAfterClick);
  EXPECT_TRUE(applyAfterClick);
  EXPECT_EQ(fields.multi, 1);
  // The field began as 0, but the box was checked while disabled and stayed checked once enabled,
  // so Apply stored 1.
  EXPECT_EQ(fields.restore, 1);
  EXPECT_EQ(fields.restoreAll, 1);
  EXPECT_EQ(fields.volume, 40);
  EXPECT_EQ(fields.size, 2);
  EXPECT_EQ(fields.mode, 1);
}

}  // namespace
