// The fixture of the loader tests: loads a file held in memory through the whole loader table and
// the sample phase, as the player does, and reads back the rows of the module it made.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "loaders/loader_table.h"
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

  // The command bytes of one row of a pattern channel; empty when the row or its track is missing.
  Bytes Row(int pattern, int channel, int row) const {
    const uint16_t t = module.patternTracks[pattern * module.numChannels + channel];
    const uint8_t* record =
        t < module.numTracks ? TrackFindRow(module.tracks[t], static_cast<uint32_t>(row)) : nullptr;
    return record != nullptr ? Bytes(record + 1, record + (record[0] & 31)) : Bytes{};
  }

  MODDATA module{};
  LoaderTable table;
  RecordingDevice device;
  Bytes image;
  ModLoader* loader = nullptr;
};
