/*
 * Ties the check boxes to the flags in table_, reads the present associations into them and writes
 * the choice back. Init sets each flag from IsAssociated, and Apply hands the whole table on. The
 * shortcut buttons act at once, without waiting for Apply.
 */
#include "setup/association_page.h"

#include <utility>

std::vector<CONTROLBINDING> AssociationPage::Bindings(AssociationTable& table) {
  // The table is not yet built when the base class takes its bindings: only the flags' places
  // are taken from it.
  std::vector<CONTROLBINDING> bindings;
  const AssociationTable rows = DefaultAssociations();
  // table_ starts from the same defaults, so row i here names the box for the flag in table[i].
  for (size_t i = 0; i < rows.size(); ++i)
    bindings.push_back(
        BindCheckBox(static_cast<int>(rows[i].checkBox), BoundField::Of(table[i].associate), {}));
  for (int button : {IDC_SELECT_ALL, IDC_UNSELECT_ALL, IDC_START_MENU, IDC_DESKTOP_ICON})
    bindings.push_back(BindPushButton(button, {}));
  return bindings;
}

AssociationPage::AssociationPage(std::string programPath, DesktopFolders folders)
    : SetupPage(kAssociationTitle, kAssociationDialog, Bindings(table_)),
      programPath_(std::move(programPath)),
      folders_(std::move(folders)) {}

void AssociationPage::Init(PageControls& window) {
  for (ASSOCIATION& row : table_) row.associate = IsAssociated(row) ? 1 : 0;
  for (int id : kDisabledAssociationControls) window.SetEnabled(id, false);
}

void AssociationPage::Apply() {
  lastApplyOk_ = ApplyAssociations(table_, programPath_) == registry::kOk;
  // Registration runs even if the associations failed; the result is true only when both succeed.
  if (registerWithDesktop) lastApplyOk_ &= RegisterWithDesktop(table_, programPath_, folders_);
}

void AssociationPage::OnButton(int control) {
  PageControls* w = window();
  if (w == nullptr) return;
  if (control == IDC_SELECT_ALL || control == IDC_UNSELECT_ALL) {
    // Sets the boxes only; this loop does not write the flags in table_.
    for (const ASSOCIATION& row : table_)
      w->SetChecked(static_cast<int>(row.checkBox), control == IDC_SELECT_ALL);
    return;
  }
  std::string file;
  bool ok = false;
  if (control == IDC_START_MENU)
    ok = AddStartMenuItem(programPath_, folders_, &file);
  else if (control == IDC_DESKTOP_ICON)
    ok = AddDesktopIcon(programPath_, folders_, &file);
  else
    return;
  // Also called after a failure, with ok false.
  if (shortcutDone) shortcutDone(control, ok, file);
}
