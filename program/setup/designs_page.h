// The Designs page (dialog 500, tab "Design"): the installed designs and their schemes, the chosen
// design's file name, size and scheme count, and the chosen scheme's preview. Confirming the sheet
// switches to the choice when it differs from the current design or scheme.
#pragma once

#include <functional>

#include "design/design_list.h"
#include "setup/design_preview.h"
#include "setup/setup_page.h"

enum DesignsPageControl : int {
  IDC_DESIGN_BOX = 501,
  IDC_SCHEME_BOX = 502,
  IDC_DESIGN_FILE = 506,
  IDC_DESIGN_SIZE = 507,
  IDC_SCHEME_COUNT = 508,
  IDC_DESIGN_INFO = 1059,
  IDC_PREVIEW_BOX = 1920,
};

inline constexpr int kDesignsDialog = 500;
inline constexpr const char* kDesignsTitle = "Design";
inline constexpr const char* kNoDesignInfo = "No info available.";

class DesignsPage : public SetupPage {
 public:
  // switchDesign makes a design and scheme current (the shell's SwitchDesign).
  using SwitchFunction = std::function<void(int design, int scheme)>;
  DesignsPage(const DesignList& list, int currentDesign, int currentScheme,
              SwitchFunction switchDesign);

  void Init(PageControls& window) override;
  void OnCombo(PageControls& window, int control, int selection) override;
  void Apply() override;

  int chosenDesign() const { return chosenDesign_; }
  int chosenScheme() const { return chosenScheme_; }
  // The preview of the choice (none shown when !preview().shown()).
  const DesignPreview& preview() const { return preview_; }

 private:
  void ChooseDesign(PageControls& window, int design);
  void RebuildPreview(PageControls& window);

  const DesignList& list_;
  int currentDesign_;
  int currentScheme_;
  SwitchFunction switchDesign_;
  int chosenDesign_ = -1;
  int chosenScheme_ = 0;
  DesignPreview preview_;
};

// "Size in memory: 12345 bytes"
std::string DesignSizeText(uint64_t bytes);
