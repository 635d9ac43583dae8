// The File Association page (dialog 800, tab "File Association"): one check box per file type of
// the association table, showing whether the type is the player's now; confirming the sheet
// writes the boxes' choice into the classes root and registers the player with the desktop. The
// shortcut buttons add the launcher to the applications menu and to the desktop.
#pragma once

#include <functional>
#include <string>

#include "setup/desktop_registration.h"
#include "setup/file_associations.h"
#include "setup/setup_page.h"

enum AssociationPageControl : int {
  IDC_SELECT_ALL = 823,
  IDC_UNSELECT_ALL = 824,
  IDC_START_MENU = 829,
  IDC_DESKTOP_ICON = 830,
  IDC_QUICKLAUNCH = 831,
};

// The boxes of types the player does not open and the user-extension boxes and fields: shown,
// never enabled.
inline constexpr int kDisabledAssociationControls[] = {
    805, 813, 816, 818, 819, 822, 827, 828, 832, 834, 833, 835, IDC_QUICKLAUNCH};

inline constexpr int kAssociationDialog = 800;
inline constexpr const char* kAssociationTitle = "File Association";

class AssociationPage : public SetupPage {
 public:
  // programPath: the program the entries name; folders: where the desktop registration goes.
  AssociationPage(std::string programPath, DesktopFolders folders);

  // The desktop's registration on Apply (on by default).
  bool registerWithDesktop = true;
  // Told after a shortcut button's work: ok, and the file written.
  std::function<void(int button, bool ok, const std::string& file)> shortcutDone;

  void Init(PageControls& window) override;
  void Apply() override;
  void OnButton(int control) override;

  const AssociationTable& table() const { return table_; }
  bool lastApplyOk() const { return lastApplyOk_; }

 private:
  static std::vector<CONTROLBINDING> Bindings(AssociationTable& table);

  std::string programPath_;
  DesktopFolders folders_;
  AssociationTable table_ = DefaultAssociations();
  bool lastApplyOk_ = true;
};
