/*
 * Turns a stored one-byte zoom setting into a pixel factor, offers it in the popup menu and keeps
 * it in the registry. The same byte runs through it all: LoadZoom reads it, AddZoomMenu ticks its
 * item, ZoomMenuChoice recovers it from the chosen id and SaveZoom writes it. Item ids are
 * kZoomMenuFirstId plus the setting, so both menu functions depend on that sum.
 */
#include "window_zoom.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "settings_store.h"

int EffectiveZoom(uint8_t setting, double devicePixelRatio) {
  if (setting != kZoomAuto) return std::min<int>(setting, kZoomLargest);
  // The negated test also catches NaN, which must not reach lround. Past it, 1.5 rounds to 2 and
  // 5.0 is clamped to 3.
  if (!(devicePixelRatio >= 1)) return 1;
  return std::clamp(static_cast<int>(std::lround(devicePixelRatio)), 1, int{kZoomLargest});
}

void AddZoomMenu(MenuModel& menu, uint8_t setting) {
  auto options = std::find_if(menu.entries.begin(), menu.entries.end(), [](const MenuEntry& e) {
    return e.kind == MenuEntry::Kind::kSubmenu && e.text == "Options";
  });
  if (options == menu.entries.end()) return;
  MenuEntry zoom;
  zoom.kind = MenuEntry::Kind::kSubmenu;
  zoom.text = "&Zoom";
  static const char* const kTexts[] = {"&Auto", "&1\xC3\x97", "&2\xC3\x97", "&3\xC3\x97"};
  for (int i = 0; i <= kZoomLargest; ++i) {
    MenuEntry item;
    item.id = kZoomMenuFirstId + i;
    item.text = kTexts[i];
    item.checked = setting == i;
    zoom.entries.push_back(item);
  }
  MenuEntry separator;
  separator.kind = MenuEntry::Kind::kSeparator;
  options->entries.push_back(separator);
  options->entries.push_back(zoom);
}

bool ZoomMenuChoice(int id, uint8_t* setting) {
  if (id < kZoomMenuFirstId || id > kZoomMenuFirstId + kZoomLargest) return false;
  *setting = static_cast<uint8_t>(id - kZoomMenuFirstId);
  return true;
}

uint8_t LoadZoom(registry::HKEY root, int instance) {
  registry::HKEY key = nullptr;
  if (registry::OpenKey(root, InstanceKeyName(instance), &key) != registry::kOk) return kZoomAuto;
  uint8_t value = kZoomAuto;
  uint32_t type = 0, size = 1;
  // The size goes in as the one byte that value can hold; a wrong type or size, like a byte above
  // 3, yields auto.
  const bool read =
      registry::QueryValue(key, kZoomValueName, &type, &value, &size) == registry::kOk &&
      type == registry::REG_BINARY && size == 1;
  registry::CloseKey(key);
  return read && value <= kZoomLargest ? value : kZoomAuto;
}

bool SaveZoom(registry::HKEY root, int instance, uint8_t setting) {
  registry::HKEY key = nullptr;
  if (registry::CreateKey(root, InstanceKeyName(instance), &key) != registry::kOk) return false;
  const bool written =
      registry::SetValue(key, kZoomValueName, registry::REG_BINARY, &setting, 1) == registry::kOk;
  registry::CloseKey(key);
  return written;
}
