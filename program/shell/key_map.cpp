/*
 * Translates keys, menu items and tray clicks into PC_ commands through fixed tables. A typed
 * character first goes through KeyCode, which folds the modifiers into one number, and
 * CommandForKey then looks that number up. Input without an entry yields no command, and the
 * caller decides what to do with it.
 */
#include "key_map.h"

#include <array>

#include "design/design_records.h"
#include "shell.h"

namespace {

struct CodeCommand {
  uint32_t code;
  int command;
};

// Letters are stored in lower case and compared exactly, so 'Z' finds nothing.
constexpr std::array<CodeCommand, 17> kKeys = {{
    {'z', PC_STOP},
    {'x', PC_PLAY},
    {'c', PC_PAUSE},
    {'b', PC_NEXT},
    {'v', PC_PREV},
    {'l', PC_OPEN},
    {'p', PC_OPENPL},
    {kCtrlKey | 'z', PC_ZEROMAXCH},
    {kAltKey | 't', PC_ONTOP},
    {kAltKey | 'x', PC_EXIT},
    {kAltKey | 's', PC_SETUP},
    {kAltKey | 'd', kDevicesSetupCommand},
    {kAltKey | 'h', PC_SHUFFLE},
    {kAltKey | 'e', PC_EPLAYLIST},
    {kAltKey | 'a', PC_SAVEAS},
    {kAltKey | 'm', PC_REPEATM},
    {kAltKey | 'p', PC_REPEATP},
}};

constexpr std::array<CodeCommand, 19> kMenuItems = {{
    {MENU_ABOUT, PC_ABOUT},
    {MENU_LOAD_MODULE, PC_OPEN},
    {MENU_LOAD_PLAYLIST, PC_OPENPL},
    {MENU_SAVE_AS, PC_SAVEAS},
    {MENU_SETUP, PC_SETUP},
    {MENU_DEVICES, kDevicesSetupCommand},
    {MENU_REPEAT_MOD, PC_REPEATM},
    {MENU_REPEAT_PLAYLIST, PC_REPEATP},
    {MENU_SHUFFLE, PC_SHUFFLE},
    {MENU_TIME_ELAPSED, PC_DISPTIMEE},
    {MENU_TIME_REMAINING, PC_DISPTIMER},
    {MENU_ON_TOP, PC_ONTOP},
    {MENU_STOP, PC_STOP},
    {MENU_PLAY, PC_PLAY},
    {MENU_PAUSE, PC_PAUSE},
    {MENU_PREVIOUS, PC_PREV},
    {MENU_NEXT, PC_NEXT},
    {MENU_PLAYLIST_EDITOR, PC_EPLAYLIST},
    {MENU_EXIT, PC_EXIT},
}};

struct TrayCommand {
  int icon;
  TrayMouse mouse;
  int command;
};

constexpr std::array<TrayCommand, 8> kTray = {{
    {TRAY_MAIN, TrayMouse::kLeftDoubleClick, PC_RESTORE},
    {TRAY_MAIN, TrayMouse::kRightDown, PC_MENU},
    {TRAY_NEXT, TrayMouse::kLeftDown, PC_NEXT},
    {TRAY_PLAY, TrayMouse::kLeftDown, PC_PLAY},
    {TRAY_PLAY, TrayMouse::kRightDown, PC_OPEN},
    {TRAY_PREVIOUS, TrayMouse::kLeftDown, PC_PREV},
    {TRAY_STOP, TrayMouse::kLeftDown, PC_STOP},
    {TRAY_STOP, TrayMouse::kRightUp, PC_RESTORE},
}};

// Returns the first match, so a code listed twice would use its earlier entry.
template <size_t N>
std::optional<int> Find(const std::array<CodeCommand, N>& table, uint32_t code) {
  for (const CodeCommand& entry : table)
    if (entry.code == code) return entry.command;
  return std::nullopt;
}

}  // namespace

uint32_t KeyCode(int character, unsigned modifiers) {
  // The mask keeps the character clear of the two modifier bits above it.
  uint32_t c = static_cast<uint32_t>(character) & 0xFFFF;
  // Alt is tested first, so with both modifiers held Ctrl is ignored.
  if (modifiers & kKeyAlt) return kAltKey | c;
  if (modifiers & kKeyCtrl) {
    // Ctrl+Z may arrive as character 26, and 26 + 96 is 122, the letter 'z'; if it arrives as 'z'
    // it is kept.
    if (c < 32) c += 96;
    return kCtrlKey | c;
  }
  if (c < 32) return kCtrlKey | (c + 96);  // a control character typed without the bit
  return c;
}

std::optional<int> CommandForKey(uint32_t code) {
  return Find(kKeys, code);
}

std::optional<int> CommandForMenu(int id) {
  // Negative ids become large unsigned values and match no entry.
  return Find(kMenuItems, static_cast<uint32_t>(id));
}

std::optional<int> CommandForTray(int icon, TrayMouse mouse) {
  for (const TrayCommand& entry : kTray)
    if (entry.icon == icon && entry.mouse == mouse) return entry.command;
  return std::nullopt;
}
