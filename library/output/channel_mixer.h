// The channel mixer: 64 sample voices in 21.11 fixed point mixed into 8- or 16-bit, mono or
// interleaved stereo PCM, with the echo stage behind it. Rendering runs in tick periods and calls
// the first tick client at the start of each.
//
// Threads: Render runs on the device's audio context; the voice, sample and control operations may
// come from any thread (the tick client calls them from inside Render). One lock guards the voices,
// the sample table and the controls; Render holds it while it mixes and never while the tick client
// runs, so a client may take its own lock and call back in.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "output/echo.h"
#include "output/mix_routines.h"
#include "output/mixvoice.h"
#include "output/output_matrix.h"
#include "output/voice_filter.h"
#include "qx.h"

// The output settings of SetOutput, as the mixer keeps them.
struct MixerOutput {
  uint16_t rate;
  bool stereo;
  bool sixteenBit;
  bool interpolation;
  bool quality;  // sample store: 16-bit frames, else 8-bit
  bool operator==(const MixerOutput&) const = default;
};

class ChannelMixer {
 public:
  static constexpr int kVoices = 64;
  static constexpr int kSampleSlots = 128;  // handle 0 is never used
  static constexpr uint32_t kAccumEntries = 1024;
  // Samples are mixed up to this many frames, so that 21.11 positions compare as signed values.
  static constexpr uint32_t kMaxFrames = (1u << 20) - 1;

  ChannelMixer();
  ~ChannelMixer();
  ChannelMixer(const ChannelMixer&) = delete;
  ChannelMixer& operator=(const ChannelMixer&) = delete;

  // Output settings from the device's Configure (and its capability fallbacks at Open); they take
  // effect at the next Prepare. rate keeps its low 16 bits.
  void SetOutput(uint32_t rate, bool stereo, bool sixteenBit, bool interpolation, bool quality);
  MixerOutput Output() const;
  void SetupEcho(const REVERBVALUES* record);

  // Device Open: clears the voices and empties the sample table. Nonzero = success.
  int Init();
  // Device Start: factors, shift, routine and chunk size for this run; the next Render starts a
  // tick.
  void Prepare();
  // Renders byteCount bytes (whole frames) at buffer + byteOffset; returns the bytes rendered.
  uint32_t Render(uint8_t* buffer, uint32_t byteOffset, uint32_t byteCount);
  void ReleaseOnStop();   // the echo lines
  void ReleaseOnClose();  // the voices and the echo taps
  // Bytes of one output frame in the run Prepare set up.
  uint32_t FrameBytes() const { return (outBits == 16 ? 2u : 1u) * (outStereo ? 2u : 1u); }
  // Prepare runs the portable mix loops even where faster ones exist (for comparisons).
  void SetPortableLoops(bool portable) { portableLoops = portable; }

  int16_t LoadSample(void* data, uint32_t length, uint32_t loopStart, uint32_t loopEnd,
                     uint16_t flags);
  void FreeSample(int16_t handle);
  void* GetSampleData(int16_t handle);
  void ClearVoice(uint8_t voice);
  void SetVoiceVolume(uint8_t voice, uint8_t volume);
  void SetVoiceFrequency(uint8_t voice, uint32_t hz);
  void SetVoicePan(uint8_t voice, uint8_t pan);
  void SetVoiceFilter(uint8_t voice, uint16_t cutoff, uint8_t resonance);
  void StartVoice(uint8_t voice, int16_t sample, uint32_t startPos, uint32_t length,
                  uint32_t loopStart, uint32_t loopEnd, uint16_t flags);
  int IsVoiceActive(uint8_t voice) const;
  int AddTickClient(cBasePlayer* client);
  void RemoveTickClient(cBasePlayer* client);
  void SetSeparation(int32_t value);
  void SetBalance(int32_t value);
  void SetMasterVolume(int32_t value);

  // Output frames of one tick period at rate and tempo (at least 1).
  static uint32_t TickFrames(uint32_t rate, uint32_t tempo);
  // The same for a tempo of tempo + fraction / 256 BPM (exactly TickFrames(rate, tempo) at 0).
  static uint32_t TickFrames(uint32_t rate, uint32_t tempo, uint32_t fraction);

 private:
  friend struct ChannelMixerProbe;  // the tests' view of the state

  uint16_t rate = 44100;
  int32_t stereo = 1;
  int32_t bits = 16;
  int32_t interpolation = 1;
  int32_t quality = 1;  // sample store: 1 = 16-bit frames, 0 = 8-bit
  int32_t curMulLeft = 0, curMulRight = 0;
  uint8_t shift = 12;
  int32_t accum[kAccumEntries] = {};
  uint32_t chunkFrames = 512;
  int32_t routine = 7;
  bool portableLoops = false;
  OutputMatrix matrix = {32, 0, 0, 32};
  void* samples[kSampleSlots] = {};
  MIXVOICE voices[kVoices] = {};
  // Context of the voice being mixed: limits in 21.11 of the frames it may read.
  const MIXVOICE* cur = nullptr;
  int32_t endLimit = 0, loopStartPos = 0, loopEndLimit = 0;
  int32_t ampFactor = 1024;
  uint32_t tickLeft = 0;
  uint8_t numVoices = kVoices;
  int32_t separation = 0;
  int32_t balance = 0;
  int32_t masterVolume = 64;
  Echo echo;
  cBasePlayer* clients[4] = {};

  // Per sample: stored frames and store width (a routine never reads a block of the other width).
  uint32_t sampleLength[kSampleSlots] = {};
  bool sampleWide[kSampleSlots] = {};
  // Output format fixed by Prepare for the run, whatever Configure does meanwhile.
  bool outStereo = true;
  int outBits = 16;
  uint32_t tickFrames = 0;  // length of the last tick period
  // Per voice: the resonant filter (off unless the player sets one).
  VoiceFilter filters[kVoices] = {};

  void StartTick();
  void RenderFrames(uint8_t* out, uint32_t frames);
  void MixVoice(MIXVOICE& voice, int32_t* accum, uint32_t frames);
  // The runs of one voice into accum through mix (channels entries per frame) with the given
  // multipliers; the frames mixed before the voice stopped.
  uint32_t MixRuns(MIXVOICE& voice, const void* data, int32_t* accum, uint32_t frames,
                   MixRoutine mix, uint32_t channels, int32_t mulLeft, int32_t mulRight);
  void SetContext(const MIXVOICE& voice);
  void StopVoice(int index);
  void SyncSounding(int index);
  int VoiceIndex(const MIXVOICE& voice) const { return static_cast<int>(&voice - voices); }

  MixRoutine mix_ = nullptr;      // the loop of `routine` chosen by Prepare
  MixRoutine monoMix_ = nullptr;  // its mono form: a filtered voice's samples before the filter
  int32_t filterInput_[kAccumEntries] = {};
  mutable std::mutex lock_;
  // Bit v: voice v active or about to start, kept so by every change of either. Written under the
  // lock, read without it.
  std::atomic<uint64_t> sounding_{0};
};
