// The installed designs: found once at start-up in the design folders, sorted by name. The list
// feeds the popup menu's "Quick design select", the Designs page and the start-up check of the
// last used design.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "design/design_result.h"

// One design file found.
struct DESIGNENTRY {
  std::string fileName;                  // the file's absolute path as found (case kept)
  std::string name;                      // from the header comment
  std::string author;                    // from the header comment
  std::vector<std::string> schemeNames;  // from the header comment, in scheme order
  int schemeCount = 0;                   // commas in the scheme text + 1
  uint64_t fileSize = 0;                 // bytes
};

inline constexpr size_t kDesignHeaderBytes = 1020;  // the part of a file the header is read from

struct DesignList {
  std::vector<DESIGNENTRY> designs;
  bool found = false;  // FindDesigns ran (later calls do nothing)
};

// The folders designs are looked for in, in order: the installed data folder's designs/, the
// user's $XDG_DATA_HOME/zelko/designs (~/.local/share/zelko/designs when unset), and the build's
// data folder's designs/ when buildDataDir is not empty (run from the build tree).
std::vector<std::string> DesignFolders(const std::string& installedDataDir,
                                       const std::string& buildDataDir);

// Fills list from the *.des files of folders (missing folders are passed over; files within a
// folder by name). A file that is not a design archive is left out. Fatal: kBadDesignFound when a
// found archive cannot be read, kNoDesignsFound when there is none at all.
DesignResult FindDesigns(DesignList& list, const std::vector<std::string>& folders);

// Author, name and scheme names from the first bytes of a design file (at most
// kDesignHeaderBytes of them are looked at).
void ParseDesignHeader(const char* bytes, size_t size, DESIGNENTRY& entry);

// The entry whose fileName is path, -1 when none.
int FindDesignIndex(const DesignList& list, const std::string& path);

// The design and scheme to load at start-up from the stored ones: the stored design when its file
// is still in the list and opens, else the first design with scheme 0 and lastMissing set (the
// player then shows kLastDesignMissing). The scheme is kept as stored; loading falls back to 0
// when the design has no such scheme.
struct DesignChoice {
  int design = 0;
  int scheme = 0;
  bool lastMissing = false;
};
DesignChoice ChooseStartDesign(const DesignList& list, const std::string& storedPath,
                               int storedScheme);

// ---- The popup menu's "Quick design select" ----

inline constexpr const char* kQuickDesignSelect = "Quick design select";
inline constexpr int kQuickDesignSelectPosition = 5;  // position in the program menu
inline constexpr int kDesignMenuFirstId = 2000;       // 2000 + 32 x design + scheme
inline constexpr int kDesignMenuLastId = 2999;
inline constexpr int kAlwaysOnTopMenuId = 210;  // removed for SO_GOONTOP designs

// An item (id >= 2000, no schemes) or, for a design with several schemes, a popup (id -1) with
// one item per scheme.
struct DesignMenuItem {
  std::string text;
  int id = -1;
  std::vector<DesignMenuItem> schemes;
};
std::vector<DesignMenuItem> QuickDesignMenu(const DesignList& list);
// Design and scheme chosen by a menu id; false when the id names none of the list.
bool DesignMenuChoice(const DesignList& list, int id, int& design, int& scheme);
// Whether the item id is checked when the menu opens, for the current design and scheme (a popup's
// check: DesignMenuPopupChecked).
bool DesignMenuItemChecked(int id, int currentDesign, int currentScheme, const DesignList& list);
bool DesignMenuPopupChecked(int design, int currentDesign);
