// The VazIvov32 wave-output device: engine device index 1.
#pragma once

#include "qx.h"

class WaveOutDevice final : public cBasePCMDev {
public:
  WaveOutDevice();
  ~WaveOutDevice();

  int Detect() override;
  int Open() override;
  void Close() override;
  void Flush() override;
  uint64_t GetPosition() override;
  void Configure(uint64_t options, const REVERBVALUES* echo) override;
  int16_t LoadSample(void* data, uint32_t length, uint32_t loopStart, uint32_t loopEnd,
                     uint16_t flags) override;
  void FreeSample(int16_t handle) override;
  void* GetSampleData(int16_t handle) override;
  void ClearVoice(uint8_t voice) override;
  void SetVoiceVolume(uint8_t voice, uint8_t volume) override;
  void SetVoiceFrequency(uint8_t voice, uint32_t hz) override;
  void SetVoicePan(uint8_t voice, uint8_t pan) override;
  void StartVoice(uint8_t voice, int16_t sample, uint32_t startPos, uint32_t length,
                  uint32_t loopStart, uint32_t loopEnd, uint16_t flags) override;
  int IsVoiceActive(uint8_t voice) override;
  void Start() override;
  void Pause(int paused) override;
  void Stop() override;
  int AddTickClient(cBasePlayer* client) override;
  void RemoveTickClient(cBasePlayer* client) override;
  void SetSeparation(int32_t value) override;
  void SetBalance(int32_t value) override;
  void SetMasterVolume(int32_t value) override;
};
