// The Devices Setup pages: SndProperties (the global volume), WinWave (the wave-output device's
// option word, split into its parts and built again) and PlrMod (the library's module devices).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "setup/setup_context.h"
#include "setup/setup_page.h"

enum SndPropertiesControl : int {
  IDC_VOLUME_VALUE = 1503,
  IDC_VOLUME_SLIDER = 1504,
  IDC_WRITER_SETUP_FIRST = 1507,
  IDC_GENERAL_SETTINGS = 1510,
};

enum WinWaveControl : int {
  IDC_RATE_BOX = 1401,
  IDC_MONO = 1404,
  IDC_STEREO = 1405,
  IDC_8BIT = 1406,
  IDC_16BIT = 1407,
  IDC_BUFFER_COUNT_VALUE = 1408,
  IDC_BUFFER_COUNT_SLIDER = 1409,
  IDC_BUFFER_LENGTH_VALUE = 1410,
  IDC_BUFFER_LENGTH_SLIDER = 1411,
  IDC_CALLBACK_THREAD = 1412,
  IDC_CALLBACK_FUNCTION = 1413,
  IDC_INTERPOLATION = 1022,
  IDC_HIGH_QUALITY = 1023,
};

enum PlrModControl : int { IDC_DEVICE_BOX = 1101 };

// The option word's parts.
struct WaveOptions {
  uint32_t rate = 0;  // Hz
  bool sixteenBit = false, stereo = false, interpolation = false, highQuality = false;
  bool callbackFunction = false;
  uint32_t bufferCount = 0;  // 4 bits
  uint32_t bufferMs = 0;     // 12 bits
};
WaveOptions SplitOptions(uint64_t word);
uint64_t BuildOptions(const WaveOptions& options);

inline constexpr std::array<int32_t, 8> kWaveRates = {11025, 16000, 22050, 32000,
                                                      33075, 44100, 48000, 50000};
// The rate box's choice for a configured rate: the last rate not above it (the first below all).
int RateIndex(uint32_t rate);

// The volume setting (0..0xFFFF) in per cent and back.
int VolumePercent(uint16_t volume);
uint16_t VolumeOfPercent(int percent);

class SndPropertiesPage : public SetupPage {
 public:
  explicit SndPropertiesPage(SetupContext& context);
  void Init(PageControls& window) override;
  void Apply() override;
  void OnButton(int control) override;

 private:
  SetupContext& context_;
  int32_t percent_ = 0;
};

class WinWavePage : public SetupPage {
 public:
  explicit WinWavePage(SetupContext& context);
  void Init(PageControls& window) override;
  void Apply() override;

 private:
  SetupContext& context_;
  int32_t rateIndex_ = 0;
  int32_t stereo_ = 0, sixteenBit_ = 0, callbackFunction_ = 0;  // radio positions
  uint8_t interpolation_ = 0, highQuality_ = 0;
  int32_t bufferMs_ = 0, bufferCount_ = 0;
};

// Lists the devices that can play modules; the choice is only shown, not applied.
class PlrModPage : public SetupPage {
 public:
  explicit PlrModPage(SetupContext& context);
  void Init(PageControls& window) override;

 private:
  SetupContext& context_;
};
