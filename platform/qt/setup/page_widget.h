// A setup page on the desktop: a widget whose controls carry their identifiers as object names
// ("ctl1020"), bound to a SetupPage. The widget hands the page its controls and every user action
// on them; programmatic changes (the page setting its own controls) are not reported back.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "setup/setup_page.h"

namespace zelko_qt {

// The object name of the control with that identifier.
QString ControlName(int id);

class PageWidget : public QWidget, public PageControls {
 public:
  PageWidget(std::unique_ptr<SetupPage> page, QWidget* parent = nullptr);

  // Once the controls exist: connects them and sets the page up (its dialog initialisation).
  void Start();
  bool started() const { return started_; }
  // The sheet was confirmed.
  void ApplyPage();
  SetupPage& page() { return *page_; }
  // Called when the page reports a change (the sheet enables its Apply button).
  std::function<void()> onChanged;

  QWidget* Control(int id) const;

  // PageControls
  void SetEnabled(int id, bool enabled) override;
  bool Enabled(int id) override;
  void SetText(int id, const std::string& text) override;
  std::string Text(int id) override;
  void ComboClear(int id) override;
  void ComboAdd(int id, const std::string& text) override;
  void ComboSelect(int id, int index) override;
  int ComboSelection(int id) override;
  void SetChecked(int id, bool checked) override;
  bool Checked(int id) override;
  void SetSliderRange(int id, int minimum, int maximum, int pageSize, int tickFrequency) override;
  void SetSliderPosition(int id, int position) override;
  int SliderPosition(int id) override;
  void Repaint() override { update(); }
  void ReportChanged() override {
    if (onChanged) onChanged();
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void Send(PageMessage::Type type, int control = 0, int64_t value = 0);

 private:
  void Connect(QWidget* control, int id);

  std::unique_ptr<SetupPage> page_;
  bool started_ = false;
  int quiet_ = 0;  // > 0 while the page sets its own controls
};

}  // namespace zelko_qt
