/*
 * Runs an input through a real player on the caller's device and reports broken expectations
 * through gtest, so one bad file does not stop a loop over many. Files and byte vectors share one
 * routine, while sound effects get their own sequence over a small looping song. Both compare this
 * thread's heap figures with a baseline, so the order of baseline, peak reset, load and final
 * comparison matters.
 */
#include "robustness/load_check.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/factories.h"
#include "engine/memory.h"
#include "playback/mod_player.h"
#include "robustness/allocation_bound.h"
#include "support/mod_writer.h"

namespace {

constexpr uint64_t kOptions = 8000 | QX_OPT_STEREO | QX_OPT_16BIT | QX_OPT_INTERPOLATION |
                              QX_OPT_CALLBACK | QX_OPT_QUALITY | QxOptionBuffers(100, 4);

// A tick at tempo 1 lasts 2.5 s: the scan's last tick may end that far beyond its ceiling.
constexpr uint32_t kLongestTickMs = 2500;

LoadCheck Check(cBasePCMDev* device, const char* path, const void* memory, uint64_t size) {
  LoadCheck out;
  auto* player = static_cast<ModPlayer*>(CreateModPlayer(nullptr, -1, device));
  player->SetOptions(3, 0);
  // Taken once the player exists and has its options, so its own memory counts neither towards the
  // peak nor as a leak.
  const int64_t before = MemThreadUsage().live;
  MemResetPeak();
  out.result = player->Load(path, memory, static_cast<uint32_t>(size));
  EXPECT_TRUE(out.result >= QX_OK && out.result <= QX_ERR_SAMPLE_LOAD) << out.result;
  if (out.result == QX_OK) {
    MODINFO info;
    player->GetInfo(&info);
    player->GetTotalTime(&out.songMs);
    EXPECT_LE(out.songMs, kScanCeilingMs + kLongestTickMs);
    const MODDATA& m = player->Module();
    out.samples = m.numSamples;
    for (int s = 0; s < m.numSamples; ++s) out.sampleFrames += m.samples[s].length;
  }
  // Read before playback starts, so rendering adds nothing to the load's figure. A refused load is
  // held to the bound too.
  out.peakBytes = MemThreadUsage().peak - before;
  EXPECT_LE(out.peakBytes, AllocationBound(size)) << size << "-byte input";
  if (out.result == QX_OK) {
    player->Play();  // renders the device's ring of buffers from the song's start
    uint32_t percent = 0, order = 0, row = 0;
    player->GetProgress(&percent);
    player->SetOrder(player->Module().numOrders / 2);  // and from there again
    player->GetPosition(&order, &row);
    player->Stop();
    player->Unload();
  }
  // After a failed load no Unload has run, so Load itself must have released everything.
  EXPECT_EQ(MemThreadUsage().live, before) << "heap left behind";
  player->Delete();
  return out;
}

}  // namespace

CheckDevice::CheckDevice() : device_(CreateWaveOutDevice()) {
  device_->Configure(kOptions, nullptr);
}

CheckDevice::~CheckDevice() {
  DestroyWaveOutDevice(device_);
}

LoadCheck CheckFile(cBasePCMDev* device, const std::string& path) {
  SCOPED_TRACE(path);
  std::error_code ec;
  const uint64_t size = std::filesystem::file_size(path, ec);
  // An unreadable size counts as 0, which leaves only the fixed 8 MB of the bound.
  return Check(device, path.c_str(), nullptr, ec ? 0 : size);
}

LoadCheck CheckBytes(cBasePCMDev* device, const std::vector<uint8_t>& bytes) {
  return Check(device, nullptr, bytes.data(), bytes.size());
}

uint32_t CheckEffectFile(cBasePCMDev* device, const std::string& path) {
  SCOPED_TRACE(path);
  std::error_code ec;
  const uint64_t size = std::filesystem::file_size(path, ec);
  ModWriter music;
  music.sample(1, ModSampleSpec().Length(64).Loop(0, 64)).row(0, {Note(48, 1)});
  const std::vector<uint8_t> song = music.bytes();
  auto* player = static_cast<ModPlayer*>(CreateModPlayer(nullptr, -1, device));
  const int64_t before = MemThreadUsage().live;
  EXPECT_EQ(player->Load(nullptr, song.data(), static_cast<uint32_t>(song.size())), QX_OK);
  // A second baseline: the effect's peak is measured above the loaded song, while the leak check
  // goes back to the one before it. A 1000-byte effect may thus add 40 * 1000 + 8388608 = 8428608
  // bytes.
  const int64_t loaded = MemThreadUsage().live;
  MemResetPeak();
  const uint32_t entry = player->FXLoad(path.c_str(), nullptr, 0);
  EXPECT_LE(MemThreadUsage().peak - loaded, AllocationBound(ec ? 0 : size))
      << size << "-byte input";
  player->Play();  // renders the device's ring with the music
  if (entry != 0) {
    player->FXPlay(entry, 0);
    device->Flush();  // and again, the effect over it
    player->FXFree(entry);
  }
  player->Stop();
  player->Unload();
  EXPECT_EQ(MemThreadUsage().live, before) << "heap left behind";
  player->Delete();
  return entry;
}
