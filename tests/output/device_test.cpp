// The wave-output device on the layer's wav, null and ALSA null backends: open errors, the buffer
// ring, both refill modes, pause, flush, position and the host/audio-thread hand-over.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "mixer_rig.h"
#include "output/device_options.h"
#include "output/waveout_device.h"
#include "output_probes.h"
#include "support/corpus.h"

namespace {

using namespace std::chrono_literals;

// Holds no refill mode and no buffer sizes. Tests add them with kCallback or kThread and Ring,
// because Open fails when the milliseconds or the count are zero.
constexpr uint64_t kStereo16 =
    44100 | QX_OPT_STEREO | QX_OPT_16BIT | QX_OPT_INTERPOLATION | QX_OPT_QUALITY;
constexpr uint64_t kCallback = QX_OPT_CALLBACK, kThread = QX_OPT_THREAD;
constexpr uint64_t Ring(uint32_t ms, uint32_t count) {
  return QxOptionBuffers(ms, count);
}

// Selects the backend through the process environment, so it must run before the Open or Detect it
// is meant for. The setting outlives the test, which is why tests put "null" back when they
// finish.
void SetAudio(const std::string& value) {
  setenv("QX_AUDIO", value.c_str(), 1);
}

// Polls once a millisecond and returns false at the deadline, so a stalled device fails the test
// instead of hanging it. The steady clock keeps changes to the system time from moving the limit.
template <class Done>
bool WaitFor(Done done, std::chrono::milliseconds limit = 5000ms) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A device with a tick client that keeps one looping voice going.
class Device : public ::testing::Test {
 protected:
  // Stop comes first so that no tick is running when the client is removed. The client must be
  // removed here because it is declared after the device and is therefore destroyed before it.
  void TearDown() override {
    device.Stop();
    device.RemoveTickClient(&client);
    device.Close();
    SetAudio("null");
  }
  void OpenWith(const std::string& audio, uint64_t options) {
    SetAudio(audio);
    device.Configure(options, nullptr);
    ASSERT_EQ(device.Open(), 0) << audio;
    std::vector<int16_t> tone(1000 + 64);
    // A sawtooth that repeats every 100 samples and peaks at 99 * 300 = 29700, inside the 16-bit
    // range.
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>((i % 100) * 300);
    sample = device.LoadSample(tone.data(), 1000, 0, 1000, 0x13);
    ASSERT_GT(sample, 0);
    // The handler is in place before AddTickClient makes the client visible to the device. Tick 0
    // sets up the voice once, and later ticks only query the device.
    client.onTick = [this](int t) {
      if (t == 0) {
        device.SetVoiceVolume(0, 200);
        device.SetVoicePan(0, 100);
        device.SetVoiceFrequency(0, 30000);
        device.StartVoice(0, sample, 0, 1000, 0, 1000, 0x10);
      }
      device.GetPosition();  // the player asks the clock from inside its tick
      device.IsVoiceActive(0);
    };
    ASSERT_EQ(device.AddTickClient(&client), 0);
  }

  WaveOutDevice device;
  TickClient client;
  int16_t sample = 0;
};

TEST_F(Device, DefaultOptionsGiveSixBuffersOf35280Bytes) {
  OpenWith("null", QX_DEFAULT_DEVICE_OPTIONS);
  EXPECT_EQ(WaveOutDeviceProbe{device}.BufferBytes(), 35280u);
  EXPECT_EQ(WaveOutDeviceProbe{device}.RingBuffers(), 6);
  // The buffers are slices of one block, so the sixth starts five buffer sizes in.
  EXPECT_EQ(WaveOutDeviceProbe{device}.BufferData(5),
            WaveOutDeviceProbe{device}.BufferMemory() + 5 * 35280);
}

TEST_F(Device, Mono8BitAt22050With50MsGives1104Bytes) {
  OpenWith("null", 22050 | QX_OPT_MONO | QX_OPT_8BIT | kCallback | Ring(50, 3));
  EXPECT_EQ(WaveOutDeviceProbe{device}.BufferBytes(), 1104u);
}

struct OpenCase {
  const char* audio;
  uint64_t options;
  int code;
};

class OpenFailure : public ::testing::TestWithParam<OpenCase> {};

// A failed Open must leave nothing behind: no buffer memory, a position of 0, and a device on
// which Start and Close can still be called.
TEST_P(OpenFailure, ReportsTheCodeAndStaysClosed) {
  const OpenCase& c = GetParam();
  WaveOutDevice device;
  SetAudio(c.audio);
  device.Configure(c.options, nullptr);
  EXPECT_EQ(device.Open(), c.code) << c.audio;
  EXPECT_FALSE(WaveOutDeviceProbe{device}.IsOpen());
  EXPECT_EQ(WaveOutDeviceProbe{device}.BufferMemory(), nullptr);
  EXPECT_EQ(device.GetPosition(), 0u);
  device.Start();  // harmless on a closed device
  device.Close();
  SetAudio("null");
}

// The fifth row has no rate bits, so a rate of 0 reaches a working backend and is reported as a
// bad format, code 3. The last two rows also use the working backend, but with 0 ms or 0 buffers,
// which gives 10.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenFailure,
    ::testing::Values(OpenCase{"bogus", kStereo16 | kCallback | Ring(50, 4), 10},
                      OpenCase{"wav:/nonexistent-dir/out.wav", kStereo16 | kCallback | Ring(50, 4),
                               10},
                      OpenCase{"alsa:no-such-pcm", kStereo16 | kCallback | Ring(50, 4), 10},
                      OpenCase{"bogus", kStereo16 | kThread | Ring(50, 4), 10},
                      OpenCase{"null", QX_OPT_STEREO | QX_OPT_16BIT | kCallback | Ring(50, 4), 3},
                      OpenCase{"null", kStereo16 | kCallback | Ring(0, 4), 10},
                      OpenCase{"null", kStereo16 | kCallback | Ring(50, 0), 10}));

TEST(DeviceDetect, CountsTheBackendsDevice) {
  WaveOutDevice device;
  SetAudio("null");
  EXPECT_EQ(device.Detect(), 1);
  // The same device object is asked again, so Detect has to read the backend setting on each call
  // and cannot keep its first answer.
  SetAudio("bogus");
  EXPECT_EQ(device.Detect(), 0);
  SetAudio("null");
}

TEST_F(Device, CloseOnAClosedDeviceDoesNothing) {
  device.Close();
  OpenWith("null", kStereo16 | kCallback | Ring(20, 3));
  device.Close();
  device.Close();
  EXPECT_FALSE(WaveOutDeviceProbe{device}.IsOpen());
  // No Configure comes in between: the options from the first opening survive Close.
  EXPECT_EQ(device.Open(), 0);  // and it opens again
}

TEST_F(Device, StopWithoutStartAndPauseBeforeStartDoNothing) {
  OpenWith("null", kStereo16 | kCallback | Ring(20, 3));
  device.Stop();
  device.Flush();
  device.Pause(1);
  // A pause before Start must not be remembered, or the next Start would begin silent. The tick
  // count below also shows that Open renders nothing by itself.
  EXPECT_EQ(WaveOutDeviceProbe{device}.Paused(), 0);
  EXPECT_EQ(client.ticks.load(), 0);
}

TEST_F(Device, PauseTwiceIsHarmless) {
  OpenWith("null", kStereo16 | kCallback | Ring(20, 3));
  device.Start();
  device.Pause(1);
  device.Pause(1);
  // Paused is a flag and not a depth, so two calls still read 1.
  EXPECT_EQ(WaveOutDeviceProbe{device}.Paused(), 1);
  device.Pause(0);
  device.Pause(0);
  EXPECT_EQ(WaveOutDeviceProbe{device}.Paused(), 0);
  // Taken after resuming, so only ticks rendered from here on can satisfy the wait.
  int before = client.ticks.load();
  EXPECT_TRUE(WaitFor([&] { return client.ticks.load() > before; }));
}

TEST_F(Device, PositionCountsPlayedTimeAndRestartsNearZeroAfterFlush) {
  OpenWith("null", kStereo16 | kCallback | Ring(20, 3));
  device.Start();
  ASSERT_TRUE(WaitFor([&] { return device.GetPosition() >= 150; }));
  device.Flush();
  // The limit of 60 ms is the length of the whole ring, three buffers of 20 ms. The wait below
  // then shows that the flush restarted the output and did not just reset the clock.
  EXPECT_LT(device.GetPosition(), 60u);
  ASSERT_TRUE(WaitFor([&] { return device.GetPosition() >= 40; }));
}

TEST_F(Device, PausedOutputHoldsItsPositionAcrossAFlush) {
  OpenWith("null", kStereo16 | kCallback | Ring(20, 3));
  device.Start();
  ASSERT_TRUE(WaitFor([&] { return device.GetPosition() >= 40; }));
  device.Pause(1);
  device.Flush();
  EXPECT_EQ(WaveOutDeviceProbe{device}.Paused(), 1);
  // Read after the flush, because the flush itself may move the position. The sleep that follows
  // lasts as long as the full ring, enough for output that was still running to show.
  uint64_t held = device.GetPosition();
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(device.GetPosition(), held);
  device.Pause(0);
  EXPECT_TRUE(WaitFor([&] { return device.GetPosition() > held; }));
}

TEST_F(Device, CloseWhilePlayingStopsFirst) {
  OpenWith("null", kStereo16 | kThread | Ring(20, 3));
  device.Start();
  // Called without a Stop while the refill thread is at work, so Close has to end playback itself
  // before it lets the buffers go.
  device.Close();
  EXPECT_FALSE(WaveOutDeviceProbe{device}.IsOpen());
  EXPECT_EQ(WaveOutDeviceProbe{device}.Playing(), 0);
}

TEST_F(Device, StartRendersOnTheCallersThreadThenTheRingKeepsFull) {
  OpenWith("wav:" + TempPath("device_ring.wav"), kStereo16 | kCallback | Ring(20, 3));
  // Start fills the whole ring before it returns, so the tick count can be checked below without
  // waiting.
  device.Start();
  // 20 ms at 44100 Hz is 882 frames: one tick per buffer.
  EXPECT_GE(client.ticks.load(), 3);
  EXPECT_TRUE(WaitFor([&] { return client.ticks.load() > 50; }));
  device.Stop();
  EXPECT_EQ(WaveOutDeviceProbe{device}.Stopping(), 4u);  // every buffer came back once
  // Sampled once Stop has returned. The sleep lasts one buffer, so a refill still running would
  // raise the count.
  int after = client.ticks.load();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(client.ticks.load(), after);  // nothing renders after Stop
}

TEST_F(Device, StopAndCloseReturnWhileATickIsInProgress) {
  OpenWith("null", kStereo16 | kThread | Ring(20, 3));
  std::atomic<bool> inTick{false};
  // A copy of the fixture's handler, captured by value below, because onTick is about to be
  // replaced and the voice must still be started on tick 0.
  auto plain = client.onTick;
  client.onTick = [&, plain](int t) {
    plain(t);
    if (t == 10) {
      // Set before the sleep, so the test thread wakes up and calls Stop while this tick still has
      // most of its 50 ms to run. It is atomic because the two threads share it.
      inTick = true;
      std::this_thread::sleep_for(50ms);
    }
  };
  device.Start();
  ASSERT_TRUE(WaitFor([&] { return inTick.load(); }));
  device.Stop();
  device.Close();
  EXPECT_FALSE(WaveOutDeviceProbe{device}.IsOpen());
}

// Renders a fixed voice to a wav file in the given refill mode and returns the bytes that must not
// depend on timing. Everything but mode and file name is the same on each call, so two results can
// be compared directly.
std::vector<unsigned char> RenderToWav(const std::string& name, uint64_t mode) {
  WaveOutDevice device;
  TickClient client;
  std::string path = TempPath(name);
  SetAudio("wav:" + path);
  device.Configure(kStereo16 | mode | Ring(20, 4), nullptr);
  EXPECT_EQ(device.Open(), 0);
  std::vector<int16_t> ramp(5000 + 64);
  // From i = 4682 the product passes 32767 and wraps: 4682 * 7 = 32774 is stored as -32762. The
  // jump is part of the test signal.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 7);
  int16_t s = device.LoadSample(ramp.data(), 5000, 100, 4000, 0x53);
  client.onTick = [&](int t) {
    if (t == 0) {
      device.SetVoiceVolume(3, 255);
      device.SetVoicePan(3, 40);
      device.SetVoiceFrequency(3, 52000);
      device.StartVoice(3, s, 0, 5000, 100, 4000, 0x50);
    }
  };
  device.AddTickClient(&client);
  device.Start();
  // 40 ticks of 882 frames written (the position counts what the file holds).
  EXPECT_TRUE(WaitFor([&] { return device.GetPosition() >= 800; }));
  device.Stop();
  device.RemoveTickClient(&client);
  device.Close();
  SetAudio("null");
  std::vector<unsigned char> bytes = ReadWholeFile(path);
  // Compare the first 40 ticks only: how far each run got before Stop differs.
  const size_t keep = 44 + 40 * 882 * 4;
  EXPECT_GE(bytes.size(), keep);
  // The check above does not end the function, so the minimum keeps a short file from being padded
  // with zeros.
  bytes.resize(std::min(bytes.size(), keep));
  // Both size fields depend on how much was written before Stop, so they would differ between two
  // runs with the same audio.
  bytes.erase(bytes.begin() + 4, bytes.begin() + 8);    // RIFF size
  bytes.erase(bytes.begin() + 36, bytes.begin() + 40);  // data size (shifted by the first erase)
  return bytes;
}

// What the device writes before a Stop is one unbroken piece of the mixer's stream: a buffer being
// refilled while the output stops must not reach the file after the buffers the stop discarded.
TEST(DeviceModes, AStoppedRenderIsAPrefixOfTheMixersStream) {
  std::vector<int16_t> ramp(5000 + 64);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 7);
  // Generic, so that the bare mixer and the device get the very same voice calls; any difference
  // in settings would show up as a false mismatch.
  auto startVoice = [](auto& target, int16_t s) {
    target.SetVoiceVolume(3, 255);
    target.SetVoicePan(3, 40);
    target.SetVoiceFrequency(3, 52000);
    target.StartVoice(3, s, 0, 5000, 100, 4000, 0x50);
  };
  MixerRig reference(MixerFormat{.stereo = true, .interpolation = true});
  int16_t rs = reference.Load16(ramp, 100, 4000, 0x53);
  reference.client.onTick = [&](int t) {
    if (t == 0) startVoice(reference.mixer, rs);
  };
  // One second of reference audio. The rounds stop at a position below 400 ms plus whatever was
  // already under way.
  const std::vector<int16_t> stream = reference.Render16(44100);

  // The fixed seed repeats the same series of stop positions on every run, though the thread
  // timing still varies.
  std::mt19937 random(7);
  for (int round = 0; round < 16; ++round) {
    WaveOutDevice device;
    TickClient client;
    std::string path = TempPath("device_prefix.wav");
    SetAudio("wav:" + path);
    // Odd rounds use the thread and even ones the callback. A 5 ms buffer holds 220 frames, so one
    // tick of 882 frames spreads over more than four buffers and stops can land in the middle of
    // it.
    device.Configure(kStereo16 | (round % 2 ? kThread : kCallback) | Ring(5, 4), nullptr);
    ASSERT_EQ(device.Open(), 0);
    // LoadSample takes a writable pointer, so each round passes its own copy and the shared ramp
    // stays as the reference used it.
    std::vector<int16_t> copy = ramp;
    int16_t s = device.LoadSample(copy.data(), 5000, 100, 4000, 0x53);
    client.onTick = [&](int t) {
      if (t == 0) startVoice(device, s);
    };
    device.AddTickClient(&client);
    device.Start();
    // Ranges from 0 to 399 ms; with 0 the stop follows Start at once.
    const uint64_t until = random() % 400;
    EXPECT_TRUE(WaitFor([&] { return device.GetPosition() >= until; }));
    device.Stop();
    device.RemoveTickClient(&client);
    device.Close();
    SetAudio("null");
    std::vector<unsigned char> bytes = ReadWholeFile(path);
    ASSERT_GE(bytes.size(), 44u);
    // Counts the 16-bit samples after the 44-byte header, limited to the length of the reference
    // so that the loop stays inside both.
    const size_t samples = std::min((bytes.size() - 44) / 2, stream.size());
    for (size_t i = 0; i < samples; ++i) {
      // Wav samples are stored low byte first: 0x34 followed by 0x12 reads as 0x1234.
      int16_t v = static_cast<int16_t>(bytes[44 + 2 * i] | bytes[45 + 2 * i] << 8);
      ASSERT_EQ(v, stream[i]) << "round " << round << ", sample " << i << " of " << samples;
    }
  }
}

TEST(DeviceModes, CallbackAndThreadRefillsRenderTheSameAudio) {
  std::vector<unsigned char> callback = RenderToWav("device_callback.wav", kCallback);
  std::vector<unsigned char> thread = RenderToWav("device_thread.wav", kThread);
  EXPECT_EQ(callback, thread);
  // Two silent files would also compare equal, so at least one sample byte has to be non-zero.
  bool sound = false;
  for (size_t i = 44; i < callback.size(); ++i) sound |= callback[i] != 0;
  EXPECT_TRUE(sound);
}

TEST_F(Device, AlsaNullPcmPlaysARender) {
  OpenWith("alsa:null", kStereo16 | kCallback | Ring(20, 3));
  device.Start();
  EXPECT_TRUE(WaitFor([&] { return client.ticks.load() > 20; }));
  device.Pause(1);
  device.Pause(0);
  device.Flush();
  EXPECT_TRUE(WaitFor([&] { return client.ticks.load() > 30; }));
  device.Stop();
}

struct StressCase {
  const char* audio;
  uint64_t mode;
};

class DeviceStress : public ::testing::TestWithParam<StressCase> {};

// The host hammers the controls while the audio context renders and ticks.
TEST_P(DeviceStress, HostControlsRaceTheAudioThreadSafely) {
  WaveOutDevice device;
  TickClient client;
  std::string audio = GetParam().audio;
  // The bare prefix in the table is completed here, with the mode in the name, so the callback and
  // thread runs write different files.
  if (audio == "wav:")
    audio += TempPath(std::string("stress_") + std::to_string(GetParam().mode) + ".wav");
  SetAudio(audio);
  device.Configure(kStereo16 | GetParam().mode | Ring(5, 3), nullptr);
  ASSERT_EQ(device.Open(), 0);
  std::vector<int16_t> tone(500 + 64, 1000);
  int16_t s = device.LoadSample(tone.data(), 500, 0, 500, 0x13);
  // Walks voices 0 to 7, the same eight the host clears and queries below, so both threads keep
  // meeting on the same voices.
  client.onTick = [&](int t) {
    device.StartVoice(static_cast<uint8_t>(t % 8), s, 0, 500, 0, 500, 0x10);
    device.SetVoiceFrequency(static_cast<uint8_t>(t % 8), 44100);
    device.SetVoiceVolume(static_cast<uint8_t>(t % 8), 100);
    device.GetPosition();
  };
  device.AddTickClient(&client);
  std::mt19937 rng(7);
  // Nothing is expected of the individual calls, which come in any order, such as Pause before
  // Start or two Stops in a row. The test passes if they all return and the device still shuts
  // down.
  for (int i = 0; i < 120; ++i) {
    switch (rng() % 7) {
      case 0:
        device.Start();
        break;
      case 1:
        device.Stop();
        break;
      case 2:
        device.Pause(1);
        break;
      case 3:
        device.Pause(0);
        break;
      case 4:
        device.Flush();
        break;
      case 5:
        device.SetMasterVolume(static_cast<int32_t>(rng() % 65));
        break;
      default:
        device.ClearVoice(static_cast<uint8_t>(rng() % 8));
        device.IsVoiceActive(static_cast<uint8_t>(rng() % 8));
        device.GetPosition();
        break;
    }
    // About three calls in four follow each other without a pause, and the rest give the audio
    // side time to render in between.
    if (rng() % 4 == 0) std::this_thread::sleep_for(1ms);
  }
  // The order matters: playback ends first, then the client is detached, and only then is the
  // sample freed, when no voice can be reading it and no tick can start it again.
  device.Stop();
  device.RemoveTickClient(&client);
  device.FreeSample(s);
  device.Close();
  SetAudio("null");
}

INSTANTIATE_TEST_SUITE_P(Backends, DeviceStress,
                         ::testing::Values(StressCase{"wav:", kCallback},
                                           StressCase{"wav:", kThread},
                                           StressCase{"null", kCallback},
                                           StressCase{"null", kThread}));

}  // namespace
