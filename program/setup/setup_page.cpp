/*
 * Carries values between setting fields and dialog controls by walking a table of bindings, and
 * routes the dialog's events to the page's virtual operations. kInitDialog shows the fields in the
 * controls and kApply reads the controls back; the other events go to the page's hooks. Changes
 * gather in changes_ and are reported at the end of a message once the page is initialized. The
 * bindings hold bare pointers to fields, strings and values, so these must outlive the page.
 */
#include "setup/setup_page.h"

#include <cstring>
#include <utility>

// Width and sign choose the type the field is read through: a byte 0xFF gives -1 when signed and
// 255 when not. Unbound fields, text fields and other widths give 0.
int64_t BoundField::Get() const {
  if (address == nullptr || text) return 0;
  switch (bytes) {
    case 1:
      if (isSigned) return *static_cast<const int8_t*>(address);
      return *static_cast<const uint8_t*>(address);
    case 2:
      if (isSigned) return *static_cast<const int16_t*>(address);
      return *static_cast<const uint16_t*>(address);
    case 4:
      if (isSigned) return *static_cast<const int32_t*>(address);
      return *static_cast<const uint32_t*>(address);
    default:
      return 0;
  }
}

// Stores the low bytes of the value, so the sign needs no case of its own: -1 in one byte is 0xFF,
// which Get returns as -1 for a signed field. A value too large is cut, 300 in one byte to 44.
void BoundField::Set(int64_t value) const {
  if (address == nullptr || text) return;
  switch (bytes) {
    case 1:
      *static_cast<uint8_t*>(address) = static_cast<uint8_t>(value);
      break;
    case 2:
      *static_cast<uint16_t*>(address) = static_cast<uint16_t>(value);
      break;
    case 4:
      *static_cast<uint32_t*>(address) = static_cast<uint32_t>(value);
      break;
    default:
      break;
  }
}

namespace {

CONTROLBINDING Binding(ControlKind kind, int id, BoundField field) {
  CONTROLBINDING binding;
  // A slider (kind 4) with identifier 1001 becomes 0x400003E9. The mask keeps the identifier out
  // of the kind bits.
  binding.control = static_cast<uint32_t>(kind) << kControlKindShift |
                    (static_cast<uint32_t>(id) & kControlIdMask);
  binding.field = field;
  return binding;
}

// Entries beyond kMaxBindingIds are dropped. Unused slots stay 0 and end the list; a full list has
// no 0, so its readers must also check the count.
void CopyIds(CONTROLBINDING& binding, std::initializer_list<uint32_t> ids) {
  size_t count = 0;
  for (uint32_t id : ids) {
    if (count == kMaxBindingIds) break;
    binding.ids[count++] = id;
  }
}

// Strips the DEP_ flags that share the entry with the identifier.
int IdOf(uint32_t entry) {
  return static_cast<int>(entry & kControlIdMask);
}

// The text a text field holds, never reading past its buffer.
std::string FieldText(const BoundField& field) {
  if (!field.bound() || !field.text) return {};
  const char* text = static_cast<const char*>(field.address);
  return std::string(text, strnlen(text, field.bytes));
}

}  // namespace

CONTROLBINDING BindCombo(int id, BoundField field) {
  return Binding(CB_COMBO_INDEX, id, field);
}

CONTROLBINDING BindComboText(int id, BoundField field, const char* strings) {
  CONTROLBINDING binding = Binding(CB_COMBO_TEXT, id, field);
  binding.strings = strings;
  return binding;
}

// A value array needs one entry per string, because showing and reading index it with the string's
// position.
CONTROLBINDING BindComboValue(int id, BoundField field, const char* strings,
                              const int32_t* values) {
  CONTROLBINDING binding = Binding(CB_COMBO_VALUE, id, field);
  binding.strings = strings;
  binding.values = values;
  return binding;
}

CONTROLBINDING BindCheckBox(int id, BoundField field, std::initializer_list<uint32_t> dependents) {
  CONTROLBINDING binding = Binding(CB_CHECKBOX, id, field);
  CopyIds(binding, dependents);
  return binding;
}

CONTROLBINDING BindSlider(int id, BoundField field, int minimum, int maximum, int pageSize,
                          int tickFrequency, int valueField) {
  CONTROLBINDING binding = Binding(CB_SLIDER, id, field);
  binding.slider[0] = minimum;
  binding.slider[1] = maximum;
  binding.slider[2] = pageSize;
  binding.slider[3] = tickFrequency;
  binding.slider[4] = valueField;
  return binding;
}

CONTROLBINDING BindPushButton(int id, BoundField field) {
  return Binding(CB_PUSHBUTTON, id, field);
}

CONTROLBINDING BindRadioGroup(int id, BoundField field, std::initializer_list<uint32_t> radios) {
  CONTROLBINDING binding = Binding(CB_RADIOGROUP, id, field);
  CopyIds(binding, radios);
  return binding;
}

std::vector<std::string> SplitStringList(const char* strings) {
  std::vector<std::string> list;
  if (strings == nullptr) return list;
  // Each step passes a string and its zero: for "Off" and "On" the strings start at 0 and 4, and
  // the empty one at 7 ends the list.
  while (*strings != '\0') {
    list.emplace_back(strings);
    strings += list.back().size() + 1;
  }
  return list;
}

SetupPage::SetupPage(std::string title, int dialog, std::vector<CONTROLBINDING> controls)
    : title_(std::move(title)), dialog_(dialog), controls_(std::move(controls)) {}

void SetupPage::Dispatch(PageControls& window, const PageMessage& message) {
  // The page sees each message before the common handling does, so on kInitDialog window_ is not
  // yet set here.
  OnMessage(window, message);
  switch (message.type) {
    case PageMessage::kInitDialog:
      window_ = &window;
      // Init comes first, so that field values and disabled radios it sets up are taken into
      // account when the controls are shown.
      Init(window);
      ShowControls(window);
      initialized_ = true;
      break;
    case PageMessage::kApply:
      // The bound fields take the controls' state before Apply runs, so Apply can work from the
      // fields.
      ReadControls(window);
      Apply();
      break;
    case PageMessage::kSliderMoved:
      // The hook runs before the value text is written, so a position it corrects is the one
      // displayed.
      OnSlider(window, message.control, window.SliderPosition(message.control));
      if (const CONTROLBINDING* slider = Find(message.control, CB_SLIDER))
        ShowSliderValue(window, *slider);
      ++changes_;  // a moved slider is a change like any other control's
      break;
    case PageMessage::kClicked:
      Clicked(window, message.control);
      break;
    case PageMessage::kComboChanged:
      OnCombo(window, message.control, static_cast<int>(message.value));
      ++changes_;
      break;
    case PageMessage::kEditChanged:
      // An edit is not counted here; a page that stores it calls CountChange.
      OnEdit(message);
      break;
    case PageMessage::kSpin:
      OnSpin(message);
      ++changes_;
      break;
    case PageMessage::kPaint:
      OnPaint(window);
      break;
    case PageMessage::kOther:
      break;
  }
  // A change counted before initialized_ is set is kept, and goes out with the first message that
  // ends with the flag set.
  if (changes_ != 0 && initialized_) {
    window.ReportChanged();
    changes_ = 0;
  }
}

void SetupPage::Clicked(PageControls& window, int control) {
  ++changes_;
  for (const CONTROLBINDING& binding : controls_) {
    if (binding.kind() != CB_RADIOGROUP) continue;
    // OnRadio gets the group's identifier and the radio's place in the list: with radios 201, 202
    // and 203, a click on 203 passes index 2.
    for (size_t i = 0; i < kMaxBindingIds && binding.ids[i] != 0; ++i)
      if (IdOf(binding.ids[i]) == control) OnRadio(binding.id(), static_cast<int>(i));
  }
  if (Find(control, CB_PUSHBUTTON) != nullptr) OnButton(control);
  if (const CONTROLBINDING* box = Find(control, CB_CHECKBOX)) UpdateDependents(window, *box);
}

const CONTROLBINDING* SetupPage::Find(int control, ControlKind kind) const {
  for (const CONTROLBINDING& binding : controls_)
    if (binding.kind() == kind && binding.id() == control) return &binding;
  return nullptr;
}

void SetupPage::ShowControls(PageControls& window) {
  for (const CONTROLBINDING& binding : controls_) {
    const int id = binding.id();
    const BoundField& field = binding.field;
    switch (binding.kind()) {
      case CB_COMBO_INDEX:
        // This kind carries no strings, so filling the combo and selecting in it is left to the
        // page.
        break;
      case CB_COMBO_TEXT:
      case CB_COMBO_VALUE: {
        std::vector<std::string> strings = SplitStringList(binding.strings);
        window.ComboClear(id);
        int selection = -1;
        for (size_t i = 0; i < strings.size(); ++i) {
          window.ComboAdd(id, strings[i]);
          bool match = binding.kind() == CB_COMBO_TEXT
                           ? field.bound() && strings[i] == FieldText(field)
                           : field.bound() && field.Get() == (binding.values != nullptr
                                                                  ? binding.values[i]
                                                                  : static_cast<int64_t>(i));
          // The first match wins: with values 10, 20, 20 and a field of 20, index 1 is selected.
          // Without a match the selection stays -1, and OnCombo receives that too.
          if (match && selection < 0) selection = static_cast<int>(i);
        }
        window.ComboSelect(id, selection);
        OnCombo(window, id, selection);
        break;
      }
      case CB_CHECKBOX:
        if (field.bound()) window.SetChecked(id, field.Get() != 0);
        break;
      case CB_SLIDER:
        // The range goes first, since a Qt slider confines its position to the range it has at
        // that moment.
        window.SetSliderRange(id, binding.slider[0], binding.slider[1], binding.slider[2],
                              binding.slider[3]);
        if (field.bound()) window.SetSliderPosition(id, static_cast<int>(field.Get()));
        ShowSliderValue(window, binding);
        break;
      case CB_PUSHBUTTON:
        if (field.bound()) window.SetEnabled(id, field.Get() == 0);
        break;
      case CB_RADIOGROUP:
        for (size_t i = 0; i < kMaxBindingIds && binding.ids[i] != 0; ++i) {
          int radio = IdOf(binding.ids[i]);
          // Disabled radios keep their state; a field value outside the list leaves no enabled
          // radio checked.
          if (field.bound() && window.Enabled(radio))
            window.SetChecked(radio, field.Get() == static_cast<int64_t>(i));
        }
        break;
    }
  }
  // The dependents last, so that a dependent's own binding does not undo what its check box says.
  for (const CONTROLBINDING& binding : controls_)
    if (binding.kind() == CB_CHECKBOX) UpdateDependents(window, binding);
}

void SetupPage::ReadControls(PageControls& window) {
  for (const CONTROLBINDING& binding : controls_) {
    const int id = binding.id();
    const BoundField& field = binding.field;
    if (!field.bound()) continue;
    switch (binding.kind()) {
      case CB_COMBO_INDEX:
        field.Set(window.ComboSelection(id));
        break;
      case CB_COMBO_VALUE: {
        // The value of the selection goes back, so that showing the page again selects it.
        int selection = window.ComboSelection(id);
        // With nothing selected the field keeps its value, and the value array is not indexed with
        // -1.
        if (selection < 0) break;
        field.Set(binding.values != nullptr ? binding.values[selection] : selection);
        break;
      }
      case CB_CHECKBOX:
        field.Set(window.Checked(id) ? 1 : 0);
        break;
      case CB_SLIDER:
        field.Set(window.SliderPosition(id));
        break;
      case CB_RADIOGROUP:
        // The first checked radio decides; if none is checked, the field is left alone.
        for (size_t i = 0; i < kMaxBindingIds && binding.ids[i] != 0; ++i)
          if (window.Checked(IdOf(binding.ids[i]))) {
            field.Set(static_cast<int64_t>(i));
            break;
          }
        break;
      // Neither kind is stored here; a text choice reaches the page through OnCombo.
      case CB_COMBO_TEXT:
      case CB_PUSHBUTTON:
        break;
    }
  }
}

void SetupPage::UpdateDependents(PageControls& window, const CONTROLBINDING& box) {
  const bool checked = window.Checked(box.id());
  for (size_t i = 0; i < kMaxBindingIds && box.ids[i] != 0; ++i) {
    const uint32_t entry = box.ids[i];
    const int id = IdOf(entry);
    // For example, an entry with DEP_ENABLED_WHEN_CLEAR and DEP_CHECK_WHEN_DISABLED is disabled
    // and checked while the box is checked, and enabled again once it is cleared.
    const bool enabled = (entry & DEP_ENABLED_WHEN_CLEAR) != 0 ? !checked : checked;
    window.SetEnabled(id, enabled);
    // An enabled dependent keeps its check state; only disabling forces one. With both force flags
    // set, the uncheck comes last and wins.
    if (enabled) continue;
    if ((entry & DEP_CHECK_WHEN_DISABLED) != 0) window.SetChecked(id, true);
    if ((entry & DEP_UNCHECK_WHEN_DISABLED) != 0) window.SetChecked(id, false);
  }
}

void SetupPage::ShowSliderValue(PageControls& window, const CONTROLBINDING& slider) {
  if (slider.slider[4] == 0) return;
  // The position is read back from the control, not from the field, so the text also follows a
  // move that is not applied yet.
  window.SetText(slider.slider[4], std::to_string(window.SliderPosition(slider.id())));
}
