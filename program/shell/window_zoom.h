// The window's zoom for high-resolution screens: each design pixel shown as zoom x zoom device
// pixels. The setting is the instance value "Zoom" (REG_BINARY, 1 byte): 0 auto (the screen's
// device-pixel ratio, rounded), or 1, 2, 3. It is chosen in the popup menu's Options and on the
// General Setup sheet's Visual page.
#pragma once

#include <cstdint>

#include "registry/registry.h"
#include "shell_platform.h"

inline constexpr char kZoomValueName[] = "Zoom";
inline constexpr uint8_t kZoomAuto = 0;
inline constexpr uint8_t kZoomLargest = 3;
inline constexpr int kZoomMenuFirstId = 3000;  // 3000 auto, 3001..3003 the fixed zooms

// The zoom in effect: the setting, or for auto the device-pixel ratio rounded (at least 1).
int EffectiveZoom(uint8_t setting, double devicePixelRatio);

// Appends the "Zoom" submenu, its current choice checked, to the menu's "Options" submenu.
void AddZoomMenu(MenuModel& menu, uint8_t setting);
// Whether id is a zoom item of that submenu; sets the setting it chooses.
bool ZoomMenuChoice(int id, uint8_t* setting);

// The stored setting of the instance key under root; auto when missing or out of range.
uint8_t LoadZoom(registry::HKEY root, int instance);
bool SaveZoom(registry::HKEY root, int instance, uint8_t setting);
