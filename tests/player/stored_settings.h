// Reads the player's settings store as the player left it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "registry/registry.h"

// The bytes of a value, nullopt when it is missing.
std::optional<std::vector<uint8_t>> StoredValue(registry::HKEY root, const std::string& key,
                                                const std::string& name);
// A little-endian number from the low bytes of a stored value.
std::optional<uint32_t> StoredNumber(registry::HKEY root, const std::string& key,
                                     const std::string& name);
// A stored text (REG_SZ) up to its terminating zero.
std::optional<std::string> StoredText(registry::HKEY root, const std::string& key,
                                      const std::string& name);
std::vector<registry::Value> StoredValues(registry::HKEY root, const std::string& key);

inline const std::string kCommonKey = "Software\\Korvid\\ZelkoPlayer";
inline const std::string kInstanceKey1 = kCommonKey + "\\1";
