// The load protocol between the player and the loaders, with loaders written by the test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "loaders/loader_table.h"
#include "support/recording_device.h"

namespace {

// A loader for files that start with a given magic. Its Load makes `samples` 8-bit samples of the
// given lengths whose data follows right behind the 4-byte magic, and fails with loadResult when
// set.
class FakeLoader final : public ModLoader {
 public:
  // Only the pointer is kept, so the magic must outlive the loader and hold at least 4 bytes; the
  // string literals in SetUp do both.
  FakeLoader(MODDATA* m, const char* magic) : ModLoader(m), magic_(magic) {}
  int Prepare() override {
    ++prepares;
    return 0;
  }
  Identity Identify() override {
    // The 4 bytes carry no terminating zero, hence memcmp rather than a string compare.
    char head[4];
    ReadBytes(head, 4);
    return MineIf(std::memcmp(head, magic_, 4) == 0);
  }
  int Load() override {
    ImageSeek(4, 0);
    module->numSamples = static_cast<uint16_t>(lengths.size());
    if (!AllocSamples()) return 1;
    for (size_t i = 0; i < lengths.size(); ++i) {
      module->samples[i].length = lengths[i];
      // The loop spans the whole sample, so a later cut of the length shows up in loopEnd and in
      // the flag too.
      module->samples[i].loopEnd = lengths[i];
      module->samples[i].flags = SMP_LOOP;
    }
    // Returned only after the samples are allocated, so a set loadResult imitates a loader that
    // fails with a half-filled module.
    return loadResult;
  }
  void Release() override { ++releases; }
  void GetFormatName(char* out) override { std::strcpy(out, "Fake"); }
  void GetLoaderVersion(char* out) override { std::strcpy(out, "Fake loader v0.4"); }

  std::vector<uint32_t> lengths;
  int loadResult = 0;
  int prepares = 0, releases = 0;

 private:
  const char* magic_;
};

// Owns a table with two loaders and the module they fill. The tests steer the loaders through a
// and b, which are borrowed pointers, valid as long as the table holds the loaders.
class Protocol : public ::testing::Test {
 protected:
  void SetUp() override {
    ModulePresets(module);
    auto first = std::make_unique<FakeLoader>(&module, "AAAA");
    auto second = std::make_unique<FakeLoader>(&module, "BBBB");
    // Taken before the move below, which leaves first and second empty.
    a = first.get();
    b = second.get();
    table[3] = std::move(first);  // empty slots before and between are skipped
    table[9] = std::move(second);
  }
  void TearDown() override { ModuleRelease(module, &device); }

  MODDATA module;
  LoaderTable table;
  FakeLoader* a = nullptr;
  FakeLoader* b = nullptr;
  RecordingDevice device;
};

TEST_F(Protocol, NoLoaderMeans4AndNothingLoaded) {
  const char file[] = "CCCCxxxx";
  // sizeof counts the terminating zero as well, so this image has 9 bytes.
  ImageFromMemory(file, sizeof file);
  // A non-null start value, so the null check below proves that DetectAndLoad itself clears the
  // pointer.
  ModLoader* chosen = reinterpret_cast<ModLoader*>(1);
  EXPECT_EQ(DetectAndLoad(table, &chosen), QX_ERR_UNKNOWN_MODULE);
  EXPECT_EQ(chosen, nullptr);
  // Prepare must not run for a loader that did not recognise the file.
  EXPECT_EQ(a->prepares + b->prepares, 0);
  EXPECT_EQ(module.numSamples, 0);
}

// Only the loader in slot 9 knows this magic, so the search must go on past the empty slots and
// past the refusal of slot 3.
TEST_F(Protocol, TheFirstLoaderInTableOrderWins) {
  const char file[] = "BBBB";
  ImageFromMemory(file, 4);
  ModLoader* chosen = nullptr;
  ASSERT_EQ(DetectAndLoad(table, &chosen), 0);
  EXPECT_EQ(chosen, b);
  // Release follows a successful load too, not only a failed one.
  EXPECT_EQ(b->releases, 1);
}

TEST_F(Protocol, AFailedLoadReleasesAndTheNextLoadStartsFresh) {
  const char file[] = "AAAA";
  ImageFromMemory(file, 4);
  a->loadResult = QX_ERR_CORRUPT;
  ModLoader* chosen = nullptr;
  EXPECT_EQ(DetectAndLoad(table, &chosen), QX_ERR_CORRUPT);
  EXPECT_EQ(chosen, nullptr);
  EXPECT_EQ(a->releases, 1);
  // Frees what the failed load had allocated before the presets start the module over. The image
  // stays set and is loaded a second time.
  ModuleRelease(module, &device);
  ModulePresets(module);
  a->loadResult = 0;
  ASSERT_EQ(DetectAndLoad(table, &chosen), 0);
  EXPECT_EQ(a->prepares, 2);
  // One release for the failed load and one for the good one.
  EXPECT_EQ(a->releases, 2);
}

TEST_F(Protocol, SamplesFollowTheLoaderInOrderAndEmptyOnesNeverReachTheMixer) {
  std::string file = "AAAA" + std::string(3, '\x11') + std::string(2, '\x22');
  ImageFromMemory(file.data(), static_cast<uint32_t>(file.size()));
  a->lengths = {3, 0, 2};
  ModLoader* chosen = nullptr;
  ASSERT_EQ(DetectAndLoad(table, &chosen), 0);
  ASSERT_EQ(ReadSamples(*chosen, module, device), 0);
  // Handles count uploads, not sample indexes: the empty sample 1 gets -1 and uses up no handle,
  // so sample 2 gets 2.
  EXPECT_EQ(module.samples[0].handle, 1);
  EXPECT_EQ(module.samples[1].handle, -1);
  EXPECT_EQ(module.samples[2].handle, 2);
  // Entry 0 is unused, so two uploads make three entries.
  ASSERT_EQ(device.samples.size(), 3u);
  EXPECT_EQ(device.samples[1].bytes, std::vector<uint8_t>(3, 0x11));
  EXPECT_EQ(device.samples[2].bytes, std::vector<uint8_t>(2, 0x22));
}

TEST_F(Protocol, RawSamplesPastTheImageEndAreCutToWhatIsThere) {
  std::string file = "AAAA" + std::string(10, '\x33');
  ImageFromMemory(file.data(), static_cast<uint32_t>(file.size()));
  // Of the 10 data bytes the first sample takes 6 and the second gets the remaining 4, which
  // leaves 0 for the third.
  a->lengths = {6, 0x7FFFFFFF, 50};  // a truncated file: the second runs out, the third has nothing
  ModLoader* chosen = nullptr;
  ASSERT_EQ(DetectAndLoad(table, &chosen), 0);
  ASSERT_EQ(ReadSamples(*chosen, module, device), 0);
  EXPECT_EQ(module.samples[0].length, 6u);
  EXPECT_EQ(module.samples[1].length, 4u);
  EXPECT_EQ(module.samples[1].loopEnd, 4u);
  EXPECT_EQ(module.samples[2].length, 0u);
  EXPECT_EQ(module.samples[2].handle, -1);
  EXPECT_EQ(module.samples[2].flags & SMP_LOOP, 0);
}

TEST_F(Protocol, MixerRefusalFailsWith14) {
  std::string file = "AAAA" + std::string(4, '\x01');
  ImageFromMemory(file.data(), static_cast<uint32_t>(file.size()));
  a->lengths = {2, 2};
  // Room for one upload, so the second sample is refused. Detection still succeeds because the
  // upload happens in ReadSamples.
  device.maxSamples = 1;
  ModLoader* chosen = nullptr;
  ASSERT_EQ(DetectAndLoad(table, &chosen), 0);
  EXPECT_EQ(ReadSamples(*chosen, module, device), QX_ERR_TOO_MANY_SAMPLES);
}

}  // namespace
