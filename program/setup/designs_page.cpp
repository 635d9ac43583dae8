/*
 * Keeps two design and scheme pairs apart: the one in force and the one picked on the page. Init
 * and OnCombo change the picked pair through the combo boxes, and each accepted pick ends in a
 * rebuilt preview and a repaint. Apply makes the picked pair the current one and reports it
 * through the switch callback. The design list is held by reference, so it must outlive the page.
 */
#include "setup/designs_page.h"

#include <utility>

DesignsPage::DesignsPage(const DesignList& list, int currentDesign, int currentScheme,
                         SwitchFunction switchDesign)
    : SetupPage(kDesignsTitle, kDesignsDialog, {}),
      list_(list),
      currentDesign_(currentDesign),
      currentScheme_(currentScheme),
      switchDesign_(std::move(switchDesign)) {}

std::string DesignSizeText(uint64_t bytes) {
  return "Size in memory: " + std::to_string(bytes) + " bytes";
}

void DesignsPage::Init(PageControls& window) {
  window.SetText(IDC_DESIGN_INFO, kNoDesignInfo);
  window.ComboClear(IDC_DESIGN_BOX);
  for (const DESIGNENTRY& entry : list_.designs) window.ComboAdd(IDC_DESIGN_BOX, entry.name);
  const int count = static_cast<int>(list_.designs.size());
  const int current = currentDesign_ >= 0 && currentDesign_ < count ? currentDesign_ : -1;
  window.ComboSelect(IDC_DESIGN_BOX, current);
  chosenScheme_ = currentScheme_;
  ChooseDesign(window, current);
}

void DesignsPage::OnCombo(PageControls& window, int control, int selection) {
  // A scheme pick counts only while a design is chosen and the number lies below its scheme count;
  // otherwise the old choice stays.
  if (control == IDC_DESIGN_BOX) {
    ChooseDesign(window, selection);
  } else if (control == IDC_SCHEME_BOX && chosenDesign_ >= 0 && selection >= 0 &&
             selection < list_.designs[chosenDesign_].schemeCount) {
    chosenScheme_ = selection;
    RebuildPreview(window);
  }
}

// Any index outside the list, such as the -1 Init passes for an unknown current design, clears the
// choice and the preview.
void DesignsPage::ChooseDesign(PageControls& window, int design) {
  window.ComboClear(IDC_SCHEME_BOX);
  if (design < 0 || design >= static_cast<int>(list_.designs.size())) {
    chosenDesign_ = -1;
    preview_ = {};
    window.Repaint();
    return;
  }
  chosenDesign_ = design;
  const DESIGNENTRY& entry = list_.designs[design];
  for (const std::string& name : entry.schemeNames) window.ComboAdd(IDC_SCHEME_BOX, name);
  // The same scheme number as the current one where the design has as many schemes.
  const bool hasScheme = currentScheme_ >= 0 && currentScheme_ < entry.schemeCount &&
                         currentScheme_ < static_cast<int>(entry.schemeNames.size());
  window.ComboSelect(IDC_SCHEME_BOX, hasScheme ? currentScheme_ : -1);
  // With current scheme 3 and a design of two schemes, the box shows no selection while the
  // preview falls back to scheme 0.
  chosenScheme_ = hasScheme ? currentScheme_ : 0;
  const size_t slash = entry.fileName.find_last_of("/\\");
  window.SetText(IDC_DESIGN_FILE,
                 slash == std::string::npos ? entry.fileName : entry.fileName.substr(slash + 1));
  window.SetText(IDC_DESIGN_SIZE, DesignSizeText(entry.fileSize));
  window.SetText(IDC_SCHEME_COUNT, std::to_string(entry.schemeCount));
  RebuildPreview(window);
}

void DesignsPage::RebuildPreview(PageControls& window) {
  preview_ = chosenDesign_ < 0
                 ? DesignPreview{}
                 : LoadDesignPreview(list_.designs[chosenDesign_].fileName, chosenScheme_);
  window.Repaint();
}

void DesignsPage::Apply() {
  if (chosenDesign_ < 0) return;
  if (chosenDesign_ == currentDesign_ && chosenScheme_ == currentScheme_) return;
  // Updated before the callback runs, so a second Apply with the same choice returns early.
  currentDesign_ = chosenDesign_;
  currentScheme_ = chosenScheme_;
  if (switchDesign_) switchDesign_(currentDesign_, currentScheme_);
}
