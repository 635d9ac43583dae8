// The common part of every setup page: a page binds its dialog controls to setting fields through
// a declarative control table, and a page class adds its own behaviour through ten virtual
// operations. The page speaks to its controls through PageControls (a Qt widget in the program, a
// recording fake in the tests), and the platform feeds it the dialog's events through Dispatch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// The controls of a page dialog, by identifier. An identifier the page does not have is ignored
// (reads give 0, false or "").
class PageControls {
 public:
  virtual ~PageControls() = default;

  virtual void SetEnabled(int id, bool enabled) = 0;
  virtual bool Enabled(int id) = 0;
  virtual void SetText(int id, const std::string& text) = 0;  // static and edit fields
  virtual std::string Text(int id) = 0;

  // Combo boxes.
  virtual void ComboClear(int id) = 0;
  virtual void ComboAdd(int id, const std::string& text) = 0;
  virtual void ComboSelect(int id, int index) = 0;  // -1: none
  virtual int ComboSelection(int id) = 0;           // -1: none

  // Check boxes and radio buttons.
  virtual void SetChecked(int id, bool checked) = 0;
  virtual bool Checked(int id) = 0;

  // Sliders.
  virtual void SetSliderRange(int id, int minimum, int maximum, int pageSize,
                              int tickFrequency) = 0;
  virtual void SetSliderPosition(int id, int position) = 0;
  virtual int SliderPosition(int id) = 0;

  // Asks for the page to be painted again (its OnPaint).
  virtual void Repaint() = 0;
  // The page changed: the sheet enables its Apply button.
  virtual void ReportChanged() = 0;
};

// A setting field a control is bound to: an integer of 1, 2 or 4 bytes, or a zero-terminated text
// of `bytes` bytes (combo boxes of kind kComboText).
struct BoundField {
  void* address = nullptr;  // none: the control has no field
  uint32_t bytes = 0;
  bool text = false;
  bool isSigned = false;

  template <typename Int>
  static BoundField Of(Int& field) {
    return {&field, sizeof(Int), false, static_cast<Int>(-1) < 0};
  }
  static BoundField Text(char* buffer, size_t size) {
    return {buffer, static_cast<uint32_t>(size), true, false};
  }
  bool bound() const { return address != nullptr; }
  int64_t Get() const;
  void Set(int64_t value) const;
};

// Kinds of control binding (bits 28 to 31 of CONTROLBINDING::control).
enum ControlKind : uint32_t {
  CB_COMBO_INDEX = 0,  // field = selection index on apply
  CB_COMBO_TEXT = 1,   // strings; the one equal to the field's text is selected on showing
  CB_COMBO_VALUE = 2,  // strings and their values; the field's value is selected, and stored back
  CB_CHECKBOX = 3,     // field = checked; enables, disables, checks its dependents
  CB_SLIDER = 4,       // range, page, ticks, a field showing the value; field = position
  CB_PUSHBUTTON = 5,   // disabled while the field is not 0
  CB_RADIOGROUP = 6,   // field = position of the checked radio
};

inline constexpr uint32_t kControlIdMask = 0xFFFFFF;
inline constexpr int kControlKindShift = 28;

// Flags of a check box's dependent.
inline constexpr uint32_t DEP_ENABLED_WHEN_CLEAR = 0x1000000;  // else: enabled when checked
inline constexpr uint32_t DEP_CHECK_WHEN_DISABLED = 0x2000000;
inline constexpr uint32_t DEP_UNCHECK_WHEN_DISABLED = 0x4000000;

inline constexpr size_t kMaxBindingIds = 14;  // dependents of a check box, radios of a group

// One control of a page's table.
struct CONTROLBINDING {
  uint32_t control = 0;  // kind << 28 | identifier
  BoundField field;
  // CB_COMBO_TEXT, CB_COMBO_VALUE: the strings, each NUL-terminated, ended by an empty one.
  const char* strings = nullptr;
  // CB_COMBO_VALUE: one value per string; none: the values are the indexes.
  const int32_t* values = nullptr;
  // CB_SLIDER: minimum, maximum, page size, tick frequency, identifier of the value field (0:
  // none).
  int32_t slider[5] = {};
  // CB_CHECKBOX: dependents (identifier | DEP_ flags); CB_RADIOGROUP: the radios in position
  // order. A 0 ends the list.
  uint32_t ids[kMaxBindingIds] = {};

  ControlKind kind() const { return static_cast<ControlKind>(control >> kControlKindShift); }
  int id() const { return static_cast<int>(control & kControlIdMask); }
};

CONTROLBINDING BindCombo(int id, BoundField field);
CONTROLBINDING BindComboText(int id, BoundField field, const char* strings);
CONTROLBINDING BindComboValue(int id, BoundField field, const char* strings,
                              const int32_t* values = nullptr);
CONTROLBINDING BindCheckBox(int id, BoundField field, std::initializer_list<uint32_t> dependents);
CONTROLBINDING BindSlider(int id, BoundField field, int minimum, int maximum, int pageSize,
                          int tickFrequency, int valueField);
CONTROLBINDING BindPushButton(int id, BoundField field);
CONTROLBINDING BindRadioGroup(int id, BoundField field, std::initializer_list<uint32_t> radios);

// What reaches a page from its dialog.
struct PageMessage {
  enum Type {
    kInitDialog,    // the dialog is being set up
    kApply,         // the sheet was confirmed
    kSliderMoved,   // control: the slider
    kClicked,       // control: a button, check box or radio
    kComboChanged,  // control, value: the new selection
    kEditChanged,   // control: an edit field
    kSpin,          // control, value: a spin control's position
    kPaint,
    kOther,  // anything else the platform passes on (value, extra: its data)
  };
  Type type = kOther;
  int control = 0;
  int64_t value = 0;
  int64_t extra = 0;
};

class SetupPage {
 public:
  SetupPage(std::string title, int dialog, std::vector<CONTROLBINDING> controls);
  virtual ~SetupPage() = default;
  SetupPage(const SetupPage&) = delete;
  SetupPage& operator=(const SetupPage&) = delete;

  // The page's own behaviour, in slot order; the base versions do nothing.
  virtual void Apply() {}
  virtual void Init(PageControls& window) { (void)window; }
  virtual void OnCombo(PageControls& window, int control, int selection) {
    (void)window, (void)control, (void)selection;
  }
  virtual void OnSlider(PageControls& window, int control, int position) {
    (void)window, (void)control, (void)position;
  }
  virtual void OnButton(int control) { (void)control; }
  virtual void OnPaint(PageControls& window) { (void)window; }
  virtual void OnSpin(const PageMessage& message) { (void)message; }
  virtual void OnEdit(const PageMessage& message) { (void)message; }
  virtual void OnRadio(int group, int index) { (void)group, (void)index; }
  virtual void OnMessage(PageControls& window, const PageMessage& message) {
    (void)window, (void)message;
  }

  // The common page procedure: every message of the page's dialog goes through here.
  void Dispatch(PageControls& window, const PageMessage& message);

  const std::string& title() const { return title_; }
  int dialog() const { return dialog_; }
  const std::vector<CONTROLBINDING>& controls() const { return controls_; }
  bool initialized() const { return initialized_; }
  int changes() const { return changes_; }
  PageControls* window() const { return window_; }

  // A change the page counts itself (an edit that is stored, for instance); reported with the
  // message being handled.
  void CountChange() { ++changes_; }

 private:
  void ShowControls(PageControls& window);
  void ReadControls(PageControls& window);
  void UpdateDependents(PageControls& window, const CONTROLBINDING& box);
  void ShowSliderValue(PageControls& window, const CONTROLBINDING& slider);
  void Clicked(PageControls& window, int control);
  const CONTROLBINDING* Find(int control, ControlKind kind) const;

  std::string title_;
  int dialog_;
  std::vector<CONTROLBINDING> controls_;
  bool initialized_ = false;
  int changes_ = 0;
  PageControls* window_ = nullptr;
};

// The strings of a NUL-separated list (ended by an empty string).
std::vector<std::string> SplitStringList(const char* strings);
