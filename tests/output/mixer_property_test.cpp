// Whatever positions, steps, lengths and loop points the voices are given, the mixer reads only the
// frames a sample has stored. Under AddressSanitizer the slack behind each guard is poisoned, so a
// stray read fails the test; UBSan watches the position arithmetic.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "mixer_rig.h"

namespace {

class Chaos {
 public:
  explicit Chaos(uint32_t seed) : rng_(seed) {}

  uint32_t Below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(rng_() % n); }
  bool OneIn(uint32_t n) { return Below(n) == 0; }
  template <class T, size_t N>
  T Pick(const T (&values)[N]) {
    return values[Below(N)];
  }

  uint32_t Length() {
    static const uint32_t kLengths[] = {0, 1, 2, 3, 5, 31, 32, 33, 63, 64, 65, 100, 777, 4096};
    if (OneIn(40)) return ChannelMixer::kMaxFrames + 1 + Below(100);  // longer than a voice mixes
    return OneIn(3) ? Below(5000) : Pick(kLengths);
  }
  // Anything from 0 to beyond the length, and now and then the extremes.
  uint32_t Point(uint32_t length) {
    if (OneIn(20)) return UINT32_MAX - Below(4);
    if (OneIn(20)) return 1u << (20 + Below(12));
    return Below(length * 2 + 3);
  }
  uint16_t Flags() {
    static const uint16_t kBits[] = {0x08, 0x10, 0x40, 0x200, 0x400, 0x01, 0x80};
    uint16_t f = 0;
    for (uint16_t b : kBits)
      if (OneIn(3)) f |= b;
    return f;
  }
  uint32_t Frequency(uint32_t rate) {
    switch (Below(6)) {
      case 0:
        return 0;
      case 1:
        return 1 + Below(100);
      case 2:
        return rate;
      case 3:
        return rate * (1 + Below(64));
      case 4:
        return UINT32_MAX - Below(1000);
      default:
        return 1 + Below(200000);
    }
  }

 private:
  std::mt19937 rng_;
};

struct Loaded {
  int16_t handle;
  uint32_t length;
};

void LoadSome(Chaos& chaos, ChannelMixer& mixer, std::vector<Loaded>& loaded) {
  for (uint32_t n = 1 + chaos.Below(6); n > 0; --n) {
    uint32_t length = chaos.Length();
    uint16_t flags = static_cast<uint16_t>(chaos.Below(8) | (chaos.Flags() & 0x50));
    std::vector<uint8_t> data((size_t{length} + 64) * ((flags & 1) ? 2 : 1));
    for (uint8_t& b : data) b = static_cast<uint8_t>(chaos.Below(256));
    int16_t h =
        mixer.LoadSample(data.data(), length, chaos.Point(length), chaos.Point(length), flags);
    if (h > 0) loaded.push_back({h, length});
  }
}

void Disturb(Chaos& chaos, MixerRig& rig, const std::vector<Loaded>& loaded) {
  ChannelMixer& m = rig.mixer;
  for (uint32_t n = chaos.Below(12); n > 0; --n) {
    const uint8_t v = static_cast<uint8_t>(chaos.Below(70));  // a few beyond the 64 voices
    int16_t sample =
        loaded.empty() ? 1 : loaded[chaos.Below(static_cast<uint32_t>(loaded.size()))].handle;
    uint32_t stored = 0;
    for (const Loaded& l : loaded)
      if (l.handle == sample) stored = l.length;
    if (chaos.OneIn(8)) sample = static_cast<int16_t>(chaos.Pick({-3, 0, 127, 200, 32767}));
    // The voice's own length may disagree with the stored one.
    uint32_t length = chaos.OneIn(4) ? chaos.Point(stored) : stored;
    switch (chaos.Below(6)) {
      case 0:
      case 1:
        m.StartVoice(v, sample, chaos.OneIn(3) ? chaos.Point(length) : chaos.Below(length + 1),
                     length, chaos.Point(length), chaos.Point(length), chaos.Flags());
        [[fallthrough]];
      case 2:
        m.SetVoiceFrequency(v, chaos.Frequency(rig.format.rate));
        break;
      case 3:
        m.SetVoiceVolume(v, static_cast<uint8_t>(chaos.Below(256)));
        m.SetVoicePan(v, static_cast<uint8_t>(chaos.Below(256)));
        break;
      case 4:
        m.ClearVoice(v);
        break;
      default:
        m.SetMasterVolume(static_cast<int32_t>(chaos.Below(200)) - 20);
        m.SetBalance(static_cast<int32_t>(chaos.Below(200)) - 100);
        m.SetSeparation(static_cast<int32_t>(chaos.Below(200)) - 100);
        break;
    }
  }
}

class MixerProperty : public ::testing::TestWithParam<uint32_t> {};

TEST_P(MixerProperty, ReadsOnlyStoredFramesWhateverTheVoicesSay) {
  Chaos chaos(GetParam());
  bool sounded = false;  // the chaos still makes sound now and then
  for (int round = 0; round < 30; ++round) {
    static const uint32_t kRates[] = {1, 100, 8000, 22050, 44100, 48000, 65535};
    MixerFormat f{chaos.Pick(kRates), chaos.OneIn(2), chaos.OneIn(2), chaos.OneIn(2),
                  chaos.OneIn(2)};
    MixerRig rig(f, 32 + chaos.Below(224));
    std::vector<Loaded> loaded;
    LoadSome(chaos, rig.mixer, loaded);
    rig.client.onTick = [&](int) {
      if (chaos.OneIn(2)) Disturb(chaos, rig, loaded);
    };
    rig.mixer.Prepare();
    for (int r = 0; r < 12; ++r) {
      uint32_t frames = 1 + chaos.Below(2500);
      if (f.sixteenBit) {
        for (int16_t v : rig.Render16(frames)) sounded |= v != 0;
      } else {
        for (uint8_t v : rig.Render8(frames)) sounded |= v != 0x80;
      }
      // The host side changes voices between renders, in the middle of tick periods.
      if (chaos.OneIn(2)) Disturb(chaos, rig, loaded);
      if (chaos.OneIn(6) && !loaded.empty()) {
        rig.mixer.FreeSample(loaded.back().handle);
        loaded.pop_back();
      }
    }
  }
  EXPECT_TRUE(sounded);
}

INSTANTIATE_TEST_SUITE_P(Seeds, MixerProperty, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

}  // namespace
