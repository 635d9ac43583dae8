/*
 * Plugs the design compiler dialog into the shell's hooks and builds a one-tab sheet for choosing
 * a design.
 */
#include "qt/setup/setup_hooks.h"

#include "qt/setup/compiler_dialog.h"
#include "qt/setup/designs_page_widget.h"
#include "qt/setup/setup_sheet.h"
#include "shell.h"

namespace zelko_qt {

void InstallSetupHooks(Shell& shell) {
  shell.Hooks().compileDesign = [](const std::string& source) { return RunCompilerDialog(source); };
}

SetupSheet* MakeDesignsSheet(Shell& shell, QWidget* parent) {
  auto* sheet = new SetupSheet("General Setup", true, parent);
  // The callback keeps a reference to the shell, so the shell must outlive the sheet.
  sheet->AddPage(new DesignsPageWidget(
      shell.Designs(), shell.CurrentDesign(), shell.CurrentScheme(),
      [&shell](int design, int scheme) { shell.SwitchDesign(design, scheme); }));
  return sheet;
}

}  // namespace zelko_qt
