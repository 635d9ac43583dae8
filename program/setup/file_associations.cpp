/*
 * Writes, recognises and removes the classes-root registry entries that tie the table's extensions
 * to the player. ApplyAssociations walks the table inside one registry transaction and sends a row
 * with a set flag to WriteAssociation; a row with a clear flag goes to RemoveAssociation only when
 * IsAssociated finds the player's class under its extension. These three share ClassName, so a
 * name that was written is also the name tested for and deleted later.
 */
#include "setup/file_associations.h"

#include <cstring>

namespace {

constexpr uint32_t kClassValueBytes = 50;  // the most of ".e"'s default value that is read

registry::Result SetDefault(registry::HKEY parent, const std::string& subKey,
                            const std::string& text) {
  registry::HKEY key = nullptr;
  registry::Result result = registry::CreateKey(parent, subKey, &key);
  if (result != registry::kOk) return result;
  registry::OwnedKey owned(key);
  // The empty value name addresses the key's default value.
  return registry::SetString(key, "", text);
}

registry::Result WriteAssociation(const ASSOCIATION& row, int iconNumber,
                                  const std::string& programPath) {
  const std::string className = ClassName(row);
  const std::pair<std::string, std::string> entries[] = {
      {std::string(".") + row.extension, className},
      {className, row.description},
      {className + "\\DefaultIcon", DefaultIconValue(programPath, iconNumber)},
      {className + "\\Shell\\Open\\Command", OpenCommandValue(programPath)},
  };
  // The first failure ends this row, and entries set before it are not taken back here.
  for (const auto& [key, value] : entries)
    if (registry::Result result = SetDefault(registry::HKEY_CLASSES_ROOT, key, value);
        result != registry::kOk)
      return result;
  return registry::kOk;
}

registry::Result RemoveAssociation(const ASSOCIATION& row) {
  // The class goes first and the extension's key last. If deleting the class fails, the extension
  // still names it, so IsAssociated stays true and a later apply tries again.
  registry::Result result = registry::DeleteTree(registry::HKEY_CLASSES_ROOT, ClassName(row));
  if (result != registry::kOk && result != registry::kNotFound) return result;
  result = registry::DeleteTree(registry::HKEY_CLASSES_ROOT, std::string(".") + row.extension);
  return result == registry::kNotFound ? registry::kOk : result;
}

}  // namespace

// The order of the rows matters, because IconNumber counts positions: "669" gets 1 and "xm" gets
// 17. A row inserted in the middle would shift the icons of those after it.
AssociationTable DefaultAssociations() {
  return {{
      {"669", 801, 0, "Module (c) 669 composer"},
      {"far", 808, 0, "Module (c) Farandole composer"},
      {"fnk", 811, 0, "Module (c) FunkTracker"},
      {"it", 814, 0, "Module (c) ImpulseTracker"},
      {"m15", 817, 0, "Module (c) 15-ins module"},
      {"mdl", 820, 0, "Module (c) DigiTrakker"},
      {"med", 802, 0, "Module (c) Octamed"},
      {"mod", 806, 0, "Module (c) Standart module"},
      {"mtm", 809, 0, "Module (c) MultiTracker"},
      {"nst", 812, 0, "Module (c) NoiseTracker"},
      {"zm", 815, 0, "Module (c) ZelkoPlayer"},
      {"qxd", 825, 0, "Zelkoplayer Design Source"},
      {"qxp", 804, 0, "Zelkoplayer Playlist"},
      {"s3m", 821, 0, "Module (c) ScreamTracker 3.x"},
      {"stm", 803, 0, "Module (c) ScreamTracker"},
      {"ult", 807, 0, "Module (c) UltraTracker"},
      {"xm", 810, 0, "Module (c) FastTracker"},
  }};
}

std::string ClassName(const ASSOCIATION& row) {
  return std::string(kClassPrefix) + row.extension;
}

int IconNumber(const AssociationTable& table, const ASSOCIATION& row) {
  // Pointer subtraction gives the position, so row must be an element of this very table and not a
  // copy. For "it", the fourth row, this is 3 + 1 = 4.
  return static_cast<int>(&row - table.data()) + 1;
}

std::string DefaultIconValue(const std::string& programPath, int iconNumber) {
  return programPath + "," + std::to_string(iconNumber);
}

std::string OpenCommandValue(const std::string& programPath) {
  // The quotes keep a program path with spaces in one piece.
  return "\"" + programPath + "\" %1";
}

bool IsAssociated(const ASSOCIATION& row) {
  registry::HKEY key = nullptr;
  if (registry::OpenKey(registry::HKEY_CLASSES_ROOT, std::string(".") + row.extension, &key) !=
      registry::kOk)
    return false;
  registry::OwnedKey owned(key);
  // The extra zero byte keeps the text terminated even when the value fills all 50 bytes.
  char text[kClassValueBytes + 1] = {};
  uint32_t size = kClassValueBytes;
  uint32_t type = registry::REG_NONE;
  if (registry::QueryValue(key, "", &type, text, &size) != registry::kOk ||
      type != registry::REG_SZ)
    return false;
  return std::string(text, strnlen(text, size)) == ClassName(row);
}

registry::Result ApplyAssociations(const AssociationTable& table, const std::string& programPath) {
  registry::Result first = registry::kOk;
  {
    registry::Transaction transaction;
    for (const ASSOCIATION& row : table) {
      registry::Result result = registry::kOk;
      if (row.associate)
        result = WriteAssociation(row, IconNumber(table, row), programPath);
      else if (IsAssociated(row))
        result = RemoveAssociation(row);
      if (first == registry::kOk) first = result;
    }
    // The commit runs even after a failed row, but its own result counts only when no row failed
    // before it. The block then ends the transaction's life before the flush.
    if (registry::Result result = transaction.Commit(); first == registry::kOk) first = result;
  }
  registry::FlushKey(registry::HKEY_CLASSES_ROOT);
  return first;
}
