/*
 * Edits a working copy of the reverb setting together with a list of named presets. Init copies
 * the setting and loads the presets, the control handlers change the copy, and Apply writes it
 * back and saves the list. Changing a value by hand moves the selection to the user-defined entry
 * through EditedByUser, while picking another entry replaces the working values. Adding or
 * removing a preset saves the file immediately and loads it again, without waiting for Apply.
 */
#include "setup/reverb_page.h"

#include <algorithm>
#include <cctype>
#include <utility>

// The first five rows number their controls in a different order from the last five, so an
// identifier cannot be computed from the echo's index and has to be looked up here.
const EchoControls kEchoControls[kReverbEchoes] = {
    {410, 411, 408, 409}, {414, 415, 412, 413}, {418, 419, 416, 417}, {422, 423, 420, 421},
    {426, 427, 424, 425}, {428, 429, 430, 431}, {432, 433, 434, 435}, {436, 437, 438, 439},
    {440, 441, 442, 443}, {444, 445, 446, 447},
};

namespace {

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast is needed because tolower is undefined for negative char values other than
           // EOF, which letters outside ASCII can produce.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool AllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number of a field's digits, kept from growing beyond what the clamps need.
long DigitsValue(const std::string& digits) {
  long value = 0;
  // The cap is applied after each digit, so the product never exceeds 1,000,009 and cannot
  // overflow. "99999999" reaches 99999, then stays at 100000.
  for (char c : digits) value = std::min<long>(value * 10 + (c - '0'), 100000);
  return value;
}

}  // namespace

std::string CutPresetName(const std::string& typed, bool* cut) {
  const bool tooLong = typed.size() > kPresetNameMax;
  if (cut != nullptr) *cut = tooLong;
  return tooLong ? typed.substr(0, kPresetNameMax) : typed;
}

// The setting is kept by reference and must outlive the page. The sliders bind to working_ and
// echoCount_, not to the setting itself.
ReverbPage::ReverbPage(REVERBVALUES& setting, std::string filePath)
    : SetupPage(kReverbTitle, kReverbDialog,
                {BindSlider(IDC_AMPLIFY_SLIDER, BoundField::Of(working_.amplify), kAmplifyMin,
                            kAmplifyMax, 4, 4, IDC_AMPLIFY_VALUE),
                 BindSlider(IDC_ECHO_COUNT_SLIDER, BoundField::Of(echoCount_), 0, kReverbEchoes, 1,
                            1, IDC_ECHO_COUNT_VALUE),
                 BindPushButton(IDC_REVERB_ADD, {}), BindPushButton(IDC_REVERB_REMOVE, {})}),
      setting_(setting),
      filePath_(std::move(filePath)) {}

void ReverbPage::Init(PageControls& window) {
  (void)window;
  // The copy comes first because LoadPresets compares the presets with working_ to choose the
  // selection.
  working_ = setting_;
  LoadPresets();
  Refresh();
}

void ReverbPage::Apply() {
  setting_ = working_;
  SavePresets();
}

void ReverbPage::LoadPresets() {
  presets_.clear();
  // The two built-in entries must come first and in this order: kUserDefinedPreset is index 1, and
  // the file's presets start at kFirstUserPreset, index 2.
  presets_.push_back(MakePreset(kNoEchoName, {}));
  presets_.push_back(MakePreset(kUserDefinedName, {}));
  ReverbFileResult file = LoadReverbFile(filePath_);
  presets_.insert(presets_.end(), file.presets.begin(), file.presets.end());
  selected_ = kUserDefinedPreset;
  // The first file preset with the same values is selected. The built-in entries are not compared,
  // so without a match the selection stays on the user-defined one.
  for (size_t i = kFirstUserPreset; i < presets_.size(); ++i)
    if (SameReverb(presets_[i].values, working_)) {
      selected_ = static_cast<int>(i);
      break;
    }
  ShowPresets();
}

void ReverbPage::SavePresets() {
  // The built-in entries are left out of the file. The list must already hold them, as it does
  // after LoadPresets, or the subspan would start past its end.
  SaveReverbFile(filePath_, std::span(presets_).subspan(kFirstUserPreset));
}

void ReverbPage::ShowPresets() {
  PageControls* w = window();
  if (w == nullptr) return;
  w->ComboClear(IDC_REVERB_PRESETS);
  // Entries are added in list order, which lets OnCombo use the selection directly as an index
  // into presets_.
  for (const REVERBPRESET& preset : presets_) w->ComboAdd(IDC_REVERB_PRESETS, PresetName(preset));
  w->ComboSelect(IDC_REVERB_PRESETS, selected_);
}

void ReverbPage::Refresh() {
  PageControls* w = window();
  if (w == nullptr) return;
  // The count is derived from the working values each time. With a count of 3, echoes 0 to 2 show
  // their numbers and 3 to 9 are blanked and disabled.
  echoCount_ = EchoCount(working_);
  for (int e = 0; e < kReverbEchoes; ++e) {
    const EchoControls& c = kEchoControls[e];
    const bool used = e < echoCount_;
    w->SetText(c.delay, used ? std::to_string(working_.echo[e].delay) : "");
    w->SetText(c.feedback, used ? std::to_string(working_.echo[e].feedback) : "");
    for (int id : {c.delay, c.delaySpin, c.feedback, c.feedbackSpin}) w->SetEnabled(id, used);
  }
  for (int id :
       {IDC_AMPLIFY_LABEL_LOW, IDC_AMPLIFY_LABEL_HIGH, IDC_AMPLIFY_SLIDER, IDC_AMPLIFY_VALUE})
    w->SetEnabled(id, echoCount_ != 0);
  w->SetText(IDC_ECHO_COUNT_VALUE, std::to_string(echoCount_));
  w->SetSliderPosition(IDC_ECHO_COUNT_SLIDER, echoCount_);
  w->SetText(IDC_AMPLIFY_VALUE, std::to_string(working_.amplify));
  w->SetSliderPosition(IDC_AMPLIFY_SLIDER, working_.amplify);
}

// Edited values no longer stand for the preset that was picked, so the selection leaves it.
void ReverbPage::EditedByUser() {
  selected_ = kUserDefinedPreset;
  if (PageControls* w = window()) w->ComboSelect(IDC_REVERB_PRESETS, selected_);
  CountChange();
}

void ReverbPage::OnCombo(PageControls& window, int control, int selection) {
  (void)window;
  if (control != IDC_REVERB_PRESETS || selection < 0 ||
      selection >= static_cast<int>(presets_.size()))
    return;
  selected_ = selection;
  // Choosing the user-defined entry keeps the current working values, since it has none of its own
  // to load.
  if (selection == kUserDefinedPreset) return;
  working_ = presets_[selection].values;
  Refresh();
}

void ReverbPage::OnSlider(PageControls& window, int control, int position) {
  (void)window;
  if (control == IDC_AMPLIFY_SLIDER) {
    working_.amplify = static_cast<int16_t>(std::clamp(position, kAmplifyMin, kAmplifyMax));
  } else if (control == IDC_ECHO_COUNT_SLIDER) {
    const int count = std::clamp(position, 0, kReverbEchoes);
    // Echoes past the count are zeroed, and new ones start at the minimum delay without feedback,
    // because a zero delay counts as unused here. Going from 2 to 4 keeps echoes 0 and 1 and fills
    // 2 and 3; going back to 2 discards those values.
    for (int e = 0; e < kReverbEchoes; ++e) {
      if (e >= count) {
        working_.echo[e] = {0, 0};
      } else if (working_.echo[e].delay == 0) {
        working_.echo[e] = {static_cast<int16_t>(kDelayMin), 0};
      }
    }
    Refresh();
  } else {
    return;
  }
  EditedByUser();
}

void ReverbPage::OnButton(int control) {
  if (control == IDC_REVERB_ADD) {
    if (openAddDialog) openAddDialog(*this);
  } else if (control == IDC_REVERB_REMOVE) {
    // The built-in entries cannot be removed.
    if (selected_ < kFirstUserPreset || selected_ >= static_cast<int>(presets_.size())) return;
    presets_.erase(presets_.begin() + selected_);
    // The shortened list has to be saved before LoadPresets, which rebuilds presets_ from the file
    // and would otherwise bring the erased preset back. The working values stay, and the selection
    // is worked out again from them.
    SavePresets();
    LoadPresets();
  }
}

AddPresetResult ReverbPage::AddPreset(const std::string& typed) {
  const std::string name = CutPresetName(typed, nullptr);
  // A colon ends the name in the file, and a line without a name is skipped there.
  if (name.empty() || name.find_first_of(":\r\n") != std::string::npos)
    return AddPresetResult::kInvalid;
  // The built-in names are compared too, so "no echo" is refused. The name was cut beforehand, so
  // two long names that differ only after the cut count as the same.
  for (const REVERBPRESET& preset : presets_)
    if (SameNameIgnoringCase(PresetName(preset), name)) return AddPresetResult::kExists;
  presets_.push_back(MakePreset(name, working_));
  SavePresets();
  LoadPresets();
  Refresh();
  return AddPresetResult::kAdded;
}

// The outputs are written only when the answer is true; callers must not rely on them otherwise.
bool ReverbPage::IsEchoControl(int control, int* echo, bool* delay, bool* spin) const {
  for (int e = 0; e < kReverbEchoes; ++e) {
    const EchoControls& c = kEchoControls[e];
    if (control != c.delay && control != c.delaySpin && control != c.feedback &&
        control != c.feedbackSpin)
      continue;
    *echo = e;
    *delay = control == c.delay || control == c.delaySpin;
    *spin = control == c.delaySpin || control == c.feedbackSpin;
    return true;
  }
  return false;
}

void ReverbPage::OnSpin(const PageMessage& message) {
  int e = 0;
  bool delay = false, spin = false;
  if (!IsEchoControl(message.control, &e, &delay, &spin) || !spin || message.value == 0) return;
  if (e >= EchoCount(working_)) return;  // a disabled echo
  // Only the sign of the message's value counts, so a value of 5 still moves by one.
  const int step = message.value > 0 ? 1 : -1;
  if (delay) {
    working_.echo[e].delay =
        static_cast<int16_t>(std::clamp(working_.echo[e].delay + step, kDelayMin, kDelayMax));
  } else {
    working_.echo[e].feedback = static_cast<int16_t>(
        std::clamp(working_.echo[e].feedback + step, kFeedbackMin, kFeedbackMax));
  }
  if (PageControls* w = window()) {
    const EchoControls& c = kEchoControls[e];
    w->SetText(delay ? c.delay : c.feedback,
               std::to_string(delay ? working_.echo[e].delay : working_.echo[e].feedback));
  }
  EditedByUser();
}

void ReverbPage::OnEdit(const PageMessage& message) {
  int e = 0;
  bool delay = false, spin = false;
  PageControls* w = window();
  if (w == nullptr || !IsEchoControl(message.control, &e, &delay, &spin) || spin) return;
  if (e >= EchoCount(working_)) return;
  const std::string typed = w->Text(message.control).substr(0, kEchoFieldChars);
  // Stays empty when the text is not a number, which clears the field but leaves the working value
  // alone: "12a" does this. An accepted number is shown as clamped, so the field and working_
  // agree.
  std::string shown;
  if (delay) {
    if (AllDigits(typed)) {
      working_.echo[e].delay =
          static_cast<int16_t>(std::clamp<long>(DigitsValue(typed), kDelayMin, kDelayMax));
      shown = std::to_string(working_.echo[e].delay);
    }
  } else if (typed == "-") {
    shown = typed;  // the start of a negative number
  } else {
    const bool negative = !typed.empty() && typed[0] == '-';
    const std::string digits = negative ? typed.substr(1) : typed;
    if (AllDigits(digits)) {
      // The sign is split off before the digit check and put back before clamping, so "-25"
      // becomes 25 and then -25.
      const long value = negative ? -DigitsValue(digits) : DigitsValue(digits);
      working_.echo[e].feedback =
          static_cast<int16_t>(std::clamp<long>(value, kFeedbackMin, kFeedbackMax));
      shown = std::to_string(working_.echo[e].feedback);
    }
  }
  if (shown != w->Text(message.control)) w->SetText(message.control, shown);
  EditedByUser();
}
