// The VazIvov32 wave-output device: engine device index 1. A ring of 1 to 15 buffers on the
// wave-output layer, refilled by the embedded mixer as each buffer comes back, either inside the
// layer's callback or on the device's own output thread.
//
// Threads: Open, Close, Start, Stop, Pause, Flush and Configure come from host threads and are
// serialised by one lock. The refill context never takes that lock; `stopping` is the handshake:
// while it is nonzero a returned buffer is only counted, and Stop and Flush wait until every buffer
// has come back. Stop, Flush and Close must not be called from inside a tick.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "output/channel_mixer.h"
#include "qx.h"
#include "waveout/waveout.h"

class WaveOutDevice final : public cBasePCMDev {
 public:
  static constexpr int kMaxBuffers = 16;
  static constexpr uint32_t kCallbackPiece = 2048;  // bytes rendered per step in the callback
  static constexpr uint32_t kThreadPiece = 8192;    // and on the output thread, yielding between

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
  void SetVoiceFilter(uint8_t voice, uint16_t cutoff, uint8_t resonance) override;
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

 private:
  friend struct WaveOutDeviceProbe;  // the tests' view of the state

  ChannelMixer mixer;
  waveout::Output* waveOut = nullptr;  // null while closed
  uint8_t* bufferMemory = nullptr;     // one block holding every buffer
  waveout::Buffer headers[kMaxBuffers] = {};
  uint8_t* bufferData[kMaxBuffers] = {};
  int playing = 0;
  int paused = 0;
  std::atomic<uint32_t> stopping{0};  // 0 in play; during Stop/Flush 1 + buffers returned
  uint32_t bufferBytes = 0;
  uint16_t bufferCount = 0;  // as configured
  uint16_t bufferMs = 0;
  uint16_t nextBuffer = 0;
  uint32_t options = 44100 | QX_OPT_STEREO | QX_OPT_16BIT | QX_OPT_THREAD | QX_OPT_CALLBACK |
                     QX_OPT_QUALITY;  // until the first Configure: both refill bits
  int functionCallback = 1;
  uint16_t ringBuffers = 0;  // buffers in the open ring

  static void OnWaveOut(waveout::Output* output, waveout::Message message, void* instance,
                        waveout::Buffer* buffer);
  void OutputThread();
  void Refill(waveout::Output* output, uint32_t piece, bool yield);
  bool CountStopReturn();
  void CloseLocked();
  void StopLocked();
  void HaltOutput();  // steps shared by Stop and Flush: every queued buffer back
  void QueueRing();
  void ReleaseBuffers();

  std::mutex control_;   // host-side operations
  std::mutex queueing_;  // a refill's last look at `stopping` and its write, against a stop
  std::shared_mutex handleLock_;  // waveOut's lifetime against GetPosition
  uint32_t positionRate_ = 0;     // output rate of the open ring
  waveout::MessageQueue messages_;
  std::thread outputThread_;
};
