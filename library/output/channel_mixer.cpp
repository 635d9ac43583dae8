// The mixer's life cycle and the operations the device forwards to it: samples, voices, tick
// clients and output controls. Rendering is in mixer_render.cpp.
#include "output/channel_mixer.h"

#include <algorithm>

#include "engine/debug.h"
#include "engine/error.h"
#include "output/mix_routines.h"
#include "output/sample_store.h"

namespace {

// Slot 0 is never handed out, so both 0 and the model's -1 for "no handle" are refused. An empty
// slot still passes.
bool ValidHandle(int16_t handle) {
  return handle >= 1 && handle < ChannelMixer::kSampleSlots;
}

// Rounds down: 8 gives 3, 6 gives 2, and both 0 and 1 give 0.
uint32_t FloorLog2(uint32_t value) {
  uint32_t n = 0;
  while (value > 1) {
    value >>= 1;
    ++n;
  }
  return n;
}

}  // namespace

ChannelMixer::ChannelMixer() = default;

ChannelMixer::~ChannelMixer() {
  for (int h = 1; h < kSampleSlots; ++h) ReleaseSample(samples[h], sampleLength[h], sampleWide[h]);
}

// Only stores the settings. The mix routine, scaling and chunk size derived from them change at
// the next Prepare, while LoadSample follows the new quality at once.
void ChannelMixer::SetOutput(uint32_t outputRate, bool stereoOut, bool sixteenBit, bool interpolate,
                             bool highQuality) {
  std::lock_guard guard(lock_);
  rate = static_cast<uint16_t>(outputRate);
  stereo = stereoOut;
  bits = sixteenBit ? 16 : 8;
  interpolation = interpolate;
  quality = highQuality;
}

MixerOutput ChannelMixer::Output() const {
  std::lock_guard guard(lock_);
  return {rate, stereo != 0, bits == 16, interpolation != 0, quality != 0};
}

// Uses the rate stored by SetOutput, so that has to be set first.
void ChannelMixer::SetupEcho(const REVERBVALUES* record) {
  std::lock_guard guard(lock_);
  echo.Setup(record, rate);
}

int ChannelMixer::Init() {
  std::lock_guard guard(lock_);
  std::fill(std::begin(voices), std::end(voices), MIXVOICE{});
  std::fill(std::begin(filters), std::end(filters), VoiceFilter{});
  // The voices were reset without SyncSounding, so their bits are cleared here to match.
  sounding_.store(0, std::memory_order_relaxed);
  // Blocks the player left behind would be lost with their handles: release them here.
  for (int h = 1; h < kSampleSlots; ++h) {
    ReleaseSample(samples[h], sampleLength[h], sampleWide[h]);
    samples[h] = nullptr;
    sampleLength[h] = 0;
  }
  return 1;
}

void ChannelMixer::Prepare() {
  std::lock_guard guard(lock_);
  // Each voice gets an equal share of full scale, so numVoices must not be 0. With 8 voices the
  // factor is 8192 in high quality and 2097152 otherwise.
  ampFactor = static_cast<int32_t>((quality ? 65536u : 16777216u) / numVoices);
  // With 8 voices the shift is 16 - 3 + 2 = 15 for 16-bit output and 23 for 8-bit output, which
  // drops 8 more bits. Other voice counts round down, so 6 voices use the logarithm of 4 and get
  // 16.
  shift = static_cast<uint8_t>(16 - FloorLog2(numVoices) + (bits != 16 ? 8 : 0) + 2);
  routine = MixRoutineIndex(quality != 0, interpolation != 0, stereo != 0);
  mix_ = portableLoops ? kMixRoutines[routine].mix : SelectMixRoutine(routine);
  // The mono routine keeps the chosen quality and interpolation and differs only in its output
  // layout.
  const int mono = MixRoutineIndex(quality != 0, interpolation != 0, false);
  monoMix_ = portableLoops ? kMixRoutines[mono].mix : SelectMixRoutine(mono);
  // A stereo frame takes two accumulator entries, so only half as many frames fit in a chunk.
  chunkFrames = stereo ? kAccumEntries / 2 : kAccumEntries;
  // These copies hold the output format until the next Prepare, even if SetOutput changes stereo
  // or bits meanwhile.
  outStereo = stereo != 0;
  outBits = bits == 16 ? 16 : 8;
  tickLeft = 0;
  DebugTrace("used mixer:%s (%d)", kMixRoutines[routine].name, routine);
  echo.Prepare(outStereo);
}

// Gives up the echo's lines but keeps its taps and all voices; ReleaseOnClose drops those too.
void ChannelMixer::ReleaseOnStop() {
  std::lock_guard guard(lock_);
  echo.FreeLines();
}

// Loaded samples and their handles survive this; Init, FreeSample or the destructor releases them.
void ChannelMixer::ReleaseOnClose() {
  std::lock_guard guard(lock_);
  std::fill(std::begin(voices), std::end(voices), MIXVOICE{});
  std::fill(std::begin(filters), std::end(filters), VoiceFilter{});
  sounding_.store(0, std::memory_order_relaxed);
  echo.FreeLines();
  echo.FreeTaps();
}

// Takes the lowest free slot, so a freed handle is soon given out again. On failure the slot stays
// empty, the last error is set and -1 is returned.
int16_t ChannelMixer::LoadSample(void* data, uint32_t length, uint32_t loopStart, uint32_t loopEnd,
                                 uint16_t flags) {
  std::lock_guard guard(lock_);
  int handle = 1;
  while (handle < kSampleSlots && samples[handle] != nullptr) ++handle;
  if (handle == kSampleSlots) {
    SetMyLastError(QX_ERR_TOO_MANY_SAMPLES);
    return -1;
  }
  // Null data is accepted only for an empty sample.
  if (data == nullptr && length != 0) {
    SetMyLastError(QX_ERR_SAMPLE_LOAD);
    return -1;
  }
  const bool wide = quality != 0;
  void* block = StoreSample(data, length, loopStart, loopEnd, flags, wide);
  if (block == nullptr) {
    SetMyLastError(QX_ERR_NO_MEMORY);
    return -1;
  }
  samples[handle] = block;
  sampleLength[handle] = length;
  // The stored form is remembered per sample because quality may change before the release, which
  // needs the form the block was made in.
  sampleWide[handle] = wide;
  return static_cast<int16_t>(handle);
}

void ChannelMixer::FreeSample(int16_t handle) {
  std::lock_guard guard(lock_);
  if (!ValidHandle(handle)) return;
  ReleaseSample(samples[handle], sampleLength[handle], sampleWide[handle]);
  samples[handle] = nullptr;
  sampleLength[handle] = 0;
}

// The lock covers only the lookup. The pointer is good until the sample is freed or Init runs.
void* ChannelMixer::GetSampleData(int16_t handle) {
  std::lock_guard guard(lock_);
  return ValidHandle(handle) ? samples[handle] : nullptr;
}

void ChannelMixer::ClearVoice(uint8_t voice) {
  if (voice >= kVoices) return;
  std::lock_guard guard(lock_);
  voices[voice] = MIXVOICE{};
  filters[voice] = VoiceFilter{};
  SyncSounding(voice);
}

void ChannelMixer::SetVoiceVolume(uint8_t voice, uint8_t volume) {
  if (voice >= kVoices) return;
  std::lock_guard guard(lock_);
  voices[voice].volume = volume;
}

void ChannelMixer::SetVoiceFrequency(uint8_t voice, uint32_t hz) {
  if (voice >= kVoices) return;
  std::lock_guard guard(lock_);
  // Frequency 0 resets the whole voice, including volume and pan, so setting a frequency
  // afterwards does not bring the note back; that takes a new StartVoice.
  if (hz == 0) {
    voices[voice] = MIXVOICE{};  // silent at once, sample forgotten
    filters[voice] = VoiceFilter{};
  } else {
    voices[voice].frequency = hz;
  }
  SyncSounding(voice);
}

void ChannelMixer::SetVoicePan(uint8_t voice, uint8_t pan) {
  if (voice >= kVoices) return;
  std::lock_guard guard(lock_);
  voices[voice].pan = pan;
}

// Leaves the filter's history y1 and y2 alone, so a sounding note carries on through the change.
void ChannelMixer::SetVoiceFilter(uint8_t voice, uint16_t cutoff, uint8_t resonance) {
  if (voice >= kVoices) return;
  std::lock_guard guard(lock_);
  filters[voice].cutoff = cutoff;
  filters[voice].resonance = std::min<uint8_t>(resonance, 127);
}

void ChannelMixer::StartVoice(uint8_t voice, int16_t sample, uint32_t startPos, uint32_t length,
                              uint32_t loopStart, uint32_t loopEnd, uint16_t flags) {
  // A start at or past the end is ignored and whatever the voice was playing goes on. This also
  // covers length 0.
  if (voice >= kVoices || startPos >= length) return;
  // A loop may not run past the data: length 1000 with loopEnd 1200 loops to 1000. Without VF_LOOP
  // the value is kept as given.
  if ((flags & VF_LOOP) && loopEnd > length) loopEnd = length;
  std::lock_guard guard(lock_);
  MIXVOICE& v = voices[voice];
  v.flags = flags;
  v.sample = sample;
  v.startPos = startPos;
  v.length = length;
  v.loopStart = loopStart;
  v.loopEnd = loopEnd;
  // Only requests the start; active is not touched here. SyncSounding counts the request, so
  // IsVoiceActive reports the voice at once.
  v.restart = 1;
  filters[voice].y1 = filters[voice].y2 = 0;  // a new start rings nothing of the old one
  SyncSounding(voice);
}

// Reads the bit mask without the lock, so callers never wait for the mixer, but the answer may be
// slightly out of date.
int ChannelMixer::IsVoiceActive(uint8_t voice) const {
  if (voice >= kVoices) return 0;
  return static_cast<int>((sounding_.load(std::memory_order_relaxed) >> voice) & 1);
}

// Returns 0 when the client was entered and 1 when every entry is taken. A client added twice
// holds two entries and needs two removals.
int ChannelMixer::AddTickClient(cBasePlayer* client) {
  std::lock_guard guard(lock_);
  for (cBasePlayer*& entry : clients) {
    if (entry == nullptr) {
      entry = client;
      return 0;
    }
  }
  return 1;
}

void ChannelMixer::RemoveTickClient(cBasePlayer* client) {
  std::lock_guard guard(lock_);
  for (cBasePlayer*& entry : clients) {
    if (entry == client) {
      entry = nullptr;
      return;
    }
  }
}

void ChannelMixer::SetSeparation(int32_t value) {
  std::lock_guard guard(lock_);
  separation = value;
}

void ChannelMixer::SetBalance(int32_t value) {
  DebugTrace("balance:%x", static_cast<unsigned>(value));
  std::lock_guard guard(lock_);
  balance = value;
}

void ChannelMixer::SetMasterVolume(int32_t value) {
  std::lock_guard guard(lock_);
  masterVolume = value;
}

// Every writer holds the lock, so a plain load and store do; only the readers go without it.
void ChannelMixer::SyncSounding(int index) {
  const MIXVOICE& v = voices[index];
  // The 64-bit one matters: shifting a plain int would fail for voices from 32 up.
  const uint64_t bit = uint64_t{1} << index;
  const uint64_t was = sounding_.load(std::memory_order_relaxed);
  // A voice counts as sounding while it plays or waits to start. Voice 3 sets or clears 0x8 and
  // leaves the other bits as they were.
  const uint64_t now = (v.active || v.restart) ? was | bit : was & ~bit;
  if (now != was) sounding_.store(now, std::memory_order_relaxed);
}

// Takes no lock itself, so the caller must hold it. A pending restart is kept, and such a voice
// still counts as sounding.
void ChannelMixer::StopVoice(int index) {
  voices[index].position = 0;
  voices[index].active = 0;
  SyncSounding(index);
}
