// The registry's text export format, for showing, backing up and restoring a tree:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Korvid\ZelkoPlayer\1]
//   @="text of the default value"
//   "Name"="text with \"quotes\" and \\ backslashes"
//   "Count"=dword:0000002a
//   "Pos"=hex:c8,00,00,00,2c,01,00,00
//   "Odd"=hex(1):61,62        (a text value that is not one clean zero-terminated line)
//   "Gone"=-                  (import: delete the value)
//   [-HKEY_CURRENT_USER\Software\Old]   (import: delete the key with its subkeys)
//
// Long hex lists continue on the next line after a trailing backslash. Lines starting with ';' are
// comments. Text is written as the stored bytes (UTF-8 for the player's own values).
#pragma once

#include <string>
#include <string_view>

#include "registry/registry.h"

namespace registry {

// Every key at and below key (a root writes all its subtrees), with the format's first line.
// Keys without values are written too, so that importing the text recreates them.
Result ExportTree(HKEY key, std::string* text);

// Applies a text in this format as one transaction: all of it or, on an error, nothing. On a
// syntax error *error says where ("line 7: ...") and the result is kInvalidParameter.
Result ImportText(std::string_view text, std::string* error);

// "ROOT" or "ROOT\path" (roots also by their abbreviations) opened as an existing key.
Result OpenKeyByName(std::string_view fullName, HKEY* result);

}  // namespace registry
