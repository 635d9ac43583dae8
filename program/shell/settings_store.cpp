// Loading and saving the settings: one registry transaction each.
#include "shell/settings_store.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

using registry::HKEY;
using registry::kOk;
using registry::OwnedKey;
using registry::Result;

namespace {

// A text field's text: up to its first zero, and never into its last byte.
std::string_view TextOf(const char* field) {
  // A field with no zero in its first 259 bytes gives those 259, which leaves room for the
  // terminator when the text is loaded again.
  return {field, strnlen(field, kPathBytes - 1)};
}

// A bound field under its name: texts with their terminating zero, not with the whole buffer.
bool WriteBinding(HKEY key, const SettingBinding& binding, const uint8_t* field) {
  if (binding.type == registry::REG_SZ) {
    return registry::SetString(key, binding.valueName,
                               TextOf(reinterpret_cast<const char*>(field))) == kOk;
  }
  return registry::SetValue(key, binding.valueName, binding.type, field, binding.bytes) == kOk;
}

std::string QuickName(int category, int j) {
  return std::string("Quick") + quickCategoryNames[category] + std::to_string(j);
}

std::string QuickHomeName(int category) {
  return std::string("Quick") + quickCategoryNames[category] + "Home";
}

std::string ArchName(int archiver) {
  return std::string("ArchPath") + archiverNames[archiver];
}

// A text value into a path field: empty when missing, too long or shorter than 2 bytes.
void LoadText(HKEY key, const std::string& name, char (&field)[kPathBytes]) {
  char text[kPathBytes] = {};
  uint32_t size = sizeof text;
  // size goes in as the room in the buffer and comes back as the stored length, which the check
  // below needs: a text holding just its zero has size 1 and counts as empty.
  Result result = registry::QueryValue(key, name, nullptr, text, &size);
  text[kPathBytes - 1] = '\0';
  std::memcpy(field, text, sizeof text);
  if (result != kOk || size < 2) std::memset(field, 0, kPathBytes);
}

// Writes a non-empty text, deletes the value of an empty one. False when the write failed.
bool SaveText(HKEY key, const std::string& name, const char (&field)[kPathBytes], bool* written) {
  std::string_view text = TextOf(field);
  *written = !text.empty();
  if (text.empty()) {
    // The result is not looked at, so a delete that fails, for example because the value was never
    // there, does not fail the save.
    registry::DeleteValue(key, name);
    return true;
  }
  return registry::SetString(key, name, text) == kOk;
}

struct Keys {
  OwnedKey common;
  OwnedKey instance;
};

// Opens the common and the instance key; for a load, a new instance key falls back to key 1.
bool OpenKeys(HKEY root, int instance, bool forLoad, Keys* keys) {
  HKEY key = nullptr;
  if (registry::CreateKey(root, kCommonKeyName, &key) != kOk) return false;
  keys->common.reset(key);
  if (registry::CreateKey(root, InstanceKeyName(instance), &key) != kOk) return false;
  keys->instance.reset(key);
  if (!forLoad) return true;
  // "Design path" marks an instance key as used. A read that fails for whatever reason, a text
  // longer than the probe included, sends the load to key 1, and instance defaults that Load
  // writes back then land in key 1 too.
  char probe[kPathBytes];
  uint32_t size = sizeof probe;
  if (registry::QueryValue(key, "Design path", nullptr, probe, &size) == kOk) return true;
  keys->instance.reset();
  if (registry::CreateKey(root, FallbackKeyName(), &key) != kOk) return false;
  keys->instance.reset(key);
  return true;
}

}  // namespace

const char* SettingsErrorMessage(SettingsError error) {
  switch (error) {
    case SETTINGS_OK:
      return "";
    case SETTINGS_KEY_FAILED:
      return "Can't operating with system register.";
    case SETTINGS_WRITE_FAILED:
      return "Error while writing to system register";
  }
  return "";
}

std::string InstanceKeyName(int instance) {
  return std::string(kCommonKeyName) + "\\" + std::to_string(instance + 1);
}

// Gives the same name as InstanceKeyName(0), so for instance 0 the fallback reopens the key just
// closed.
std::string FallbackKeyName() {
  return std::string(kCommonKeyName) + "\\1";
}

// Clearing the whole field first puts zeros behind the text: 300 bytes are cut to 259, and the
// last byte stays zero. The text must not point into the field itself, since it would be cleared
// before the copy.
void SetText(char (&field)[kPathBytes], std::string_view text) {
  std::memset(field, 0, kPathBytes);
  std::memcpy(field, text.data(), std::min(text.size(), kPathBytes - 1));
}

HKEY SettingsStore::Root() const {
  return values.enableMultiUser ? registry::HKEY_CURRENT_USER : registry::HKEY_LOCAL_MACHINE;
}

// Chooses the root, opens the keys, reads the bound fields and then the generated names. Values
// are filled in place, so after a failure some of them may already have changed.
SettingsError SettingsStore::Load(int instance) {
  registry::Transaction transaction;
  if (transaction.status() != kOk) return SETTINGS_KEY_FAILED;
  // Saved with multi-user off, the settings are under the machine root, and the user's common key
  // says so; without this look they would never be read again.
  if (values.enableMultiUser && MultiUserSwitchedOff()) values.enableMultiUser = 0;
  // Fixed here for the whole load: the loop may read a different enableMultiUser into values, and
  // Root() would then name the other root.
  HKEY root = Root();
  Keys keys;
  if (!OpenKeys(root, instance, true, &keys)) return SETTINGS_KEY_FAILED;

  for (size_t i = 0; i < settingBindings.size(); ++i) {
    const SettingBinding& binding = settingBindings[i];
    HKEY key = binding.key == SettingKey::kCommon ? keys.common.get() : keys.instance.get();
    uint8_t* field = SettingField(values, binding);
    uint32_t size = binding.bytes;
    // Missing or too long: the default stays and is stored.
    if (registry::QueryValue(key, binding.valueName, nullptr, field, &size) != kOk &&
        !WriteBinding(key, binding, field)) {
      return SETTINGS_WRITE_FAILED;
    }
    // A stored text may lack its zero; the field always ends in one.
    if (binding.type == registry::REG_SZ) field[binding.bytes - 1] = 0;
    saveFlags_[i] = true;
  }

  // Unlike the bound fields, the values from here on are not written back when missing; they just
  // come up empty.
  HKEY common = keys.common.get();
  for (int c = 0; c < kQuickCategoryCount; ++c) {
    QuickDirs& quick = values.quick[c];
    for (int j = 0; j < kQuickDirsPerCategory; ++j)
      LoadText(common, QuickName(c, j), quick.dirs[j]);
    uint8_t home = 0;
    uint32_t size = 1;
    if (registry::QueryValue(common, QuickHomeName(c), nullptr, &home, &size) != kOk) home = 0;
    // The home index chooses one of the three directories: another number means the first.
    quick.home = home < kQuickDirsPerCategory ? home : 0;
  }
  for (int a = 0; a < kArchiverCount; ++a) LoadText(common, ArchName(a), values.archPath[a]);

  WriteUninstallEntry();
  // Releases both keys, so that neither is still held when the transaction commits.
  keys = {};
  if (transaction.Commit() != kOk) return SETTINGS_WRITE_FAILED;
  registry::FlushKey(root);
  return SETTINGS_OK;
}

// Needs a Load first: until then the save flags are clear, so no bound field would be written,
// while quick directories and archiver paths still at their empty defaults would delete the stored
// ones. A failed write returns before Commit.
SettingsError SettingsStore::Save(int instance) {
  HKEY root = Root();
  registry::Transaction transaction;
  if (transaction.status() != kOk) return SETTINGS_KEY_FAILED;
  Keys keys;
  // Passing false keeps a new instance on its own key even if its load came from key 1; that is
  // how it gets settings of its own.
  if (!OpenKeys(root, instance, false, &keys)) return SETTINGS_KEY_FAILED;
  auto wrote = [this](std::string_view name) {
    if (afterWrite) afterWrite(name);
  };

  for (size_t i = 0; i < settingBindings.size(); ++i) {
    if (!saveFlags_[i]) continue;
    const SettingBinding& binding = settingBindings[i];
    HKEY key = binding.key == SettingKey::kCommon ? keys.common.get() : keys.instance.get();
    const uint8_t* field = SettingField(values, binding);
    if (!WriteBinding(key, binding, field)) return SETTINGS_WRITE_FAILED;
    wrote(binding.valueName);
  }

  HKEY common = keys.common.get();
  for (int c = 0; c < kQuickCategoryCount; ++c) {
    const QuickDirs& quick = values.quick[c];
    // Counts the directories written: with two of three set it ends at 2 and the home index is
    // stored, with none set the index is deleted along with them.
    int stored = 0;
    for (int j = 0; j < kQuickDirsPerCategory; ++j) {
      bool written = false;
      std::string name = QuickName(c, j);
      if (!SaveText(common, name, quick.dirs[j], &written)) return SETTINGS_WRITE_FAILED;
      stored += written;
      wrote(name);
    }
    std::string homeName = QuickHomeName(c);
    if (stored > 0) {
      if (registry::SetValue(common, homeName, registry::REG_BINARY, &quick.home, 1) != kOk) {
        return SETTINGS_WRITE_FAILED;
      }
    } else {
      registry::DeleteValue(common, homeName);
    }
    wrote(homeName);
  }
  for (int a = 0; a < kArchiverCount; ++a) {
    bool written = false;
    std::string name = ArchName(a);
    if (!SaveText(common, name, values.archPath[a], &written)) return SETTINGS_WRITE_FAILED;
    wrote(name);
  }

  // The next load starts under the user's root and must learn where the settings went.
  if (root == registry::HKEY_LOCAL_MACHINE && !MarkMultiUserOff()) return SETTINGS_WRITE_FAILED;

  WriteUninstallEntry();
  keys = {};
  if (transaction.Commit() != kOk) return SETTINGS_WRITE_FAILED;
  registry::FlushKey(root);
  return SETTINGS_OK;
}

// A missing key or value, or one of another size, counts as not switched off, so the load stays
// with the user's root.
bool SettingsStore::MultiUserSwitchedOff() const {
  HKEY key = nullptr;
  if (registry::OpenKey(registry::HKEY_CURRENT_USER, kCommonKeyName, &key) != kOk) return false;
  OwnedKey owned(key);
  uint8_t enabled = 1;
  uint32_t size = 1;
  return registry::QueryValue(key, "EnableMultiUser", nullptr, &enabled, &size) == kOk &&
         size == 1 && enabled == 0;
}

// Runs inside Save's transaction, so the mark and the settings it points to are committed
// together. When a later save goes to the user's root, the EnableMultiUser binding stores its
// nonzero value over the mark, provided its save flag is set.
bool SettingsStore::MarkMultiUserOff() const {
  HKEY key = nullptr;
  if (registry::CreateKey(registry::HKEY_CURRENT_USER, kCommonKeyName, &key) != kOk) return false;
  OwnedKey owned(key);
  const uint8_t off = 0;
  return registry::SetValue(key, "EnableMultiUser", registry::REG_BINARY, &off, 1) == kOk;
}

std::string SettingsStore::ProgramFile() const {
  if (!programPath.empty()) return programPath;
  char path[4096];
  // readlink adds no terminating zero, so the string is built from the returned length; on failure
  // that is -1 and the name comes out empty.
  ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// Goes to the machine root whichever root holds the settings. Failures are passed over, so they do
// not make Load or Save fail.
void SettingsStore::WriteUninstallEntry() const {
  HKEY key = nullptr;
  if (registry::CreateKey(registry::HKEY_LOCAL_MACHINE, kUninstallKeyName, &key) != kOk) return;
  OwnedKey owned(key);
  registry::SetString(key, "DisplayName", displayName);
  registry::SetString(key, "UninstallString", ProgramFile() + " /UNINSTALL");
}

bool IsInstalledVersion(uint16_t versionWord, SettingsError* error) {
  *error = SETTINGS_OK;
  HKEY key = nullptr;
  if (registry::CreateKey(registry::HKEY_LOCAL_MACHINE, kCommonKeyName, &key) != kOk) {
    *error = SETTINGS_KEY_FAILED;
    return false;
  }
  OwnedKey owned(key);
  // The result of the read is not checked; the zeroed bytes make a missing version compare as 0,
  // which does not match 0x0059.
  uint8_t bytes[2] = {};
  uint32_t size = sizeof bytes;
  registry::QueryValue(key, kVersionValueName, nullptr, bytes, &size);
  // Stored high byte first: the little-endian word read back has its bytes swapped.
  return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]) == versionWord;
}

// Removes the stored settings of both roots, along with the user's mark that multi-user is off, so
// the next Load finds none of them. The version is written last, in the same transaction.
SettingsError MarkInstalledVersion(uint16_t versionWord) {
  registry::Transaction transaction;
  if (transaction.status() != kOk) return SETTINGS_KEY_FAILED;
  registry::DeleteTree(registry::HKEY_LOCAL_MACHINE, kCommonKeyName);
  registry::DeleteTree(registry::HKEY_CURRENT_USER, kCommonKeyName);
  HKEY key = nullptr;
  if (registry::CreateKey(registry::HKEY_LOCAL_MACHINE, kCommonKeyName, &key) != kOk) {
    return SETTINGS_KEY_FAILED;
  }
  OwnedKey owned(key);
  // 0x0059 is stored as 00 59, the order in which IsInstalledVersion puts the bytes together
  // again.
  const uint8_t bytes[2] = {static_cast<uint8_t>(versionWord >> 8),
                            static_cast<uint8_t>(versionWord)};
  if (registry::SetValue(key, kVersionValueName, registry::REG_BINARY, bytes, 2) != kOk) {
    return SETTINGS_WRITE_FAILED;
  }
  owned.reset();
  if (transaction.Commit() != kOk) return SETTINGS_WRITE_FAILED;
  registry::FlushKey(registry::HKEY_CURRENT_USER);
  registry::FlushKey(registry::HKEY_LOCAL_MACHINE);
  return SETTINGS_OK;
}
