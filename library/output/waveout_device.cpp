#include "output/waveout_device.h"

#include <new>

#include "engine/factories.h"

namespace {
const char kName[] = "ZerOroriz32";
const char kDescription[] =
    "VazIvov32 PCM device v0.5\n"
    "Software mixer for 64 voices on the system's wave output\n"
    "(ALSA, a WAV file or a null sink, chosen by QX_AUDIO)";
}  // namespace

cBasePCMDev* CreateWaveOutDevice() {
  return new (std::nothrow) WaveOutDevice();
}

void DestroyWaveOutDevice(cBasePCMDev* device) {
  delete static_cast<WaveOutDevice*>(device);
}

WaveOutDevice::WaveOutDevice() {
  name = kName;
  description = kDescription;
  caps = 0x50000000;
}

WaveOutDevice::~WaveOutDevice() = default;

int WaveOutDevice::Detect() { return 1; }
int WaveOutDevice::Open() { return QX_ERR_DEVICE_OPEN; }
void WaveOutDevice::Close() {}
void WaveOutDevice::Flush() {}
uint64_t WaveOutDevice::GetPosition() { return 0; }
void WaveOutDevice::Configure(uint64_t, const REVERBVALUES*) {}
int16_t WaveOutDevice::LoadSample(void*, uint32_t, uint32_t, uint32_t, uint16_t) { return -1; }
void WaveOutDevice::FreeSample(int16_t) {}
void* WaveOutDevice::GetSampleData(int16_t) { return nullptr; }
void WaveOutDevice::ClearVoice(uint8_t) {}
void WaveOutDevice::SetVoiceVolume(uint8_t, uint8_t) {}
void WaveOutDevice::SetVoiceFrequency(uint8_t, uint32_t) {}
void WaveOutDevice::SetVoicePan(uint8_t, uint8_t) {}
void WaveOutDevice::StartVoice(uint8_t, int16_t, uint32_t, uint32_t, uint32_t, uint32_t, uint16_t) {}
int WaveOutDevice::IsVoiceActive(uint8_t) { return 0; }
void WaveOutDevice::Start() {}
void WaveOutDevice::Pause(int) {}
void WaveOutDevice::Stop() {}
int WaveOutDevice::AddTickClient(cBasePlayer*) { return 0; }
void WaveOutDevice::RemoveTickClient(cBasePlayer*) {}
void WaveOutDevice::SetSeparation(int32_t) {}
void WaveOutDevice::SetBalance(int32_t) {}
void WaveOutDevice::SetMasterVolume(int32_t) {}
