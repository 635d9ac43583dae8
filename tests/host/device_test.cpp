// A host drives the wave-output device through qx.h alone: its own tick client starts a voice and
// the frames written to a WAV file are exactly what the mixer's arithmetic gives.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "qx.h"
#include "support/idle_player.h"
#include "wavefile/wave_reader.h"

namespace {

// A cBasePlayer of the host's own: its tick sets up voice 0 once and counts.
class HostClient final : public IdlePlayer {
 public:
  HostClient(cBasePCMDev* device, int16_t sample, uint32_t length, uint8_t pan)
      : device_(device), sample_(sample), length_(length), pan_(pan) {
    tempo = 125;
  }
  void Tick() override {
    if (ticks.load() == 0) {
      device_->SetVoiceVolume(0, 255);
      device_->SetVoicePan(0, pan_);
      device_->SetVoiceFrequency(0, 44100);
      device_->StartVoice(0, sample_, 0, length_, 0, 0, 0);
    }
    ticks.fetch_add(1);
  }

  std::atomic<int> ticks{0};

 private:
  cBasePCMDev* device_;
  int16_t sample_;
  uint32_t length_;
  uint8_t pan_;
};

std::string ScratchPath(const std::string& name) {
  std::string dir = QX_TEST_TMP;
  std::string cmd = "mkdir -p '" + dir + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return dir + "/" + name;
}

// 44100 Hz, 16-bit, 16-bit store, 50 ms x 4 buffers; the cases add channels and refill mode.
constexpr uint64_t kBase = 44100 | QX_OPT_16BIT | QX_OPT_QUALITY | QxOptionBuffers(50, 4);
constexpr uint64_t kInterpolatedCallback = QX_OPT_INTERPOLATION | QX_OPT_CALLBACK;

struct Case {
  const char* name;
  uint64_t options;
  uint8_t pan;
  int16_t left, right;  // expected while the voice sounds (right ignored for mono)
};

class DeviceThroughQx : public ::testing::TestWithParam<Case> {};

TEST_P(DeviceThroughQx, WavFileHoldsTheMixedFrames) {
  const Case& c = GetParam();
  const std::string path = ScratchPath(std::string("host_device_") + c.name + ".wav");
  const char* before = std::getenv("QX_AUDIO");
  const std::string previous = before != nullptr ? before : "";
  setenv("QX_AUDIO", ("wav:" + path).c_str(), 1);
  cQXEngine* engine = qxCreateEngine();
  ASSERT_NE(engine, nullptr);
  cBasePCMDev* device = engine->devices[QX_WAVEOUT_DEVICE];
  ASSERT_NE(device, nullptr);

  device->Configure(c.options, nullptr);
  ASSERT_EQ(device->Open(), 0);
  constexpr uint32_t kLength = 2000;
  std::vector<int16_t> fullScale(kLength + 64, 32767);
  int16_t handle = device->LoadSample(fullScale.data(), kLength, 0, 0, 0x03);
  ASSERT_GT(handle, 0);
  HostClient client(device, handle, kLength, c.pan);
  ASSERT_EQ(device->AddTickClient(&client), 0);
  device->Start();
  // Twenty ticks of 882 frames (400 ms) written to the file: far past the sample's end.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (device->GetPosition() < 400 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  device->Stop();
  device->RemoveTickClient(&client);
  device->FreeSample(handle);
  device->Close();
  engine->Destroy();
  if (before != nullptr)
    setenv("QX_AUDIO", previous.c_str(), 1);
  else
    unsetenv("QX_AUDIO");
  ASSERT_GE(client.ticks.load(), 20);

  wavefile::WaveInfo wav;
  std::vector<int16_t> samples;
  ASSERT_TRUE(wavefile::ReadWaveSamples16(path, wav, samples));
  // The closed file's header tells its sizes exactly.
  EXPECT_EQ(wav.dataOffset, wavefile::kHeaderBytes);
  EXPECT_EQ(wav.riffSize, wavefile::kHeaderBytes - 8 + wav.dataBytes);
  EXPECT_EQ(std::filesystem::file_size(path), wavefile::kHeaderBytes + wav.dataBytes);
  const uint16_t channels = (c.options & QX_OPT_STEREO) ? 2 : 1;
  ASSERT_EQ(wav.format.channels, channels);
  EXPECT_EQ(wav.format.rate, 44100u);
  ASSERT_GE(samples.size(), size_t{20 * 882} * channels);
  for (uint32_t f = 0; f < 20 * 882; ++f) {
    const int16_t left = f < kLength ? c.left : 0;
    const int16_t right = f < kLength ? c.right : 0;
    ASSERT_EQ(samples[f * channels], left) << "frame " << f;
    if (channels == 2) {
      ASSERT_EQ(samples[f * 2 + 1], right) << "frame " << f;
    }
  }
}

// Mono: volume 255 through LL 32 saturates the gain at 64; 32767 x 1024 >> 12 = 8191.
// Stereo at pan 128: gains 63 and 64, so 32767 x 1008 >> 12 = 8063 left and 8191 right.
INSTANTIATE_TEST_SUITE_P(
    Formats, DeviceThroughQx,
    ::testing::Values(
        Case{"mono", kBase | QX_OPT_MONO | kInterpolatedCallback, 128, 8191, 0},
        Case{"stereo", kBase | QX_OPT_STEREO | kInterpolatedCallback, 128, 8063, 8191},
        Case{"stereo_thread", kBase | QX_OPT_STEREO | QX_OPT_THREAD, 128, 8063, 8191}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
