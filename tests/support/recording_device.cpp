/*
 * Voice and sample calls append a Call, stamped with the current tick, to one shared log that
 * Calls later filters by kind and voice. LoadSample and FreeSample also keep a table indexed by
 * handle, and StartVoice and ClearVoice maintain the active flags. NextTick runs the attached
 * client before it advances the counter, so the client's first tick is logged as 0.
 */
#include "support/recording_device.h"

#include <cstring>

RecordingDevice::RecordingDevice() {
  name = "Recorder";
  description = "test device";
  caps = 0;
  // Slot 0 is a placeholder, so the first upload gets handle 1.
  samples.resize(1);
}

int RecordingDevice::Open() {
  ++opens;
  return openResult;
}

void RecordingDevice::Configure(uint64_t opts, const REVERBVALUES* echo) {
  options = opts;
  echoGiven = echo != nullptr;
}

int16_t RecordingDevice::LoadSample(void* data, uint32_t length, uint32_t loopStart,
                                    uint32_t loopEnd, uint16_t flags) {
  int live = 0;
  // A freed slot has length 0 and stops counting. A refused upload returns -1 and leaves no log
  // entry.
  for (size_t h = 1; h < samples.size(); ++h) live += samples[h].length != 0 ? 1 : 0;
  if (live >= maxSamples) return -1;
  Sample s;
  // Length counts frames: 100 frames with flag bit 0 set copy 200 bytes.
  size_t bytes = size_t{length} * ((flags & 1) ? 2 : 1);
  s.bytes.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + bytes);
  s.length = length;
  s.loopStart = loopStart;
  s.loopEnd = loopEnd;
  s.flags = flags;
  samples.push_back(std::move(s));
  auto handle = static_cast<int16_t>(samples.size() - 1);
  Call c{tick, Op::LoadSample, -1, static_cast<uint32_t>(handle)};
  c.length = length;
  c.loopStart = loopStart;
  c.loopEnd = loopEnd;
  c.flags = flags;
  calls.push_back(c);
  return handle;
}

void RecordingDevice::FreeSample(int16_t handle) {
  // Logged before the range check, so a bad handle still shows; -1 appears as 0xFFFFFFFF.
  calls.push_back({tick, Op::FreeSample, -1, static_cast<uint32_t>(handle)});
  // The slot is emptied but not removed, which keeps later handles valid.
  if (handle > 0 && static_cast<size_t>(handle) < samples.size()) samples[handle] = Sample{};
}

void* RecordingDevice::GetSampleData(int16_t handle) {
  if (handle <= 0 || static_cast<size_t>(handle) >= samples.size()) return nullptr;
  return samples[handle].bytes.data();
}

void RecordingDevice::ClearVoice(uint8_t voice) {
  calls.push_back({tick, Op::ClearVoice, voice, 0});
  if (voice < 64) active[voice] = false;
}

void RecordingDevice::SetVoiceVolume(uint8_t voice, uint8_t volume) {
  calls.push_back({tick, Op::SetVolume, voice, volume});
}

void RecordingDevice::SetVoiceFrequency(uint8_t voice, uint32_t hz) {
  calls.push_back({tick, Op::SetFrequency, voice, hz});
}

void RecordingDevice::SetVoicePan(uint8_t voice, uint8_t pan) {
  calls.push_back({tick, Op::SetPan, voice, pan});
}

void RecordingDevice::SetVoiceFilter(uint8_t voice, uint16_t cutoff, uint8_t resonance) {
  Call c{tick, Op::SetFilter, voice, cutoff};
  c.flags = resonance;
  calls.push_back(c);
}

void RecordingDevice::StartVoice(uint8_t voice, int16_t sample, uint32_t startPos, uint32_t length,
                                 uint32_t loopStart, uint32_t loopEnd, uint16_t flags) {
  Call c{tick, Op::StartVoice, voice, startPos};
  c.sample = sample;
  c.length = length;
  c.loopStart = loopStart;
  c.loopEnd = loopEnd;
  c.flags = flags;
  calls.push_back(c);
  // Voices from 64 up are logged but have no flag.
  if (voice < 64) active[voice] = true;
}

void RecordingDevice::NextTick() {
  if (client != nullptr) client->Tick();
  ++tick;
}

std::vector<RecordingDevice::Call> RecordingDevice::Calls(Op op, int voice) const {
  std::vector<Call> out;
  for (const Call& c : calls)
    if (c.op == op && (voice < 0 || c.voice == voice)) out.push_back(c);
  return out;
}
