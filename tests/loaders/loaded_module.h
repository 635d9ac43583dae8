// A module loaded from bytes the way the player loads it: presets, detection through the loader
// table, the loader's Load, then the sample upload to a recording device. Released on destruction.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "loaders/loader_table.h"
#include "model/track.h"
#include "support/recording_device.h"

struct LoadedModule {
  explicit LoadedModule(std::vector<uint8_t> file) : bytes(std::move(file)) {
    ModulePresets(module);
    table = MakeLoaderTable(&module);
    ImageFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
    result = DetectAndLoad(table, &chosen);
    if (result == 0) result = ReadSamples(*chosen, module, device);
  }
  ~LoadedModule() {
    ModuleRelease(module, &device);
    ImageRelease();
  }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  std::string FormatName() const {
    char name[64] = {};
    if (chosen != nullptr) chosen->GetFormatName(name);
    return name;
  }
  std::string LoaderVersion() const {
    char name[64] = {};
    if (chosen != nullptr) chosen->GetLoaderVersion(name);
    return name;
  }
  // The command bytes of one row of a pattern channel (empty for an empty row).
  std::vector<uint8_t> Row(int pattern, int channel, int row) const {
    uint16_t t = module.patternTracks[pattern * module.numChannels + channel];
    if (t >= module.numTracks) return {};
    return TrackRow(module.tracks[t], row);
  }
  static std::vector<uint8_t> TrackRow(const uint8_t* track, int row) {
    const uint8_t* record = TrackFindRow(track, static_cast<uint32_t>(row));
    if (record == nullptr) return {};
    return std::vector<uint8_t>(record + 1, record + (record[0] & 31));
  }
  // Uploaded bytes of sample s (empty when it never reached the device).
  std::vector<uint8_t> SampleBytes(int s) const {
    int16_t h = module.samples[s].handle;
    return h > 0 ? device.samples[h].bytes : std::vector<uint8_t>{};
  }

  std::vector<uint8_t> bytes;  // the image lies over these
  MODDATA module;
  LoaderTable table;
  ModLoader* chosen = nullptr;
  RecordingDevice device;
  int result = -1;
};

inline std::string Text(const char* s) {
  return s != nullptr ? std::string(s) : std::string("(null)");
}
