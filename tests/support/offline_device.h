// An output device without a sound card: its mixer renders only when the caller asks, into the
// caller's buffer, and its clock is the output rendered so far. Renders through it repeat exactly,
// and run as fast as the mixer allows (tests and benchmarks of whole songs).
#pragma once

#include <cstdint>

#include "output/channel_mixer.h"
#include "qx.h"

class OfflineDevice final : public cBasePCMDev {
 public:
  OfflineDevice();
  ~OfflineDevice() = default;

  int Detect() override { return 1; }
  int Open() override;
  void Close() override;
  void Flush() override {}
  uint64_t GetPosition() override;
  // The option word and echo record as the engine passes them: rate, channels, width,
  // interpolation and sample store.
  void Configure(uint64_t options, const REVERBVALUES* echo) override;
  int16_t LoadSample(void* data, uint32_t length, uint32_t loopStart, uint32_t loopEnd,
                     uint16_t flags) override;
  void FreeSample(int16_t handle) override { mixer.FreeSample(handle); }
  void* GetSampleData(int16_t handle) override { return mixer.GetSampleData(handle); }
  void ClearVoice(uint8_t voice) override { mixer.ClearVoice(voice); }
  void SetVoiceVolume(uint8_t voice, uint8_t volume) override {
    mixer.SetVoiceVolume(voice, volume);
  }
  void SetVoiceFrequency(uint8_t voice, uint32_t hz) override {
    mixer.SetVoiceFrequency(voice, hz);
  }
  void SetVoicePan(uint8_t voice, uint8_t pan) override { mixer.SetVoicePan(voice, pan); }
  void SetVoiceFilter(uint8_t voice, uint16_t cutoff, uint8_t resonance) override {
    mixer.SetVoiceFilter(voice, cutoff, resonance);
  }
  void StartVoice(uint8_t voice, int16_t sample, uint32_t startPos, uint32_t length,
                  uint32_t loopStart, uint32_t loopEnd, uint16_t flags) override {
    mixer.StartVoice(voice, sample, startPos, length, loopStart, loopEnd, flags);
  }
  int IsVoiceActive(uint8_t voice) override { return mixer.IsVoiceActive(voice); }
  void Start() override;
  void Pause(int) override {}
  void Stop() override;
  int AddTickClient(cBasePlayer* client) override { return mixer.AddTickClient(client); }
  void RemoveTickClient(cBasePlayer* client) override { mixer.RemoveTickClient(client); }
  void SetSeparation(int32_t value) override { mixer.SetSeparation(value); }
  void SetBalance(int32_t value) override { mixer.SetBalance(value); }
  void SetMasterVolume(int32_t value) override { mixer.SetMasterVolume(value); }

  // Bytes of one output frame in the format of the last Start.
  uint32_t FrameBytes() const;
  // Renders `bytes` bytes (whole frames) of output; the clock moves on by as many frames.
  void Render(uint8_t* out, uint32_t bytes);

  ChannelMixer mixer;
  uint64_t framesRendered = 0;
};
