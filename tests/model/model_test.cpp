/*
 * Checks how a MODDATA gets its tables and defaults and gives them back. The tests set the count
 * fields first, because the Alloc functions take only the module and size the arrays from it, then
 * inspect the contents. ModuleRelease is expected to leave null pointers and zero counts, even
 * when nothing was allocated.
 */
#include <gtest/gtest.h>

#include "model/moddata.h"

namespace {

TEST(Model, PatternTablesNumberTracksConsecutivelyWith64Rows) {
  MODDATA module{};
  module.numPatterns = 3;
  module.numChannels = 4;
  ASSERT_TRUE(AllocPatternTables(module));
  // Three patterns of four channels give 12 entries, and each entry must equal its own index.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(module.patternTracks[i], i);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(module.patternRows[p], 64);
  module.numTracks = 12;
  ASSERT_TRUE(AllocTrackTable(module));
  for (int t = 0; t < 12; ++t) EXPECT_EQ(module.tracks[t], nullptr);
  ModuleRelease(module, nullptr);
  EXPECT_EQ(module.patternTracks, nullptr);
}

TEST(Model, InstrumentsAndSamplesGetTheirDefaults) {
  MODDATA module{};
  module.numInstruments = 2;
  module.numSamples = 2;
  MODINSTR* ins = AllocInstruments(module);
  MODSAMPLE* smp = AllocSamples(module);
  ASSERT_NE(ins, nullptr);
  ASSERT_NE(smp, nullptr);
  for (int n = 0; n < kNotes; ++n) {
    EXPECT_EQ(ins[1].noteSample[n], 1);
    EXPECT_EQ(ins[1].noteMap[n], n);
  }
  EXPECT_EQ(ins[1].globalVol, 128);
  EXPECT_EQ(ins[1].nna, 0);
  EXPECT_EQ(ins[0].volEnv.flags, 0);
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(smp[s].handle, -1);
    EXPECT_EQ(smp[s].globalVol, 64);
    EXPECT_EQ(smp[s].defaultVol, 64);
    EXPECT_EQ(smp[s].defaultPan, 128);
    EXPECT_EQ(smp[s].length, 0u);
  }
  ModuleRelease(module, nullptr);
  EXPECT_EQ(module.samples, nullptr);
  EXPECT_EQ(module.numSamples, 0);
}

TEST(Model, PresetsGiveFullChannelVolumeAndLeftRightRightLeftPanning) {
  // Declared without an initialiser and given a bogus order count, so the zero checked below can
  // only come from ModulePresets.
  MODDATA module;
  module.numOrders = 99;
  ModulePresets(module);
  EXPECT_EQ(module.numOrders, 0);
  const uint8_t pan[8] = {0, 255, 255, 0, 0, 255, 255, 0};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(module.chanPan[c], pan[c]) << c;
  // The four-channel pan cycle runs to the last channel: 63 % 4 is 3, which pans to 0, and 62 % 4
  // is 2, which pans to 255.
  EXPECT_EQ(module.chanPan[63], 0);
  EXPECT_EQ(module.chanPan[62], 255);
  for (int c = 0; c < kMaxChannels; ++c) EXPECT_EQ(module.chanVol[c], 64);
}

TEST(Model, ReleaseToleratesAPartlyBuiltModule) {
  MODDATA module{};
  module.numSamples = 3;
  module.numTracks = 5;  // counts set, arrays never made
  ModuleRelease(module, nullptr);
  EXPECT_EQ(module.numTracks, 0);
}

}  // namespace
