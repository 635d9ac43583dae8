// The three setup sheets on the desktop: General Setup (General, Visual, Design, Reverb, Quick dir,
// Archives, File Association), Devices Setup (SndProperties, WinWave, PlrMod) and About (Version,
// Credits, Download, Thanks; no Apply button), and the shell's call points that open them.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "setup/setup_context.h"

class Shell;

namespace zelko_qt {

class PageWidget;
class SetupSheet;

// The sheets over a context; the caller runs a sheet (SetupSheet::Run) and deletes it. designs:
// the Design page, or null to leave it out.
SetupSheet* MakeGeneralSetupSheet(SetupContext& context, PageWidget* designs,
                                  QWidget* parent = nullptr);
SetupSheet* MakeDevicesSetupSheet(SetupContext& context, QWidget* parent = nullptr);
SetupSheet* MakeAboutSheet(const std::function<void(const std::string&)>& openAddress,
                           QWidget* parent = nullptr);

// A page widget of one page with its controls.
PageWidget* MakePageWidget(std::unique_ptr<SetupPage> page);

// The desktop's dialogs for a context: the folder browser (from the home folder), the archiver
// file dialog and the URL handler.
void UseDesktopDialogs(SetupContext& context);

// Fills the shell's call points PC_SETUP (and the first start of a new version), the Devices
// command and PC_ABOUT. Each opens its sheet modally at the start page; a sheet already open is
// not opened twice.
void InstallSheetHooks(Shell& shell);

}  // namespace zelko_qt
