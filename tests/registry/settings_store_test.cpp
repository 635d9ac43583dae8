// The settings store: the binding table's defaults, types and sizes in a fresh store, instance keys
// and their fallback, quick directories, the root switch, wrong sizes, save flags and the
// installation check's steps.
#include "shell/settings_store.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "store_folder.h"

using namespace registry;

namespace {

using Bytes = std::vector<uint8_t>;

// Checks SettingsStore from both sides: tests load and save through the class, and prepare or
// inspect the raw registry values behind it. Put plants values, and ValuesOf copies a key into a
// Tree so that a whole key compares with an expected map in one step. Settings of an instance lie
// in a numbered subkey of the common key, and the common ones in that key itself. Load writes
// missing defaults and sets the save flags that Save goes by, so a store that was never loaded
// leaves the instance key empty.
struct Stored {
  uint32_t type;
  Bytes data;
  // Compares type and bytes together, which is what lets two Trees be compared with EXPECT_EQ.
  bool operator==(const Stored&) const = default;
};
using Tree = std::map<std::string, Stored>;

class SettingsStoreTest : public StoreFolderTest {
 protected:
  // Every value of a key by name; empty when the key does not exist.
  static Tree ValuesOf(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    // Any failed open gives an empty tree, and so does a key without values; a test that must tell
    // these apart calls OpenKey itself.
    if (OpenKey(root, path, &key) != kOk) return {};
    OwnedKey owned(key);
    std::vector<Value> values;
    EXPECT_EQ(EnumValues(key, &values), kOk);
    Tree tree;
    for (Value& value : values) tree[value.name] = {value.type, value.data};
    return tree;
  }
  // Writes straight to the registry, past the binding table, so that a test can plant sizes the
  // store itself would not write. A failing ASSERT leaves only this function, and the calling test
  // runs on.
  static void Put(HKEY root, const std::string& path, const std::string& name, uint32_t type,
                  const Bytes& data) {
    HKEY key = nullptr;
    ASSERT_EQ(CreateKey(root, path, &key), kOk);
    OwnedKey owned(key);
    ASSERT_EQ(SetValue(key, name, type, data.data(), data.size()), kOk);
  }
  // The bytes of a stored text, which include its terminating zero; an empty text is thus one zero
  // byte and not an empty value.
  static Bytes Text(std::string_view text) {
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
  }
  const std::string common_ = kCommonKeyName;
  // The subkey's number is the instance plus one: instance 0 uses key 1 and instance 1 uses key 2.
  const std::string key1_ = common_ + "\\1";
  const std::string key2_ = common_ + "\\2";
};

TEST_F(SettingsStoreTest, AFreshLoadStoresEveryDefaultWithItsTypeAndSize) {
  // Serves both as a one-byte setting of 0 and as an empty text, since the two are stored as the
  // same byte and differ only in type.
  const Bytes zero = {0};
  // Numbers stand low byte first. Pos holds two 32-bit numbers, 200 and 0x012C, which is 300;
  // Balance is 0x8000, Volume is 0xFFFF, and the four FF bytes of Playlist index are -1.
  const Tree instance = {
      {"Design path", {REG_SZ, zero}},
      {"Used scheme", {REG_BINARY, zero}},
      {"Pos", {REG_BINARY, {200, 0, 0, 0, 0x2C, 1, 0, 0}}},
      {"PLEpos", {REG_BINARY, Bytes(8, 0xFF)}},
      {"Repeat mod", {REG_BINARY, zero}},
      {"Repeat Playlist", {REG_BINARY, zero}},
      {"Playlist index", {REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}}},
      {"Playing", {REG_BINARY, zero}},
      {"Playing pause", {REG_BINARY, zero}},
      {"Balance", {REG_BINARY, {0x00, 0x80}}},
      {"Volume", {REG_BINARY, {0xFF, 0xFF}}},
      {"ReverbData", {REG_BINARY, Bytes(42, 0)}},
      {"OnTop", {REG_BINARY, {1}}},
      {"TimeType", {REG_BINARY, zero}},
      {"Device_Sample", {REG_BINARY, zero}},
      {"Device_FM", {REG_BINARY, zero}},
      {"Extension", {REG_BINARY, zero}},
      {"ShowNormalSw", {REG_BINARY, {2}}},
      {"ShowMinimizeSw", {REG_BINARY, {4}}},
      {"PriorityClass", {REG_BINARY, {2}}},
      {"VisualPriority", {REG_BINARY, {3}}},
      {"IgnoreDevInUse", {REG_BINARY, zero}},
      {"ShowOpenMod", {REG_BINARY, {1}}},
      {"MusicPath", {REG_SZ, zero}},
  };
  const Tree common = {
      {"MultiIns", {REG_BINARY, zero}},       {"RestoreInv", {REG_BINARY, {1}}},
      {"RestoreInvAll", {REG_BINARY, zero}},  {"ArchIgnore", {REG_BINARY, {1}}},
      {"ArchViewAsDir", {REG_BINARY, {1}}},   {"ArchIgnoreTree", {REG_BINARY, zero}},
      {"EnableMultiUser", {REG_BINARY, {1}}},
  };
  SettingsStore store;
  store.programPath = "/usr/bin/zelko";
  ASSERT_EQ(store.Load(0), SETTINGS_OK);

  // Names compare exactly here: the stored ones keep the table's spelling.
  EXPECT_EQ(ValuesOf(HKEY_CURRENT_USER, key1_), instance);
  EXPECT_EQ(ValuesOf(HKEY_CURRENT_USER, common_), common);
  // A map silently drops a repeated name, so the counts catch an entry listed twice above.
  EXPECT_EQ(instance.size(), 24u);
  EXPECT_EQ(common.size(), 7u);
  // Multi-user is on by default, so the settings stay out of the machine root, while the uninstall
  // entry is written there all the same.
  EXPECT_TRUE(ValuesOf(HKEY_LOCAL_MACHINE, key1_).empty());
  EXPECT_EQ(ValuesOf(HKEY_LOCAL_MACHINE, kUninstallKeyName),
            (Tree{{"DisplayName", {REG_SZ, Text(kWindowTitle)}},
                  {"UninstallString", {REG_SZ, Text("/usr/bin/zelko /UNINSTALL")}}}));
  for (int id = 0; id < kSettingCount; ++id) EXPECT_TRUE(store.SaveFlag(SettingId(id)));

  SettingsStore unnamed;  // no program path given: the running program's file
  // Nothing was loaded, so no save flag is set, yet the uninstall entry is written and replaces
  // the one with the fixed path.
  ASSERT_EQ(unnamed.Save(0), SETTINGS_OK);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(ValuesOf(HKEY_LOCAL_MACHINE, kUninstallKeyName)["UninstallString"].data,
            Text(self + " /UNINSTALL"));
}

TEST_F(SettingsStoreTest, ANewInstanceStartsFromKeyOneAndSavesToItsOwnKey) {
  SettingsStore first;
  ASSERT_EQ(first.Load(0), SETTINGS_OK);
  first.values.volume = 0x1234;
  SetText(first.values.designPath, "/usr/share/zelko/designs/zelko.des");
  ASSERT_EQ(first.Save(0), SETTINGS_OK);

  SettingsStore second;
  ASSERT_EQ(second.Load(1), SETTINGS_OK);
  // The default volume is 0xFFFF, so 0x1234 can only have come from key 1.
  EXPECT_EQ(second.values.volume, 0x1234);
  EXPECT_STREQ(second.values.designPath, "/usr/share/zelko/designs/zelko.des");
  EXPECT_TRUE(ValuesOf(HKEY_CURRENT_USER, key2_).empty()) << "loading writes nothing to key 2";
  second.values.volume = 0x4321;
  ASSERT_EQ(second.Save(1), SETTINGS_OK);
  Tree key2 = ValuesOf(HKEY_CURRENT_USER, key2_);
  // The first save writes the complete set and not just the changed volume, so key 2 holds every
  // instance setting from then on.
  EXPECT_EQ(key2.size(), 24u);
  EXPECT_EQ(key2["Volume"].data, (Bytes{0x21, 0x43}));
  EXPECT_EQ(key2["Design path"].data, Text("/usr/share/zelko/designs/zelko.des"));
  EXPECT_EQ(ValuesOf(HKEY_CURRENT_USER, key1_)["Volume"].data, (Bytes{0x34, 0x12}));

  // From now on instance 1 has settings of its own.
  first.values.volume = 0x5555;
  ASSERT_EQ(first.Save(0), SETTINGS_OK);
  SettingsStore again;
  ASSERT_EQ(again.Load(1), SETTINGS_OK);
  // Once key 2 exists, the 0x5555 now in key 1 must not show through.
  EXPECT_EQ(again.values.volume, 0x4321);
}

TEST_F(SettingsStoreTest, QuickDirectoriesAreStoredWhenSetAndTheirHomeOnlyWithThem) {
  SettingsStore store;
  ASSERT_EQ(store.Load(0), SETTINGS_OK);
  Tree common = ValuesOf(HKEY_CURRENT_USER, common_);
  EXPECT_EQ(common.count("QuickModHome"), 0u) << "loading does not write the generated names";
  SetText(store.values.quick[QUICK_MOD].dirs[1], "/home/someone/mods");
  store.values.quick[QUICK_MOD].home = 1;
  // Only a directory is set here and home stays 0. One directory is enough for the home value to
  // be stored, even when it is 0.
  SetText(store.values.quick[QUICK_PLAYLIST].dirs[2], "/home/someone/lists");
  SetText(store.values.archPath[ARCH_ZIP], "/usr/bin/unzip");
  ASSERT_EQ(store.Save(0), SETTINGS_OK);
  common = ValuesOf(HKEY_CURRENT_USER, common_);
  EXPECT_EQ(common["QuickMod1"], (Stored{REG_SZ, Text("/home/someone/mods")}));
  EXPECT_EQ(common["QuickModHome"], (Stored{REG_BINARY, {1}}));
  EXPECT_EQ(common["QuickPlaylistHome"], (Stored{REG_BINARY, {0}}));
  EXPECT_EQ(common["ArchPathZip"], (Stored{REG_SZ, Text("/usr/bin/unzip")}));
  // Covers empty directories in a category that is in use, the home of a category without
  // directories, and an archiver without a path.
  for (const char* absent : {"QuickMod0", "QuickMod2", "QuickMP3Home", "ArchPathAce"}) {
    EXPECT_EQ(common.count(absent), 0u) << absent;
  }

  SettingsStore loaded;
  ASSERT_EQ(loaded.Load(0), SETTINGS_OK);
  EXPECT_STREQ(loaded.values.quick[QUICK_MOD].dirs[1], "/home/someone/mods");
  EXPECT_EQ(loaded.values.quick[QUICK_MOD].home, 1);
  EXPECT_STREQ(loaded.values.archPath[ARCH_ZIP], "/usr/bin/unzip");

  // Three empty directories: the category loses its home value.
  std::memset(loaded.values.quick[QUICK_MOD].dirs, 0, sizeof loaded.values.quick[QUICK_MOD].dirs);
  ASSERT_EQ(loaded.Save(0), SETTINGS_OK);
  common = ValuesOf(HKEY_CURRENT_USER, common_);
  // Saving an emptied directory removes its value instead of storing an empty text. The playlist
  // category still has a directory and so keeps its home.
  EXPECT_EQ(common.count("QuickMod1"), 0u);
  EXPECT_EQ(common.count("QuickModHome"), 0u);
  EXPECT_EQ(common.count("QuickPlaylistHome"), 1u);
}

TEST_F(SettingsStoreTest, WithMultiUserOffTheNextSaveGoesToTheMachineRootAndTheNextLoadFindsIt) {
  SettingsStore store;
  ASSERT_EQ(store.Load(0), SETTINGS_OK);
  EXPECT_EQ(store.Root(), HKEY_CURRENT_USER);
  store.values.enableMultiUser = 0;
  store.values.volume = 0x0101;
  // Root follows the setting in memory at once, before anything is saved.
  EXPECT_EQ(store.Root(), HKEY_LOCAL_MACHINE);
  ASSERT_EQ(store.Save(0), SETTINGS_OK);
  EXPECT_EQ(ValuesOf(HKEY_LOCAL_MACHINE, key1_)["Volume"].data, (Bytes{1, 1}));
  EXPECT_EQ(ValuesOf(HKEY_LOCAL_MACHINE, common_)["EnableMultiUser"].data, (Bytes{0}));
  // The switch neither moves nor clears the user's instance key, which still holds the default
  // from the first load.
  EXPECT_EQ(ValuesOf(HKEY_CURRENT_USER, key1_)["Volume"].data, (Bytes{0xFF, 0xFF}));
  // The user's common key notes the switch, so that the next start finds the settings.
  EXPECT_EQ(ValuesOf(HKEY_CURRENT_USER, common_)["EnableMultiUser"].data, (Bytes{0}));

  SettingsStore next;
  ASSERT_EQ(next.Load(0), SETTINGS_OK);
  EXPECT_EQ(next.Root(), HKEY_LOCAL_MACHINE);
  EXPECT_EQ(next.values.volume, 0x0101);
  next.values.enableMultiUser = 1;
  next.values.volume = 0x0202;
  ASSERT_EQ(next.Save(0), SETTINGS_OK);
  SettingsStore back;
  ASSERT_EQ(back.Load(0), SETTINGS_OK);
  EXPECT_EQ(back.Root(), HKEY_CURRENT_USER);
  // The user's key held 0xFFFF until the switch back, so 0x0202 shows that the save went to the
  // user root again.
  EXPECT_EQ(back.values.volume, 0x0202);
}

// Longer than the setting: missing, so the default is used and written back. Shorter: the low-order
// bytes, the rest keeps its default. Text without its zero still ends in one in memory.
TEST_F(SettingsStoreTest, StoredValuesOfTheWrongSize) {
  // Design path gets more bytes than its field holds, and Pos 12 instead of 8. Volume gets 1 of
  // its 2 bytes and Playlist index 2 of its 4.
  Put(HKEY_CURRENT_USER, key1_, "Design path", REG_SZ, Bytes(300, 'd'));
  Put(HKEY_CURRENT_USER, key1_, "Pos", REG_BINARY, Bytes(12, 7));
  Put(HKEY_CURRENT_USER, key1_, "Volume", REG_BINARY, {0x12});
  Put(HKEY_CURRENT_USER, key1_, "Playlist index", REG_DWORD, {5, 0});
  // Exactly as long as the field, so it is read, but it has no terminating zero. The last byte has
  // to give way to one, which leaves kPathBytes - 1 letters.
  Put(HKEY_CURRENT_USER, key1_, "MusicPath", REG_SZ, Bytes(kPathBytes, 'm'));
  Put(HKEY_CURRENT_USER, common_, "QuickModHome", REG_BINARY, {7});
  Put(HKEY_CURRENT_USER, common_, "QuickMod0", REG_SZ, Bytes(400, 'q'));
  Put(HKEY_CURRENT_USER, common_, "QuickMod1", REG_SZ, {'x'});
  SettingsStore store;
  ASSERT_EQ(store.Load(0), SETTINGS_OK);
  const Settings& values = store.values;
  EXPECT_STREQ(values.designPath, "");
  EXPECT_EQ(values.pos.x, 200);
  EXPECT_EQ(values.pos.y, 300);
  // The stored 12 replaces the low byte of the default 0xFFFF, which gives 0xFF12.
  EXPECT_EQ(values.volume, 0xFF12);
  // The bytes 05 00 over the default FF FF FF FF leave 05 00 FF FF, which is 0xFFFF0005 read low
  // byte first.
  EXPECT_EQ(values.playlistIndex, static_cast<int32_t>(0xFFFF0005));
  EXPECT_EQ(std::string(values.musicPath), std::string(kPathBytes - 1, 'm'));
  EXPECT_EQ(values.quick[QUICK_MOD].home, 0) << "a home beyond the three directories";
  EXPECT_STREQ(values.quick[QUICK_MOD].dirs[0], "") << "too long";
  EXPECT_STREQ(values.quick[QUICK_MOD].dirs[1], "") << "shorter than 2 bytes";
  Tree key1 = ValuesOf(HKEY_CURRENT_USER, key1_);
  EXPECT_EQ(key1["Design path"].data, Bytes{0}) << "the default was written back";
  EXPECT_EQ(key1["Pos"].data, (Bytes{200, 0, 0, 0, 0x2C, 1, 0, 0}));
  EXPECT_EQ(key1["Volume"].data, Bytes{0x12}) << "a value that was read stays as it is";

  // A text field filled to its last byte is stored cut, with its zero.
  std::memset(store.values.musicPath, 'z', kPathBytes);
  ASSERT_EQ(store.Save(0), SETTINGS_OK);
  EXPECT_EQ(ValuesOf(HKEY_CURRENT_USER, key1_)["MusicPath"].data,
            Text(std::string(kPathBytes - 1, 'z')));
}

TEST_F(SettingsStoreTest, OnlySettingsWithTheirSaveFlagAreSaved) {
  SettingsStore unloaded;
  ASSERT_EQ(unloaded.Save(0), SETTINGS_OK);
  EXPECT_TRUE(ValuesOf(HKEY_CURRENT_USER, key1_).empty()) << "no flag is set before a load";

  // Planted before the load so that the stored value is 0 and not the default 1; a save that
  // ignored the cleared flag would then show as 1.
  Put(HKEY_CURRENT_USER, key1_, "OnTop", REG_BINARY, {0});
  SettingsStore store;
  ASSERT_EQ(store.Load(0), SETTINGS_OK);
  EXPECT_EQ(store.values.onTop, 0);
  // A design forces "always on top" and the tray icons off.
  store.values.onTop = 1;
  // Without its flag the setting keeps its new value in memory only, while the volume changed
  // below is still stored by the same Save.
  store.ClearSaveFlag(SET_ON_TOP);
  store.values.showNormalSw = 0;
  store.ClearSaveFlag(SET_SHOW_NORMAL_SW);
  store.values.volume = 0x7777;
  ASSERT_EQ(store.Save(0), SETTINGS_OK);
  Tree key1 = ValuesOf(HKEY_CURRENT_USER, key1_);
  EXPECT_EQ(key1["OnTop"].data, Bytes{0});
  EXPECT_EQ(key1["ShowNormalSw"].data, Bytes{2});
  EXPECT_EQ(key1["Volume"].data, (Bytes{0x77, 0x77}));
  ASSERT_EQ(store.Load(0), SETTINGS_OK);
  EXPECT_TRUE(store.SaveFlag(SET_ON_TOP)) << "a load sets every flag again";
}

TEST_F(SettingsStoreTest, EverySettingComesBackAsItWasSaved) {
  SettingsStore store;
  ASSERT_EQ(store.Load(0), SETTINGS_OK);
  // Each bound field gets bytes of its own, texts a text.
  for (const SettingBinding& binding : settingBindings) {
    uint8_t* field = SettingField(store.values, binding);
    if (binding.type == REG_SZ) {
      // SetText needs the array and not a pointer, hence the cast. It holds only while every
      // REG_SZ binding names a field of kPathBytes bytes.
      SetText(*reinterpret_cast<char(*)[kPathBytes]>(field), binding.valueName);
    } else {
      // Counting from the field's offset gives neighbouring fields different bytes, so two
      // settings stored under each other's name would show. A field at offset 8 gets 8, 9 and so
      // on, wrapping at 256.
      for (uint32_t i = 0; i < binding.bytes; ++i)
        field[i] = static_cast<uint8_t>(binding.offset + i);
    }
  }
  // The loop may have put any byte here. With 1 the save goes to the user root, where the count at
  // the end looks.
  store.values.enableMultiUser = 1;
  for (int c = 0; c < kQuickCategoryCount; ++c) {
    for (int j = 0; j < kQuickDirsPerCategory; ++j) {
      SetText(store.values.quick[c].dirs[j], "/dir/" + std::to_string(c) + std::to_string(j));
    }
    // Stays within 0 to 2, because a load turns a home beyond the three directories into 0.
    store.values.quick[c].home = static_cast<uint8_t>(c % 3);
  }
  for (int a = 0; a < kArchiverCount; ++a) SetText(store.values.archPath[a], archiverNames[a]);
  ASSERT_EQ(store.Save(3), SETTINGS_OK);

  SettingsStore loaded;
  ASSERT_EQ(loaded.Load(3), SETTINGS_OK);
  for (const SettingBinding& binding : settingBindings) {
    // Compares whole fields, so in a text the bytes after the terminating zero must match too.
    EXPECT_EQ(0, std::memcmp(SettingField(loaded.values, binding),
                             SettingField(store.values, binding), binding.bytes))
        << binding.valueName;
  }
  for (int c = 0; c < kQuickCategoryCount; ++c) {
    for (int j = 0; j < kQuickDirsPerCategory; ++j) {
      EXPECT_STREQ(loaded.values.quick[c].dirs[j], store.values.quick[c].dirs[j]);
    }
    EXPECT_EQ(loaded.values.quick[c].home, c % 3);
  }
  for (int a = 0; a < kArchiverCount; ++a)
    EXPECT_STREQ(loaded.values.archPath[a], archiverNames[a]);
  // Instance 3 has saved to key 4.
  EXPECT_EQ(ValuesOf(HKEY_CURRENT_USER, common_ + "\\4").size(), 24u);
}

TEST_F(SettingsStoreTest, TheVersionCheckStepsWipeBothRootsAndMarkTheVersion) {
  // Starts as a failure so that the check below proves the call sets it: a version that was never
  // marked is an ordinary false and not an error.
  SettingsError error = SETTINGS_WRITE_FAILED;
  EXPECT_FALSE(IsInstalledVersion(kVersionWord, &error));
  EXPECT_EQ(error, SETTINGS_OK);
  SettingsStore store;
  ASSERT_EQ(store.Load(0), SETTINGS_OK);
  // Gives the machine root an instance key too, so that the wipe can be seen under both roots.
  Put(HKEY_LOCAL_MACHINE, key1_, "Volume", REG_BINARY, {1, 2});

  ASSERT_EQ(MarkInstalledVersion(kVersionWord), SETTINGS_OK);
  // The version is the only value left in the machine's common key, and marking it does not bring
  // the user's common key back.
  EXPECT_EQ(ValuesOf(HKEY_LOCAL_MACHINE, common_), (Tree{{"Version", {REG_BINARY, {0x00, 0x59}}}}));
  HKEY key = nullptr;
  EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, common_, &key), kNotFound);
  EXPECT_EQ(OpenKey(HKEY_LOCAL_MACHINE, key1_, &key), kNotFound);
  EXPECT_TRUE(IsInstalledVersion(kVersionWord, &error));
  // The version has to match exactly; a word one higher does not count as installed.
  EXPECT_FALSE(IsInstalledVersion(kVersionWord + 1, &error));

  // After the wipe a load writes all defaults again: the common key then holds 7 values + Version
  // under the machine root when multi-user is off.
  SettingsStore machine;
  // Set before the load, because the wipe left no note under the user root that would lead it to
  // the machine root.
  machine.values.enableMultiUser = 0;
  ASSERT_EQ(machine.Load(0), SETTINGS_OK);
  EXPECT_EQ(ValuesOf(HKEY_LOCAL_MACHINE, common_).size(), 8u);
}

TEST_F(SettingsStoreTest, AStoreThatCannotBeCreatedGivesTheFatalMessages) {
  std::ofstream(folder_ + "/file").put('x');
  UseFolder(folder_ + "/file/zelko");
  SettingsStore store;
  EXPECT_EQ(store.Load(0), SETTINGS_KEY_FAILED);
  EXPECT_EQ(store.Save(0), SETTINGS_KEY_FAILED);
  SettingsError error = SETTINGS_OK;
  // The false result is the same as for a version that is not installed; only the error tells a
  // failed store apart.
  EXPECT_FALSE(IsInstalledVersion(kVersionWord, &error));
  EXPECT_EQ(error, SETTINGS_KEY_FAILED);
  EXPECT_EQ(MarkInstalledVersion(kVersionWord), SETTINGS_KEY_FAILED);
  // The texts are compared letter by letter, so a change of wording has to be made here as well.
  EXPECT_STREQ(SettingsErrorMessage(SETTINGS_KEY_FAILED), "Can't operating with system register.");
  EXPECT_STREQ(SettingsErrorMessage(SETTINGS_WRITE_FAILED),
               "Error while writing to system register");
}

}  // namespace
