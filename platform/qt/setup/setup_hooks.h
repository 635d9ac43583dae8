// The player's setup dialogs on the desktop: fills the shell's call points that these bring.
#pragma once

class QWidget;
class Shell;

namespace zelko_qt {

class SetupSheet;

// The design compiler dialog for a design source on the command line.
void InstallSetupHooks(Shell& shell);

// A sheet holding the Designs page alone, for the player's current design and scheme; confirming
// it switches the player to the choice. The caller runs it (SetupSheet::Run) and deletes it.
SetupSheet* MakeDesignsSheet(Shell& shell, QWidget* parent = nullptr);

}  // namespace zelko_qt
