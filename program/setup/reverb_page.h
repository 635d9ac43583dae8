// The Reverb page (dialog 400, tab "Reverb"): the amplify, up to ten echoes of delay and
// feedback, and the named presets of reverbs.dat. The working values become the reverb setting
// when the sheet is confirmed, and the next play uses them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "setup/reverb_presets.h"
#include "setup/setup_page.h"

enum ReverbPageControl : int {
  IDC_REVERB_PRESETS = 401,
  IDC_REVERB_ADD = 402,
  IDC_REVERB_REMOVE = 403,
  IDC_AMPLIFY_VALUE = 404,
  IDC_AMPLIFY_SLIDER = 405,
  IDC_ECHO_COUNT_VALUE = 406,
  IDC_ECHO_COUNT_SLIDER = 407,
  IDC_AMPLIFY_LABEL_LOW = 448,
  IDC_AMPLIFY_LABEL_HIGH = 449,
};

// The four controls of one echo.
struct EchoControls {
  int delay, delaySpin, feedback, feedbackSpin;
};
extern const EchoControls kEchoControls[kReverbEchoes];

inline constexpr int kReverbDialog = 400;
inline constexpr const char* kReverbTitle = "Reverb";
inline constexpr const char* kNoEchoName = "No Echo";
inline constexpr const char* kUserDefinedName = "User defined";
inline constexpr int kUserDefinedPreset = 1;
inline constexpr int kFirstUserPreset = 2;
inline constexpr size_t kEchoFieldChars = 8;

// The add-preset dialog (resource 101).
inline constexpr const char* kAddPresetTitle = "Add new Reverb preset";
inline constexpr const char* kAddPresetPrompt = "Enter preset name:";

enum class AddPresetResult {
  kAdded,
  kExists,   // a preset of this name (in any letter case) is there already
  kInvalid,  // empty, or a colon that the file could not keep
};

// A name typed into the add-preset dialog, cut to what a preset holds; cut tells that it was too
// long (the dialog beeps and puts the caret at its end).
std::string CutPresetName(const std::string& typed, bool* cut);

class ReverbPage : public SetupPage {
 public:
  // setting: the reverb setting; filePath: reverbs.dat.
  ReverbPage(REVERBVALUES& setting, std::string filePath);

  // The add-preset dialog; it calls AddPreset with the name until that answers kAdded or the
  // user cancels. Unset: the button does nothing.
  std::function<void(ReverbPage& page)> openAddDialog;

  void Init(PageControls& window) override;
  void Apply() override;
  void OnCombo(PageControls& window, int control, int selection) override;
  void OnSlider(PageControls& window, int control, int position) override;
  void OnButton(int control) override;
  void OnSpin(const PageMessage& message) override;  // value: +1 up, -1 down
  void OnEdit(const PageMessage& message) override;

  AddPresetResult AddPreset(const std::string& name);

  const REVERBVALUES& working() const { return working_; }
  const std::vector<REVERBPRESET>& presets() const { return presets_; }  // built-in ones first
  int selectedPreset() const { return selected_; }

 private:
  void LoadPresets();
  void SavePresets();
  void ShowPresets();
  void Refresh();
  void EditedByUser();
  bool IsEchoControl(int control, int* echo, bool* delay, bool* spin) const;

  REVERBVALUES& setting_;
  std::string filePath_;
  REVERBVALUES working_{};
  int32_t echoCount_ = 0;  // the echo-count slider's field
  std::vector<REVERBPRESET> presets_;
  int selected_ = kUserDefinedPreset;
};
