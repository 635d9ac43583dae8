/*
 * Joins a SetupPage, which knows its controls only by number, to real Qt widgets. User signals
 * become messages that Send dispatches to the page, and the page answers by calling the setters
 * and getters here, which look widgets up by object name. The setters that could echo as user
 * input raise quiet_, which makes Send drop messages. Start must come after the controls are
 * created and named; before it nothing is dispatched.
 */
#include "qt/setup/page_widget.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>

namespace zelko_qt {

namespace {

// Marks the page's own changes of its controls, so that the signals they raise are not taken for
// the user's.
class Quiet {
 public:
  // A counter instead of a flag, so scopes can nest: Start raises it to 1, a SetText made during
  // initialisation to 2 and back to 1, and the page stays quiet until Start returns.
  explicit Quiet(int& counter) : counter_(counter) { ++counter_; }
  ~Quiet() { --counter_; }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  int& counter_;
};

// "ctl305" gives 305; another prefix or a non-numeric rest gives 0, which Start takes as not a
// page control. Qt's own inner widgets are skipped this way.
int ControlId(const QObject* object) {
  const QString name = object->objectName();
  if (!name.startsWith("ctl")) return 0;
  bool ok = false;
  int id = name.mid(3).toInt(&ok);
  return ok ? id : 0;
}

}  // namespace

QString ControlName(int id) {
  return QStringLiteral("ctl%1").arg(id);
}

PageWidget::PageWidget(std::unique_ptr<SetupPage> page, QWidget* parent)
    : QWidget(parent), page_(std::move(page)) {
  // Reads page_, since the parameter is empty after the move.
  setObjectName(QStringLiteral("dialog%1").arg(page_->dialog()));
}

QWidget* PageWidget::Control(int id) const {
  // Searches all descendants and gives null for an unknown id. Setters then do nothing and getters
  // return a default.
  return findChild<QWidget*>(ControlName(id));
}

void PageWidget::Start() {
  // A second run would connect every signal twice.
  if (started_) return;
  for (QWidget* child : findChildren<QWidget*>())
    if (int id = ControlId(child)) Connect(child, id);
  started_ = true;
  // Filling in the controls during kInitDialog must not come back as user changes.
  Quiet quiet(quiet_);
  page_->Dispatch(*this, {PageMessage::kInitDialog, 0, 0, 0});
}

void PageWidget::ApplyPage() {
  // Dispatched directly, so quiet_ does not hold it back as it would in Send.
  if (started_) page_->Dispatch(*this, {PageMessage::kApply, 0, 0, 0});
}

void PageWidget::Send(PageMessage::Type type, int control, int64_t value) {
  if (quiet_ > 0 || !started_) return;
  page_->Dispatch(*this, {type, control, value, 0});
}

void PageWidget::Connect(QWidget* control, int id) {
  // Combo, button and edit use signals raised by user action only. Slider and spin box have just
  // valueChanged, which the page's own changes raise too, so they depend on quiet_. Labels match
  // no branch and stay unconnected.
  if (auto* combo = qobject_cast<QComboBox*>(control)) {
    connect(combo, &QComboBox::activated, this,
            [this, id](int index) { Send(PageMessage::kComboChanged, id, index); });
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    connect(button, &QAbstractButton::clicked, this,
            [this, id] { Send(PageMessage::kClicked, id); });
  } else if (auto* slider = qobject_cast<QSlider*>(control)) {
    // The message carries no position; the page can read it with SliderPosition.
    connect(slider, &QSlider::valueChanged, this,
            [this, id](int) { Send(PageMessage::kSliderMoved, id); });
  } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
    connect(spin, &QSpinBox::valueChanged, this,
            [this, id](int value) { Send(PageMessage::kSpin, id, value); });
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    connect(edit, &QLineEdit::textEdited, this,
            [this, id] { Send(PageMessage::kEditChanged, id); });
  }
}

void PageWidget::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (started_) page_->Dispatch(*this, {PageMessage::kPaint, 0, 0, 0});
}

void PageWidget::SetEnabled(int id, bool enabled) {
  if (QWidget* control = Control(id)) control->setEnabled(enabled);
}

bool PageWidget::Enabled(int id) {
  QWidget* control = Control(id);
  // Also false when a parent of the control is disabled.
  return control != nullptr && control->isEnabled();
}

void PageWidget::SetText(int id, const std::string& text) {
  Quiet quiet(quiet_);
  QWidget* control = Control(id);
  const QString value = QString::fromStdString(text);
  // Other kinds of control, such as combo boxes, are left unchanged.
  if (auto* label = qobject_cast<QLabel*>(control))
    label->setText(value);
  else if (auto* edit = qobject_cast<QLineEdit*>(control))
    edit->setText(value);
  else if (auto* button = qobject_cast<QAbstractButton*>(control))
    button->setText(value);
}

std::string PageWidget::Text(int id) {
  QWidget* control = Control(id);
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text().toStdString();
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text().toStdString();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text().toStdString();
  return {};
}

void PageWidget::ComboClear(int id) {
  Quiet quiet(quiet_);
  if (auto* combo = qobject_cast<QComboBox*>(Control(id))) combo->clear();
}

void PageWidget::ComboAdd(int id, const std::string& text) {
  Quiet quiet(quiet_);
  if (auto* combo = qobject_cast<QComboBox*>(Control(id)))
    combo->addItem(QString::fromStdString(text));
}

void PageWidget::ComboSelect(int id, int index) {
  Quiet quiet(quiet_);
  // An index of -1 leaves nothing selected.
  if (auto* combo = qobject_cast<QComboBox*>(Control(id))) combo->setCurrentIndex(index);
}

int PageWidget::ComboSelection(int id) {
  auto* combo = qobject_cast<QComboBox*>(Control(id));
  return combo != nullptr ? combo->currentIndex() : -1;
}

void PageWidget::SetChecked(int id, bool checked) {
  Quiet quiet(quiet_);
  if (auto* button = qobject_cast<QAbstractButton*>(Control(id))) {
    // A radio that is unchecked by hand must not be held checked by its exclusive group.
    const bool exclusive = button->autoExclusive();
    // Lifted only for unchecking. When checking, the group stays exclusive, so the other radios
    // are released.
    if (!checked) button->setAutoExclusive(false);
    button->setChecked(checked);
    button->setAutoExclusive(exclusive);
  }
}

bool PageWidget::Checked(int id) {
  auto* button = qobject_cast<QAbstractButton*>(Control(id));
  return button != nullptr && button->isChecked();
}

void PageWidget::SetSliderRange(int id, int minimum, int maximum, int pageSize, int tickFrequency) {
  Quiet quiet(quiet_);
  if (auto* slider = qobject_cast<QSlider*>(Control(id))) {
    // A narrower range can pull the current value along and raise valueChanged, hence the quiet
    // scope.
    slider->setRange(minimum, maximum);
    slider->setPageStep(pageSize);
    slider->setTickInterval(tickFrequency);
    slider->setTickPosition(QSlider::TicksBelow);
  }
}

void PageWidget::SetSliderPosition(int id, int position) {
  Quiet quiet(quiet_);
  // Qt clamps the value to the current range, so SetSliderRange has to come first: with Qt's
  // default maximum of 99, a position of 150 would end up as 99.
  if (auto* slider = qobject_cast<QSlider*>(Control(id))) slider->setValue(position);
}

int PageWidget::SliderPosition(int id) {
  auto* slider = qobject_cast<QSlider*>(Control(id));
  return slider != nullptr ? slider->value() : 0;
}

}  // namespace zelko_qt
