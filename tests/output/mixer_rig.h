// Helpers for the mixer and device tests: a tick client of the tests' own and a mixer with one.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "output/channel_mixer.h"
#include "qx.h"
#include "support/idle_player.h"

// A cBasePlayer whose tick runs onTick(tick number) and counts.
class TickClient final : public IdlePlayer {
 public:
  explicit TickClient(uint32_t bpm = 125) { tempo = bpm; }
  void Tick() override {
    int t = ticks.load();
    if (onTick) onTick(t);
    ticks.store(t + 1);
  }

  std::function<void(int)> onTick;
  std::atomic<int> ticks{0};
};

struct MixerFormat {
  uint32_t rate = 44100;
  bool stereo = false;
  bool sixteenBit = true;
  bool interpolation = false;
  bool quality = true;
};

// A mixer set to a format, initialised, with a tick client registered.
struct MixerRig {
  explicit MixerRig(MixerFormat f = {}, uint32_t tempo = 125) : format(f), client(tempo) {
    mixer.SetOutput(f.rate, f.stereo, f.sixteenBit, f.interpolation, f.quality);
    mixer.Init();
    mixer.AddTickClient(&client);
  }

  uint32_t Channels() const { return format.stereo ? 2 : 1; }

  // 16-bit output, interleaved.
  std::vector<int16_t> Render16(uint32_t frames) {
    std::vector<int16_t> out(size_t{frames} * Channels());
    mixer.Render(reinterpret_cast<uint8_t*>(out.data()), 0,
                 static_cast<uint32_t>(out.size() * sizeof(int16_t)));
    return out;
  }
  std::vector<uint8_t> Render8(uint32_t frames) {
    std::vector<uint8_t> out(size_t{frames} * Channels());
    mixer.Render(out.data(), 0, static_cast<uint32_t>(out.size()));
    return out;
  }

  // A signed 16-bit sample from values (copied: LoadSample may decode in place).
  int16_t Load16(std::vector<int16_t> values, uint32_t loopStart = 0, uint32_t loopEnd = 0,
                 uint16_t flags = 0x03) {
    uint32_t length = static_cast<uint32_t>(values.size());
    values.resize(values.size() + 64);
    return mixer.LoadSample(values.data(), length, loopStart, loopEnd, flags);
  }

  // Voice v at full volume, centre pan, playing at hz from the next tick.
  void Play(uint8_t v, int16_t sample, uint32_t length, uint32_t hz, uint32_t loopStart = 0,
            uint32_t loopEnd = 0, uint16_t flags = 0, uint32_t startPos = 0) {
    mixer.SetVoiceVolume(v, 255);
    mixer.SetVoicePan(v, 128);
    mixer.SetVoiceFrequency(v, hz);
    mixer.StartVoice(v, sample, startPos, length, loopStart, loopEnd, flags);
  }

  MixerFormat format;
  ChannelMixer mixer;
  TickClient client;
};

// Frames whose value tells their index: frame i holds (i + 1) x 64, which mono output at full gain
// (x 1024 >> 12) turns into (i + 1) x 16.
inline std::vector<int16_t> IndexRamp(uint32_t length) {
  std::vector<int16_t> v(length);
  for (uint32_t i = 0; i < length; ++i) v[i] = static_cast<int16_t>((i + 1) * 64);
  return v;
}

// The frame index each mono output sample came from; -1 for silence.
inline std::vector<int> FrameIndices(const std::vector<int16_t>& out) {
  std::vector<int> r;
  for (int16_t s : out) r.push_back(s / 16 - 1);
  return r;
}
