// A cBasePCMDev written by the tests: it mixes nothing and logs every call, so that playback is
// checked as numbers. The test drives time itself (NextTick, SetPosition).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qx.h"

class RecordingDevice final : public cBasePCMDev {
 public:
  enum class Op {
    StartVoice,
    SetVolume,
    SetPan,
    SetFrequency,
    ClearVoice,
    LoadSample,
    FreeSample,
    SetFilter,  // value: cutoff; flags: resonance
  };
  struct Call {
    int tick;  // value of tick when the call came
    Op op;
    int voice;       // -1 for sample operations
    uint32_t value;  // volume, pan, Hz, handle or start position
    // StartVoice / LoadSample details
    int16_t sample = 0;
    uint32_t length = 0, loopStart = 0, loopEnd = 0;
    uint16_t flags = 0;
  };
  struct Sample {
    std::vector<uint8_t> bytes;  // the uploaded frames as given (host-order words for 16-bit)
    uint32_t length, loopStart, loopEnd;
    uint16_t flags;
  };

  RecordingDevice();
  ~RecordingDevice() = default;

  int Detect() override { return 1; }
  int Open() override;
  void Close() override { ++closes; }
  void Flush() override { ++flushes; }
  uint64_t GetPosition() override { return positionMs; }
  void Configure(uint64_t options, const REVERBVALUES* echo) override;
  int16_t LoadSample(void* data, uint32_t length, uint32_t loopStart, uint32_t loopEnd,
                     uint16_t flags) override;
  void FreeSample(int16_t handle) override;
  void* GetSampleData(int16_t handle) override;
  void ClearVoice(uint8_t voice) override;
  void SetVoiceVolume(uint8_t voice, uint8_t volume) override;
  void SetVoiceFrequency(uint8_t voice, uint32_t hz) override;
  void SetVoicePan(uint8_t voice, uint8_t pan) override;
  void SetVoiceFilter(uint8_t voice, uint16_t cutoff, uint8_t resonance) override;
  void StartVoice(uint8_t voice, int16_t sample, uint32_t startPos, uint32_t length,
                  uint32_t loopStart, uint32_t loopEnd, uint16_t flags) override;
  int IsVoiceActive(uint8_t voice) override { return voice < 64 && active[voice]; }
  void Start() override { ++starts; }
  void Pause(int paused) override { pausedState = paused; }
  void Stop() override { ++stops; }
  int AddTickClient(cBasePlayer* c) override {
    client = c;
    return 0;
  }
  void RemoveTickClient(cBasePlayer* c) override {
    if (client == c) client = nullptr;
  }
  void SetSeparation(int32_t v) override { separation = v; }
  void SetBalance(int32_t v) override { balance = v; }
  void SetMasterVolume(int32_t v) override { masterVolume = v; }

  // Calls the tick client once and advances the tick counter that stamps the log.
  void NextTick();
  // Calls of one kind, optionally for one voice only.
  std::vector<Call> Calls(Op op, int voice = -1) const;
  void ClearLog() { calls.clear(); }

  std::vector<Call> calls;
  std::vector<Sample> samples;  // index = handle (0 unused)
  bool active[64] = {};         // what IsVoiceActive answers; StartVoice sets, ClearVoice clears
  int tick = 0;
  int openResult = 0;  // what Open returns
  int opens = 0, closes = 0, flushes = 0, starts = 0, stops = 0, pausedState = 0;
  uint64_t positionMs = 0;  // what GetPosition returns
  uint64_t options = 0;
  bool echoGiven = false;
  int32_t separation = 0, balance = 0, masterVolume = 64;
  int maxSamples = 127;  // LoadSample refuses beyond this many live samples
  cBasePlayer* client = nullptr;
};
