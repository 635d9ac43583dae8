/*
 * Connects three device pages to the shared setup context. Each Init copies settings into members
 * or fills a combo box, the controls are bound to members or context fields, and Apply, where a
 * page has one, converts the values back. The wave page goes through WaveOptions, which
 * SplitOptions reads from the packed option word and BuildOptions packs again. The volume page
 * converts between the 16-bit setting and per cent.
 */
#include "setup/device_pages.h"

#include <algorithm>
#include <cstdio>

#include "qx.h"

WaveOptions SplitOptions(uint64_t word) {
  WaveOptions o;
  o.rate = static_cast<uint32_t>(word & QX_OPT_RATE_MASK);
  o.sixteenBit = (word & QX_OPT_16BIT) != 0;
  o.stereo = (word & QX_OPT_STEREO) != 0;
  o.interpolation = (word & QX_OPT_INTERPOLATION) != 0;
  o.highQuality = (word & QX_OPT_QUALITY) != 0;
  o.callbackFunction = (word & QX_OPT_CALLBACK) != 0;
  // Shift binds tighter than &, so the field is moved down first and then masked.
  o.bufferCount =
      static_cast<uint32_t>(word >> QX_OPT_BUFFER_COUNT_SHIFT & QX_OPT_BUFFER_COUNT_MASK);
  o.bufferMs = static_cast<uint32_t>(word >> QX_OPT_BUFFER_MS_SHIFT & QX_OPT_BUFFER_MS_MASK);
  return o;
}

// The word starts from the rate alone, so just the parts held in WaveOptions get into it. Of each
// pair, such as stereo and mono, exactly one constant is added.
uint64_t BuildOptions(const WaveOptions& o) {
  uint64_t word = o.rate & QX_OPT_RATE_MASK;
  word |= o.sixteenBit ? QX_OPT_16BIT : QX_OPT_8BIT;
  word |= o.stereo ? QX_OPT_STEREO : QX_OPT_MONO;
  if (o.interpolation) word |= QX_OPT_INTERPOLATION;
  if (o.highQuality) word |= QX_OPT_QUALITY;
  word |= o.callbackFunction ? QX_OPT_CALLBACK : QX_OPT_THREAD;
  word |= QxOptionBuffers(o.bufferMs, o.bufferCount);
  return word;
}

// Relies on kWaveRates being in ascending order: 46000 gives index 5 (44100), and 8000 keeps index
// 0 (11025).
int RateIndex(uint32_t rate) {
  int index = 0;
  for (size_t i = 0; i < kWaveRates.size(); ++i)
    if (static_cast<uint32_t>(kWaveRates[i]) <= rate) index = static_cast<int>(i);
  return index;
}

// Adding half the divisor rounds to the nearest per cent.
int VolumePercent(uint16_t volume) {
  return (volume * 100 + 0xFFFF / 2) / 0xFFFF;
}

// The division cuts off, but VolumePercent rounds the loss away: 50 gives 32767, which reads as 50
// again.
uint16_t VolumeOfPercent(int percent) {
  return static_cast<uint16_t>(std::clamp(percent, 0, 100) * 0xFFFF / 100);
}

// ---- SndProperties ----

SndPropertiesPage::SndPropertiesPage(SetupContext& c)
    : SetupPage("SndProperties", 1500,
                {BindSlider(IDC_VOLUME_SLIDER, BoundField::Of(percent_), 0, 100, 10, 10,
                            IDC_VOLUME_VALUE),
                 BindCheckBox(IDC_WRITER_SETUP_FIRST, BoundField::Of(c.writerSetupFirst), {}),
                 BindPushButton(IDC_GENERAL_SETTINGS, BoundField::Of(c.generalSetupOpen))}),
      context_(c) {}

void SndPropertiesPage::Init(PageControls& window) {
  (void)window;
  percent_ = VolumePercent(context_.settings->volume);
}

// A volume of 32768 shows as 50 per cent, and writing that back would store 32767.
void SndPropertiesPage::Apply() {
  // An unmoved slider keeps the volume exactly as it was, not its nearest per cent.
  if (percent_ == VolumePercent(context_.settings->volume)) return;
  context_.settings->volume = VolumeOfPercent(percent_);
  if (context_.applyVolume) context_.applyVolume();
}

// Ignored while the general setup is open. The button is disabled during the call, and the flag is
// read again afterwards, so it stays disabled if the setup is still open then.
void SndPropertiesPage::OnButton(int control) {
  if (control != IDC_GENERAL_SETTINGS || !context_.openGeneralSetup || context_.generalSetupOpen)
    return;
  PageControls* w = window();
  if (w != nullptr) w->SetEnabled(control, false);
  context_.openGeneralSetup();
  if (w != nullptr) w->SetEnabled(control, context_.generalSetupOpen == 0);
}

// ---- WinWave ----

WinWavePage::WinWavePage(SetupContext& c)
    : SetupPage("WinWave", 1400,
                {BindCombo(IDC_RATE_BOX, BoundField::Of(rateIndex_)),
                 BindSlider(IDC_BUFFER_LENGTH_SLIDER, BoundField::Of(bufferMs_), 100, 1000, 50, 100,
                            IDC_BUFFER_LENGTH_VALUE),
                 BindSlider(IDC_BUFFER_COUNT_SLIDER, BoundField::Of(bufferCount_), 3, 15, 1, 1,
                            IDC_BUFFER_COUNT_VALUE),
                 BindRadioGroup(IDC_MONO, BoundField::Of(stereo_), {IDC_MONO, IDC_STEREO}),
                 BindRadioGroup(IDC_8BIT, BoundField::Of(sixteenBit_), {IDC_8BIT, IDC_16BIT}),
                 BindRadioGroup(IDC_CALLBACK_THREAD, BoundField::Of(callbackFunction_),
                                {IDC_CALLBACK_THREAD, IDC_CALLBACK_FUNCTION}),
                 BindCheckBox(IDC_INTERPOLATION, BoundField::Of(interpolation_), {}),
                 BindCheckBox(IDC_HIGH_QUALITY, BoundField::Of(highQuality_), {})}),
      context_(c) {}

void WinWavePage::Init(PageControls& window) {
  // Without a device word, zero is split instead: the first rate is selected and the switches are
  // off.
  const WaveOptions o =
      SplitOptions(context_.deviceOptions != nullptr ? *context_.deviceOptions : 0);
  rateIndex_ = RateIndex(o.rate);
  stereo_ = o.stereo;
  sixteenBit_ = o.sixteenBit;
  callbackFunction_ = o.callbackFunction;
  interpolation_ = o.interpolation;
  highQuality_ = o.highQuality;
  bufferMs_ = static_cast<int32_t>(o.bufferMs);
  bufferCount_ = static_cast<int32_t>(o.bufferCount);
  window.ComboClear(IDC_RATE_BOX);
  for (int32_t rate : kWaveRates) {
    char text[32];
    std::snprintf(text, sizeof text, "%d Khz", rate);
    window.ComboAdd(IDC_RATE_BOX, text);
  }
  window.ComboSelect(IDC_RATE_BOX, rateIndex_);
}

void WinWavePage::Apply() {
  if (context_.deviceOptions == nullptr) return;
  WaveOptions o;
  // The clamp keeps the table access in range, so an index of -1 would give 11025.
  o.rate = static_cast<uint32_t>(
      kWaveRates[std::clamp<int32_t>(rateIndex_, 0, static_cast<int32_t>(kWaveRates.size()) - 1)]);
  o.stereo = stereo_ != 0;
  o.sixteenBit = sixteenBit_ != 0;
  o.callbackFunction = callbackFunction_ != 0;
  o.interpolation = interpolation_ != 0;
  o.highQuality = highQuality_ != 0;
  // The slider ranges, 100 to 1000 ms and 3 to 15 buffers, fit the 12 and 4 bits these parts have.
  o.bufferMs = static_cast<uint32_t>(bufferMs_);
  o.bufferCount = static_cast<uint32_t>(bufferCount_);
  *context_.deviceOptions = BuildOptions(o);
}

// ---- PlrMod ----

PlrModPage::PlrModPage(SetupContext& c) : SetupPage("PlrMod", 1100, {}), context_(c) {}

void PlrModPage::Init(PageControls& window) {
  window.ComboClear(IDC_DEVICE_BOX);
  int selection = -1;
  if (context_.listDevices) {
    const std::vector<SetupDevice> devices = context_.listDevices();
    for (size_t i = 0; i < devices.size(); ++i) {
      window.ComboAdd(IDC_DEVICE_BOX, devices[i].name);
      // The box works with list positions, the context with the device's own index: for devices 2
      // and 5 and a configured 5, position 1 is selected. Without a match nothing is.
      if (devices[i].index == context_.deviceIndex) selection = static_cast<int>(i);
    }
  }
  window.ComboSelect(IDC_DEVICE_BOX, selection);
}
