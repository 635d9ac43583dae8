// What the setup pages edit and apply, and what they ask of the desktop: the shell fills it for
// the player, a test with its own fields and fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "setup/setup_page.h"
#include "shell/settings_store.h"

// A device of the music library that can play modules.
struct SetupDevice {
  uint32_t index;
  std::string name;
};

struct SetupContext {
  Settings* settings = nullptr;
  uint64_t* deviceOptions = nullptr;  // the option word of the device in use
  uint32_t deviceIndex = 1;
  std::string programPath;  // the program the file associations name

  // While a sheet is open (the buttons that open the other sheet are disabled then).
  uint8_t generalSetupOpen = 0;
  uint8_t devicesSetupOpen = 0;
  // SndProperties' "open the wave/raw writer setup before recording": kept while the program runs.
  uint8_t writerSetupFirst = 0;

  // The shell's operations (unset ones do nothing).
  std::function<void()> applyPriorities;
  std::function<void()> applyDisplayMode;
  std::function<void()> applyVolume;  // after settings->volume changed
  // The window's zoom (window_zoom.h: 0 auto, 1..3) and its change, as the popup menu makes it.
  uint8_t zoom = 0;
  std::function<void(uint8_t zoom)> applyZoom;
  std::function<std::vector<SetupDevice>()> listDevices;

  // The sheets and the desktop's dialogs.
  std::function<void()> openGeneralSetup;
  std::function<void()> openDevicesSetup;
  std::function<std::optional<std::string>(const std::string& title)> browseFolder;
  // title, the folder to start in, the file-type filters ("Exe applications (*.exe)" ...).
  std::function<std::optional<std::string>(const std::string& title, const std::string& folder,
                                           const std::vector<std::string>& filters)>
      browseFile;
  std::function<void(const std::string& address)> openAddress;
};
