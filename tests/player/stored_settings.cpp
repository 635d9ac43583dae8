/*
 * Reads values by opening the key, listing everything in it and closing it again on each call, so
 * no key stays open between reads. The number and text readers build on the single-value lookup,
 * which searches that list. A key that can't be opened yields an empty list, so it looks the same
 * as a missing value.
 */
#include "stored_settings.h"

std::vector<registry::Value> StoredValues(registry::HKEY root, const std::string& key) {
  std::vector<registry::Value> values;
  registry::HKEY k = nullptr;
  if (registry::OpenKey(root, key, &k) != registry::kOk) return values;
  registry::EnumValues(k, &values);
  registry::CloseKey(k);
  return values;
}

std::optional<std::vector<uint8_t>> StoredValue(registry::HKEY root, const std::string& key,
                                                const std::string& name) {
  // Names match regardless of letter case, and the first match wins.
  for (registry::Value& v : StoredValues(root, key))
    if (v.name.size() == name.size() &&
        std::equal(v.name.begin(), v.name.end(), name.begin(),
                   [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
      return std::move(v.data);
  return std::nullopt;
}

std::optional<uint32_t> StoredNumber(registry::HKEY root, const std::string& key,
                                     const std::string& name) {
  auto bytes = StoredValue(root, key, name);
  if (!bytes) return std::nullopt;
  uint32_t v = 0;
  // Bytes 02 01 give 0x0102 = 258; absent high bytes count as zero and bytes after the fourth are
  // ignored.
  for (size_t i = 0; i < bytes->size() && i < 4; ++i) v |= uint32_t{(*bytes)[i]} << (8 * i);
  return v;
}

std::optional<std::string> StoredText(registry::HKEY root, const std::string& key,
                                      const std::string& name) {
  auto bytes = StoredValue(root, key, name);
  if (!bytes) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  // Without a zero, find returns npos and the whole text is kept.
  return text.substr(0, text.find('\0'));
}
