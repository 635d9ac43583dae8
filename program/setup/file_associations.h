// The file types the player can be registered for: 17 extensions, each with its check box on the
// File Association page, its description and its icon number (its row's position + 1). An
// association is the classes-root entries
//
//   .xm                                  default "ZelkoPlayer_xm"
//   ZelkoPlayer_xm                       default "Module (c) FastTracker"
//   ZelkoPlayer_xm\DefaultIcon           default "<program>,17"
//   ZelkoPlayer_xm\Shell\Open\Command    default "\"<program>\" %1"
//
// and, on the desktop, the player as the default application of the extension's MIME type
// (desktop_registration.h).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "registry/registry.h"

struct ASSOCIATION {
  char extension[4];        // lower case, NUL-terminated
  uint32_t checkBox;        // identifier of the page's check box
  uint8_t associate;        // filled from the check box
  const char* description;  // file-type description
};

inline constexpr size_t kAssociationCount = 17;
using AssociationTable = std::array<ASSOCIATION, kAssociationCount>;

// The table in its order, every associate flag clear.
AssociationTable DefaultAssociations();

inline constexpr char kClassPrefix[] = "ZelkoPlayer_";

std::string ClassName(const ASSOCIATION& row);                          // "ZelkoPlayer_xm"
int IconNumber(const AssociationTable& table, const ASSOCIATION& row);  // position + 1
std::string DefaultIconValue(const std::string& programPath, int iconNumber);
std::string OpenCommandValue(const std::string& programPath);

// Whether the extension's key names the player's class (the key is only read, never created).
bool IsAssociated(const ASSOCIATION& row);

// For every row: a set flag writes the entries (again, when they exist); a clear flag removes
// the player's entries when the extension is the player's, and leaves another program's alone.
// Then the classes root is flushed. kOk, or the first registry failure (the rows after it are
// still done).
registry::Result ApplyAssociations(const AssociationTable& table, const std::string& programPath);
