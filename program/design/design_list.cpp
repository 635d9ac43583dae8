#include "design/design_list.h"

std::vector<std::string> DesignFolders(const std::string&, const std::string&) { return {}; }
DesignResult FindDesigns(DesignList& list, const std::vector<std::string>&) {
  list.found = true;
  return DesignResult::Fatal(kNoDesignsFound);
}
void ParseDesignHeader(const char*, size_t, DESIGNENTRY&) {}
int FindDesignIndex(const DesignList&, const std::string&) { return -1; }
DesignChoice ChooseStartDesign(const DesignList&, const std::string&, int) { return {}; }
std::vector<DesignMenuItem> QuickDesignMenu(const DesignList&) { return {}; }
bool DesignMenuChoice(const DesignList&, int, int&, int&) { return false; }
bool DesignMenuItemChecked(int, int, int, const DesignList&) { return false; }
bool DesignMenuPopupChecked(int design, int currentDesign) { return design == currentDesign; }
