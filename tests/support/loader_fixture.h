// The fixture of the loader tests: loads a file held in memory through the whole loader table and
// the sample phase, as the player does, and reads back what the module and the device received.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "loaders/loader_table.h"
#include "model/track.h"
#include "support/recording_device.h"

class LoaderFixture : public ::testing::Test {
 protected:
  using Bytes = std::vector<uint8_t>;

  void SetUp() override { ModulePresets(module); }
  void TearDown() override { Reset(); }

  // Frees the module and the image and starts over with a fresh device.
  void Reset() {
    ModuleRelease(module, &device);
    ImageRelease();
    ModulePresets(module);
    device = RecordingDevice();
  }

  // Loads bytes in place of whatever was loaded before; 0 or the first failure's code. `loader` is
  // the loader that took the file. The device keeps its settings and its log of calls, but the
  // uploads start over, so the module's sample handles count from 1 as on a fresh device.
  int Load(const Bytes& bytes) {
    ModuleRelease(module, &device);
    ImageRelease();
    ModulePresets(module);
    device.samples.resize(1);
    image = bytes;
    ImageFromMemory(image.data(), static_cast<uint32_t>(image.size()));
    table = MakeLoaderTable(&module);
    loader = nullptr;
    int result = DetectAndLoad(table, &loader);
    return result != 0 ? result : ReadSamples(*loader, module, device);
  }

  // The texts of the loader that took the file ("" when none did).
  std::string FormatName() const {
    char text[64] = {};
    if (loader != nullptr) loader->GetFormatName(text);
    return text;
  }
  std::string LoaderVersion() const {
    char text[64] = {};
    if (loader != nullptr) loader->GetLoaderVersion(text);
    return text;
  }

  // The track of a pattern channel; null for an empty channel.
  const uint8_t* Track(int pattern, int channel) const {
    const uint16_t t = module.patternTracks[pattern * module.numChannels + channel];
    return t < module.numTracks ? module.tracks[t] : nullptr;
  }
  // The command bytes of one row of a track or a pattern channel; empty when the row or its
  // track is missing.
  static Bytes TrackRow(const uint8_t* track, int row) {
    const uint8_t* record = TrackFindRow(track, static_cast<uint32_t>(row));
    return record != nullptr ? Bytes(record + 1, record + (record[0] & 31)) : Bytes{};
  }
  Bytes Row(int pattern, int channel, int row) const {
    return TrackRow(Track(pattern, channel), row);
  }

  // The bytes the device received for sample s (0-based); empty when it never reached the device.
  const Bytes& SampleBytes(int s) const {
    static const Bytes kNone;
    const int16_t h = module.samples[s].handle;
    return h > 0 && static_cast<size_t>(h) < device.samples.size() ? device.samples[h].bytes
                                                                   : kNone;
  }

  MODDATA module{};
  LoaderTable table;
  RecordingDevice device;
  Bytes image;
  ModLoader* loader = nullptr;
};

// A text of the module, "(null)" for none.
inline std::string Text(const char* s) {
  return s != nullptr ? std::string(s) : "(null)";
}

// One case of a table of pattern cells: a cell as the format's writer takes it and the commands
// the loader makes of it.
template <class Cell>
struct RowCase {
  const char* what;
  Cell cell;
  std::vector<uint8_t> expected;
};

// Names a parameterized case after its `what`: letters and digits stay, the rest becomes '_'.
struct NameAfterWhat {
  template <class Info>
  std::string operator()(const Info& info) const {
    std::string name = info.param.what;
    for (char& ch : name)
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
  }
};
