/*
 * Puts a ChannelMixer behind the device interface and counts the frames it delivers. Configure
 * sets the output format, Start zeroes the clock and prepares the mixer, and each Render call then
 * moves the clock on. No thread or timer is involved, so nothing advances between Render calls.
 */
#include "support/offline_device.h"

#include "output/device_options.h"

OfflineDevice::OfflineDevice() {
  name = "Offline";
  description = "renders on request";
  caps = 0;
}

int OfflineDevice::Open() {
  framesRendered = 0;
  return mixer.Init() != 0 ? QX_OK : QX_ERR_MIXER_INIT;
}

void OfflineDevice::Close() {
  mixer.ReleaseOnClose();
}

uint64_t OfflineDevice::GetPosition() {
  const uint32_t rate = mixer.Output().rate;
  // Milliseconds, multiplied before dividing to keep precision: 22050 frames at 44100 Hz give 500.
  // A rate of 0 reads as position 0.
  return rate != 0 ? framesRendered * 1000 / rate : 0;
}

void OfflineDevice::Configure(uint64_t options, const REVERBVALUES* echo) {
  const DeviceOptions o = DecodeOptions(options);
  const MixerOutput before = mixer.Output();
  // A negative value means the option word leaves the setting open, so the mixer's present one
  // stays.
  const bool stereo = o.stereo >= 0 ? o.stereo == 1 : before.stereo;
  const bool sixteenBit = o.sixteenBit >= 0 ? o.sixteenBit == 1 : before.sixteenBit;
  mixer.SetOutput(o.rate, stereo, sixteenBit, o.interpolation, o.quality);
  mixer.SetupEcho(echo);
}

int16_t OfflineDevice::LoadSample(void* data, uint32_t length, uint32_t loopStart, uint32_t loopEnd,
                                  uint16_t flags) {
  return mixer.LoadSample(data, length, loopStart, loopEnd, flags);
}

void OfflineDevice::Start() {
  framesRendered = 0;
  mixer.Prepare();
}

void OfflineDevice::Stop() {
  mixer.ReleaseOnStop();
}

uint32_t OfflineDevice::FrameBytes() const {
  return mixer.FrameBytes();
}

void OfflineDevice::Render(uint8_t* out, uint32_t bytes) {
  const uint32_t done = mixer.Render(out, 0, bytes);
  // Counts what the mixer reports as rendered, not what was asked for.
  framesRendered += done / FrameBytes();
}
