// Member names of the design archive: how a given text becomes the stored 20-unit name, and when
// two names are the same member.
#pragma once

#include <cstdint>
#include <string>

#include "design/dwt.h"

struct DwtName {
  uint16_t units[kDwtNameUnits] = {};  // zero-filled behind the name
  uint32_t length = 0;                 // code units used
};

// The text after its last '/' (or '\'), ASCII letters lowered, as UTF-16 (bytes that are not
// UTF-8 stand for themselves, as Latin-1). False when it needs more than 20 units.
bool FormDwtName(const char* text, DwtName& name);

// The first length + 1 units (at most 20) of the looked-up name equal those of the entry.
bool DwtNameMatches(const DwtName& lookedUp, const DWTENTRY& entry);

std::string DwtNameToUtf8(const uint16_t* units, uint32_t count);
