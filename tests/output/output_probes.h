// The tests' one way into the mixer's and the device's state: read-only views, named for what the
// tests check (the echo stage also writable, for its allocation hook). Both classes name these
// probes their friends; nothing else reaches past their operations.
#pragma once

#include <cstdint>

#include "output/channel_mixer.h"
#include "output/waveout_device.h"

struct ChannelMixerProbe {
  ChannelMixer& mixer;

  // What Prepare fixed for the run.
  int Routine() const { return mixer.routine; }
  uint8_t Shift() const { return mixer.shift; }
  int32_t AmpFactor() const { return mixer.ampFactor; }
  uint32_t ChunkFrames() const { return mixer.chunkFrames; }
  uint32_t TickLeft() const { return mixer.tickLeft; }  // frames until the next tick

  // The controls.
  uint8_t NumVoices() const { return mixer.numVoices; }
  int32_t MasterVolume() const { return mixer.masterVolume; }
  int32_t Separation() const { return mixer.separation; }
  int32_t Balance() const { return mixer.balance; }
  const cBasePlayer* Client(int i) const { return mixer.clients[i]; }

  const MIXVOICE& Voice(int v) const { return mixer.voices[v]; }
  const VoiceFilter& Filter(int v) const { return mixer.filters[v]; }
  Echo& EchoStage() const { return mixer.echo; }
};

struct WaveOutDeviceProbe {
  WaveOutDevice& device;

  ChannelMixer& Mixer() const { return device.mixer; }
  uint32_t Options() const { return device.options; }  // low 32 bits of the last option word
  int FunctionCallback() const { return device.functionCallback; }
  uint16_t BufferMs() const { return device.bufferMs; }
  uint16_t BufferCount() const { return device.bufferCount; }  // as configured

  // The ring of the open device.
  bool IsOpen() const { return device.waveOut != nullptr; }
  uint32_t BufferBytes() const { return device.bufferBytes; }
  uint16_t RingBuffers() const { return device.ringBuffers; }
  const uint8_t* BufferMemory() const { return device.bufferMemory; }
  const uint8_t* BufferData(int i) const { return device.bufferData[i]; }

  int Playing() const { return device.playing; }
  int Paused() const { return device.paused; }
  uint32_t Stopping() const { return device.stopping.load(); }
};
