// Message boxes, the open-module dialog and the popup menu, from the shell's plain records.
#pragma once

#include <QWidget>
#include <optional>

#include "shell_platform.h"

namespace zelko_qt {

MessageAnswer ShowMessageBox(QWidget* parent, const MessageBoxRequest& request);
// The Qt file dialog (never a native one where the platform is not a real desktop, as in tests).
std::optional<OpenFileResult> ShowOpenFileDialog(QWidget* parent, const OpenFileRequest& request);
// Runs the menu at the cursor; the chosen item's id, 0 for none.
int ShowMenu(QWidget* parent, const MenuModel& menu);

// "Impulse Tracker (*.it)" with "*.it" as a Qt name filter: the description, then the patterns in
// parentheses separated by blanks (shown without them).
QString NameFilter(const FileFilter& filter);

}  // namespace zelko_qt
