// The player on the Linux desktop: its launcher (net.korvid.Zelko.desktop, the id it is installed
// under), the MIME types of the files it opens (the package zelko.xml declares those
// shared-mime-info lacks), and the player as the
// default application of the types whose rows are checked on the File Association page. All of it
// lives in the user's folders:
//
//   $XDG_DATA_HOME/applications/net.korvid.Zelko.desktop  the launcher, MimeType= the checked rows'
//                                                         types (it stands in for an installed one)
//   $XDG_DATA_HOME/mime/packages/zelko.xml                the player's own types
//   $XDG_CONFIG_HOME/mimeapps.list                        audio/x-it=net.korvid.Zelko.desktop
//
// A type several rows share (audio/x-mod) is the player's while any of them is checked. Clearing
// removes only what the player put there: a type whose default is another program stays as it is.
// The tools (update-mime-database, update-desktop-database, xdg-mime, xdg-user-dir, gio) are run
// with argument lists, never through a shell.
#pragma once

#include <string>
#include <vector>

#include "setup/file_associations.h"

inline constexpr char kDesktopEntryName[] =
    "net.korvid.Zelko.desktop";  // the installed launcher's id
inline constexpr char kMimePackageName[] = "zelko.xml";

struct DesktopFolders {
  std::string dataHome;    // $XDG_DATA_HOME, else ~/.local/share
  std::string configHome;  // $XDG_CONFIG_HOME, else ~/.config
};
DesktopFolders UserDesktopFolders();

// The MIME type the desktop knows an extension by.
std::string MimeTypeOf(const ASSOCIATION& row);
// The distinct types of the rows whose associate flag is set (all rows: every type), in table
// order.
std::vector<std::string> MimeTypesOf(const AssociationTable& table, bool checkedOnly);

// The text of the MIME package.
std::string MimePackageText();
// The launcher for the program file. programPath empty: "zelko" (found on the PATH, as
// installed). launcher: it is (also) the Start menu item, which stays when no type is left.
std::string DesktopEntryText(const std::string& programPath, const std::vector<std::string>& types,
                             bool launcher);

// Runs a program with its arguments (looked up on the PATH), input and output on /dev/null unless
// output is given (then it receives standard output). Returns the exit status, or -1 when the
// program could not be started.
int RunTool(const std::vector<std::string>& args, std::string* output = nullptr);

// Makes the desktop's registration follow the table's flags. False when a file could not be
// written or a tool failed; what could be done is done.
bool RegisterWithDesktop(const AssociationTable& table, const std::string& programPath,
                         const DesktopFolders& folders);

// The shortcut buttons. The Start menu item: the launcher in the applications folder. The desktop
// icon: a copy in the desktop folder (xdg-user-dir DESKTOP), executable and marked trusted where
// the desktop asks for that (GNOME's metadata::trusted). *where receives the file written.
bool AddStartMenuItem(const std::string& programPath, const DesktopFolders& folders,
                      std::string* where = nullptr);
bool AddDesktopIcon(const std::string& programPath, const DesktopFolders& folders,
                    std::string* where = nullptr);
