// What qxplay's commands share: the engine, loading a module into a player, message texts, times.
#pragma once

#include <cstdint>
#include <string>

#include "echo_option.h"
#include "qx.h"

struct OutputFormat {
  uint32_t rate = 44100;
  bool mono = false;
  bool eightBit = false;
  bool interpolation = true;
  bool quality = true;  // 16-bit sample store
  uint64_t OptionWord() const;
};

// One module in a player of its own.
struct Module {
  cBasePlayer* player = nullptr;
  MODINFO info{};
  uint32_t totalMs = 0;
};

// The echo record the device is configured with; the taps after the last given one stay 0.
REVERBVALUES EchoRecord(const EchoOption& echo);

// Creates a player bound to the wave-output device (with the echo record, or none) and loads the
// file. Returns 0, or the engine's error code with no player left behind.
int OpenModule(cQXEngine& engine, const std::string& path, uint64_t options,
               const REVERBVALUES* echo, Module& out);
// Stops nothing: unloads and deletes the player.
void CloseModule(Module& module);

// The player program's text for an engine error code, without trailing line feeds.
std::string MessageText(int code);
// "m:ss.mmm"
std::string FormatTime(uint32_t ms);
// Prints "qxplay: FILE: MESSAGE" on standard error.
void ReportLoadFailure(const std::string& path, int code);
