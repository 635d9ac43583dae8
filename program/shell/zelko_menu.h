// The popup menu "ZelkoMenu": its items, the design list inserted as "Quick design select", and
// the check marks set each time it opens.
#pragma once

#include "design/design_list.h"
#include "shell_platform.h"

struct ZelkoMenuState {
  bool onTop = false;
  int timeType = 0;  // 0 elapsed, 1 remaining
  bool repeatModule = false;
  bool repeatPlaylist = false;
  bool shuffle = false;
  bool playerExists = false;  // "Save as Zelko Module" is enabled only then
  bool removeOnTop = false;   // the design forces always-on-top: no item for it
  const DesignList* designs = nullptr;
  int currentDesign = -1;
  int currentScheme = -1;
};

MenuModel BuildZelkoMenu(const ZelkoMenuState& state);
