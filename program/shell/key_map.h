// The keys, popup-menu items and tray-icon clicks that issue commands.
#pragma once

#include <cstdint>
#include <optional>

#include "shell_platform.h"

inline constexpr uint32_t kAltKey = 0x20000000;
inline constexpr uint32_t kCtrlKey = 0x10000000;

// The key code of a typed character: the character, with kAltKey for Alt, or with kCtrlKey for
// Ctrl, where control characters below 32 become their letter (Ctrl+Z gives kCtrlKey | 'z').
uint32_t KeyCode(int character, unsigned modifiers);
// The command of a key code (letters are case-sensitive), or nothing.
std::optional<int> CommandForKey(uint32_t code);

// Item ids of the popup menu.
enum ZelkoMenuId : int {
  MENU_ABOUT = 200,
  MENU_LOAD_MODULE = 201,
  MENU_LOAD_PLAYLIST = 202,
  MENU_SAVE_AS = 203,
  MENU_SETUP = 204,
  MENU_REPEAT_MOD = 205,
  MENU_REPEAT_PLAYLIST = 206,
  MENU_TIME_ELAPSED = 207,
  MENU_TIME_REMAINING = 208,
  MENU_ON_TOP = 210,
  MENU_STOP = 211,
  MENU_PLAY = 212,
  MENU_PAUSE = 213,
  MENU_PREVIOUS = 214,
  MENU_NEXT = 215,
  MENU_PLAYLIST_EDITOR = 216,
  MENU_EXIT = 217,
  MENU_DEVICES = 218,
  MENU_SHUFFLE = 219,
};
// The command of a popup-menu item id 200..218, or nothing (design ids are not commands).
std::optional<int> CommandForMenu(int id);

// Tray icon ids.
enum TrayIconId : int {
  TRAY_MAIN = 100,
  TRAY_NEXT = 101,
  TRAY_PLAY = 102,
  TRAY_PREVIOUS = 103,
  TRAY_STOP = 104,
};
std::optional<int> CommandForTray(int icon, TrayMouse mouse);
