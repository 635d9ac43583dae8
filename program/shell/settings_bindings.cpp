// The binding table: which registry value holds which setting, in the stored order.
#include <cstddef>

#include "shell/settings_store.h"

using registry::REG_BINARY;
using registry::REG_DWORD;
using registry::REG_SZ;

namespace {

constexpr SettingKey kInstance = SettingKey::kInstance;
constexpr SettingKey kCommon = SettingKey::kCommon;

}  // namespace

// Takes offset and size from the same field, so an entry follows when the field's type changes:
// pos, two int32_t, gives 8 bytes. That size is also the limit Load passes when it reads the
// value.
#define BIND(key, name, field, type)                                    \
  SettingBinding {                                                      \
    key, name, offsetof(Settings, field), sizeof(Settings::field), type \
  }

// Entry i must stand at the place of its SettingId, because Load and Save use i for the save flag
// as well: ClearSaveFlag(SET_POS) holds back entry 2, "Pos". A new setting needs its enumerator
// and its row at the same position. After a change of a value name, Load treats the value stored
// under the old name as missing and writes the default.
const std::array<SettingBinding, kSettingCount> settingBindings = {{
    BIND(kInstance, "Design path", designPath, REG_SZ),
    BIND(kInstance, "Used scheme", usedScheme, REG_BINARY),
    BIND(kInstance, "Pos", pos, REG_BINARY),
    BIND(kInstance, "PLEpos", plePos, REG_BINARY),
    BIND(kInstance, "Repeat mod", repeatMod, REG_BINARY),
    BIND(kInstance, "Repeat Playlist", repeatPlaylist, REG_BINARY),
    BIND(kInstance, "Playlist index", playlistIndex, REG_DWORD),
    BIND(kInstance, "Playing", playing, REG_BINARY),
    BIND(kInstance, "Playing pause", playingPause, REG_BINARY),
    BIND(kInstance, "Balance", balance, REG_BINARY),
    BIND(kInstance, "Volume", volume, REG_BINARY),
    BIND(kInstance, "ReverbData", reverbData, REG_BINARY),
    BIND(kInstance, "OnTop", onTop, REG_BINARY),
    BIND(kInstance, "TimeType", timeType, REG_BINARY),
    BIND(kInstance, "Device_Sample", deviceSample, REG_BINARY),
    BIND(kInstance, "Device_FM", deviceFM, REG_BINARY),
    BIND(kInstance, "Extension", extension, REG_BINARY),
    BIND(kInstance, "ShowNormalSw", showNormalSw, REG_BINARY),
    BIND(kInstance, "ShowMinimizeSw", showMinimizeSw, REG_BINARY),
    BIND(kInstance, "PriorityClass", priorityClass, REG_BINARY),
    BIND(kInstance, "VisualPriority", visualPriority, REG_BINARY),
    BIND(kCommon, "MultiIns", multiIns, REG_BINARY),
    BIND(kCommon, "RestoreInv", restoreInv, REG_BINARY),
    BIND(kCommon, "RestoreInvAll", restoreInvAll, REG_BINARY),
    BIND(kCommon, "ArchIgnore", archIgnore, REG_BINARY),
    BIND(kCommon, "ArchViewAsDir", archViewAsDir, REG_BINARY),
    BIND(kCommon, "ArchIgnoreTree", archIgnoreTree, REG_BINARY),
    BIND(kInstance, "IgnoreDevInUse", ignoreDevInUse, REG_BINARY),
    BIND(kInstance, "ShowOpenMod", showOpenMod, REG_BINARY),
    BIND(kCommon, "EnableMultiUser", enableMultiUser, REG_BINARY),
    BIND(kInstance, "MusicPath", musicPath, REG_SZ),
}};

#undef BIND

// Adds the entry's byte offset to the start of the struct. The pointer goes into settings itself,
// so what Load reads through it changes the setting directly; binding.bytes bounds what may be
// written there.
uint8_t* SettingField(Settings& settings, const SettingBinding& binding) {
  return reinterpret_cast<uint8_t*>(&settings) + binding.offset;
}

const uint8_t* SettingField(const Settings& settings, const SettingBinding& binding) {
  return reinterpret_cast<const uint8_t*>(&settings) + binding.offset;
}
