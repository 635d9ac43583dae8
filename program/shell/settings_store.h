// The player's settings and their store in the registry.
//
// One common key holds the settings shared by all instances, and one key per instance number holds
// that instance's own ("Software\Korvid\ZelkoPlayer\1" for instance 0). The store binds 31 value
// names to the fields of Settings (settingBindings), plus three generated families in the common
// key: the quick directories ("QuickMod0".."QuickPlaylist2"), their home indexes ("QuickModHome")
// and the archiver paths ("ArchPathAce"..). The root is HKEY_CURRENT_USER while enableMultiUser
// is on, else HKEY_LOCAL_MACHINE.
//
// Load reads every value (a missing or unreadable one keeps its default, which is written back) and
// Save writes them; each is one registry transaction, so a process killed in the middle of one
// leaves the store as it was before it. Both also write the program's uninstall entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "qx.h"
#include "registry/registry.h"

inline constexpr size_t kPathBytes = 260;  // every path setting, with its terminating zero

inline constexpr char kCommonKeyName[] = "Software\\Korvid\\ZelkoPlayer";
inline constexpr char kUninstallKeyName[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\ZelkoPlayer";
inline constexpr char kVersionValueName[] = "Version";
inline constexpr uint16_t kVersionWord = 0x0059;  // version 0.59
inline constexpr char kWindowTitle[] = "Zelko Player Version 0.59 build 1890/2172 beta";
inline constexpr int kInstanceCount = 10;  // instance numbers 0..9

struct WindowPos {
  int32_t x, y;
};

// Quick directory categories, in their stored order.
enum QuickCategory : uint8_t {
  QUICK_MOD,
  QUICK_MP3,
  QUICK_WAV,
  QUICK_SID,
  QUICK_FM,
  QUICK_MID,
  QUICK_PLAYLIST,
  kQuickCategoryCount
};
inline constexpr std::array<const char*, kQuickCategoryCount> quickCategoryNames = {
    "Mod", "MP3", "Wav", "Sid", "FM", "Mid", "Playlist"};
inline constexpr int kQuickDirsPerCategory = 3;

struct QuickDirs {
  char dirs[kQuickDirsPerCategory][kPathBytes] = {};  // empty: unused
  uint8_t home = 0;                                   // which of the three is the home directory
};

enum Archiver : uint8_t { ARCH_ACE, ARCH_ARJ, ARCH_RAR, ARCH_ZIP, kArchiverCount };
inline constexpr std::array<const char*, kArchiverCount> archiverNames = {"Ace", "Arj", "Rar",
                                                                          "Zip"};

// Every stored setting; the initial contents are the defaults.
struct Settings {
  char designPath[kPathBytes] = {};  // "Design path": the design file in use
  uint8_t usedScheme = 0;            // "Used scheme": scheme index of the design
  WindowPos pos{200, 300};           // "Pos": main window position
  WindowPos plePos{-1, -1};          // "PLEpos": playlist editor position
  uint8_t repeatMod = 0;             // "Repeat mod"
  uint8_t repeatPlaylist = 0;        // "Repeat Playlist"
  int32_t playlistIndex = -1;        // "Playlist index": playlist entry being played
  uint8_t playing = 0;               // "Playing": playing at exit, resume at the next start
  uint8_t playingPause = 0;          // "Playing pause": paused flag
  uint16_t balance = 0x8000;         // "Balance": 0..0xFFFF
  uint16_t volume = 0xFFFF;          // "Volume": 0..0xFFFF
  REVERBVALUES reverbData{};         // "ReverbData": the echo
  uint8_t onTop = 1;                 // "OnTop": always on top
  uint8_t timeType = 0;              // "TimeType": 0 elapsed, 1 remaining
  uint8_t deviceSample = 0;          // "Device_Sample": stored only
  uint8_t deviceFM = 0;              // "Device_FM": stored only
  uint8_t extension = 0;             // "Extension": filter index of the Open module dialog
  uint8_t showNormalSw = 2;    // "ShowNormalSw": 0x1 taskbar, 0x2 main tray icon, 0x4 control icons
  uint8_t showMinimizeSw = 4;  // "ShowMinimizeSw": the same bits when minimized
  uint8_t priorityClass = 2;   // "PriorityClass": 0 idle, 1 normal, 2 high, 3 realtime
  uint8_t visualPriority = 3;  // "VisualPriority": monitor thread priority index 0..6
  uint8_t multiIns = 0;        // "MultiIns" (common): allow several instances
  uint8_t restoreInv = 1;      // "RestoreInv" (common): stored only
  uint8_t restoreInvAll = 0;   // "RestoreInvAll" (common): wake every running instance
  uint8_t archIgnore = 1;      // "ArchIgnore" (common): stored only
  uint8_t archViewAsDir = 1;   // "ArchViewAsDir" (common): stored only
  uint8_t archIgnoreTree = 0;  // "ArchIgnoreTree" (common): stored only
  uint8_t ignoreDevInUse = 0;  // "IgnoreDevInUse": no message when the device is in use
  uint8_t showOpenMod = 1;     // "ShowOpenMod": the Open dialog when the file is not found
  uint8_t enableMultiUser = 1;      // "EnableMultiUser" (common): per-user root
  char musicPath[kPathBytes] = {};  // "MusicPath": current module or playlist file

  // Generated names, all in the common key.
  std::array<QuickDirs, kQuickCategoryCount> quick{};  // "Quick%s%d", "Quick%sHome"
  char archPath[kArchiverCount][kPathBytes] = {};      // "ArchPath%s"
};

// The binding table, in its stored order; SettingId is an entry's index.
enum SettingId : uint8_t {
  SET_DESIGN_PATH,
  SET_USED_SCHEME,
  SET_POS,
  SET_PLE_POS,
  SET_REPEAT_MOD,
  SET_REPEAT_PLAYLIST,
  SET_PLAYLIST_INDEX,
  SET_PLAYING,
  SET_PLAYING_PAUSE,
  SET_BALANCE,
  SET_VOLUME,
  SET_REVERB_DATA,
  SET_ON_TOP,
  SET_TIME_TYPE,
  SET_DEVICE_SAMPLE,
  SET_DEVICE_FM,
  SET_EXTENSION,
  SET_SHOW_NORMAL_SW,
  SET_SHOW_MINIMIZE_SW,
  SET_PRIORITY_CLASS,
  SET_VISUAL_PRIORITY,
  SET_MULTI_INS,
  SET_RESTORE_INV,
  SET_RESTORE_INV_ALL,
  SET_ARCH_IGNORE,
  SET_ARCH_VIEW_AS_DIR,
  SET_ARCH_IGNORE_TREE,
  SET_IGNORE_DEV_IN_USE,
  SET_SHOW_OPEN_MOD,
  SET_ENABLE_MULTI_USER,
  SET_MUSIC_PATH,
  kSettingCount
};

enum class SettingKey : uint8_t { kInstance, kCommon };

struct SettingBinding {
  SettingKey key;
  const char* valueName;
  size_t offset;   // of the field in Settings
  uint32_t bytes;  // stored size (REG_SZ: at most this, with the terminating zero)
  uint32_t type;   // registry::REG_SZ, REG_BINARY or REG_DWORD
};
extern const std::array<SettingBinding, kSettingCount> settingBindings;

// The field an entry binds, as bytes.
uint8_t* SettingField(Settings& settings, const SettingBinding& binding);
const uint8_t* SettingField(const Settings& settings, const SettingBinding& binding);

// Failures of Load and Save end the program with the message (caption "ZelkoPlayerTermination",
// exit code 1).
enum SettingsError : uint8_t {
  SETTINGS_OK,
  SETTINGS_KEY_FAILED,    // "Can't operating with system register."
  SETTINGS_WRITE_FAILED,  // "Error while writing to system register"
};
const char* SettingsErrorMessage(SettingsError error);

// Key names for an instance number (0..9): the instance key is the common key + "\<number + 1>".
std::string InstanceKeyName(int instance);
std::string FallbackKeyName();  // the common key + "\1": a new instance starts from its values

class SettingsStore {
 public:
  Settings values;

  // Uninstall entry written after every Load and Save: "DisplayName" is the window title,
  // "UninstallString" the program path (the running program's file when empty) + " /UNINSTALL".
  std::string displayName = kWindowTitle;
  std::string programPath;

  // Called after each value a Save writes or deletes (progress for tests and diagnostics).
  std::function<void(std::string_view valueName)> afterWrite;

  // The root that Load and Save use now: it follows values.enableMultiUser.
  registry::HKEY Root() const;

  // Reads every setting for the instance number and writes the missing ones back; sets every
  // binding's save flag. A new instance number (no "Design path" in its key) reads key 1. When the
  // last save went to HKEY_LOCAL_MACHINE (multi-user off, which that save also notes as
  // "EnableMultiUser" = 0 in the user's common key), the load reads from there.
  SettingsError Load(int instance);
  // Writes the bindings whose save flag is set, the quick directories and the archiver paths into
  // the instance number's key and the common key.
  SettingsError Save(int instance);

  // A design that forces a setting clears its flag, so that the forced value is not stored over the
  // user's own; Load sets all flags again.
  void ClearSaveFlag(SettingId id) { saveFlags_[id] = false; }
  void SetSaveFlag(SettingId id) { saveFlags_[id] = true; }
  bool SaveFlag(SettingId id) const { return saveFlags_[id]; }

 private:
  bool MultiUserSwitchedOff() const;
  bool MarkMultiUserOff() const;
  std::string ProgramFile() const;
  void WriteUninstallEntry() const;

  std::array<bool, kSettingCount> saveFlags_{};  // clear until the first Load
};

// Text settings: copies text into a path field, cut to fit with its terminating zero.
void SetText(char (&field)[kPathBytes], std::string_view text);

// The installation check's registry steps (the check itself belongs to start-up).
// True when "Version" in the common key under HKEY_LOCAL_MACHINE holds versionWord (stored as its
// two bytes high first). *error is set when the common key cannot be created or opened.
bool IsInstalledVersion(uint16_t versionWord, SettingsError* error);
// First start of this version: deletes the common key under HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER, flushes both, creates it again under HKEY_LOCAL_MACHINE with "Version".
SettingsError MarkInstalledVersion(uint16_t versionWord);
