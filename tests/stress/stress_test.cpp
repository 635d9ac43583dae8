// One host thread drives a playing player with every position, volume and effect operation in
// random order and timing while the device thread renders: run under ThreadSanitizer it must report
// no race, and under the other sanitizers nothing may crash or leak.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "qx.h"
#include "wavefile/wave_header.h"

namespace {

// 44100 Hz, stereo, 16-bit, interpolation, 16-bit store; 20 ms buffers x 3.
constexpr uint64_t kStereo16 = 44100 | QX_OPT_STEREO | QX_OPT_16BIT | QX_OPT_INTERPOLATION |
                               QX_OPT_THREAD | QX_OPT_QUALITY | QxOptionBuffers(20, 3);
constexpr uint64_t kThreadMode = QX_OPT_THREAD;
constexpr uint64_t kCallbackMode = QX_OPT_CALLBACK;  // wins over the thread

// A small 4-channel MOD: two patterns of notes on a looping sample, with a jump back to order 0.
std::vector<uint8_t> TwoPatternMod() {
  const int patterns = 2;
  std::vector<uint8_t> mod(1084 + patterns * 1024 + 256, 0);
  std::memcpy(mod.data(), "stress", 6);
  uint8_t* s = mod.data() + 20;
  s[23] = 128;  // 256 bytes
  s[25] = 64;
  s[29] = 128;  // loop over all of it
  mod[950] = 3;
  mod[952] = 0;
  mod[953] = 1;
  mod[954] = 0;
  std::memcpy(mod.data() + 1080, "M.K.", 4);
  const uint16_t periods[] = {428, 381, 339, 320, 285, 254, 226, 214};
  for (int p = 0; p < patterns; ++p)
    for (int r = 0; r < 64; ++r)
      for (int c = 0; c < 4; ++c) {
        uint8_t* cell = mod.data() + 1084 + p * 1024 + r * 16 + c * 4;
        if ((r + c) % 3 != 0) continue;
        uint16_t period = periods[(r + c + p) % 8];
        cell[0] = static_cast<uint8_t>(period >> 8);
        cell[1] = static_cast<uint8_t>(period);
        cell[2] = 0x10;
        if (r == 63 && c == 0 && p == 1) cell[2] |= 0x0B;  // jump to order 0
      }
  for (int i = 0; i < 256; ++i)
    mod[1084 + patterns * 1024 + i] = static_cast<uint8_t>((i * 7) ^ 0x55);
  return mod;
}

// 2000 bytes of 16-bit mono PCM in a RIFF WAVE image.
std::vector<uint8_t> EffectWav() {
  const wavefile::PcmHeaderBytes header = wavefile::PcmHeader({1, 22050, 16}, 2000);
  std::vector<uint8_t> wav(header.begin(), header.end());
  for (int i = 0; i < 1000; ++i) {
    const auto v = static_cast<uint16_t>((i % 50) * 600);
    wav.push_back(static_cast<uint8_t>(v));
    wav.push_back(static_cast<uint8_t>(v >> 8));
  }
  return wav;
}

void Stress(uint64_t mode, unsigned seed) {
  setenv("QX_AUDIO", "wav:/dev/null", 1);
  std::vector<uint8_t> mod = TwoPatternMod();
  std::vector<uint8_t> wav = EffectWav();
  cQXEngine* engine = qxCreateEngine();
  ASSERT_NE(engine, nullptr);
  std::mt19937 random(seed);
  auto pick = [&](int n) { return static_cast<int>(random() % n); };
  auto pause = [&] { std::this_thread::sleep_for(std::chrono::microseconds(pick(1500))); };

  for (int round = 0; round < 6; ++round) {
    auto* player = static_cast<cPlrMod*>(
        engine->CreatePlayer(0, QX_WAVEOUT_DEVICE, kStereo16 | mode, nullptr));
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->Load(nullptr, mod.data(), static_cast<uint32_t>(mod.size())), 0);
    MODINFO info;
    player->GetInfo(&info);
    uint32_t effect = player->FXLoad(nullptr, wav.data(), static_cast<uint32_t>(wav.size()));
    player->SetOptions(3, round % 2 ? 0x80000000u : 0);
    player->Play();
    for (int step = 0; step < 60; ++step) {
      uint32_t a = 0, b = 0, c = 0;
      switch (pick(13)) {
        case 0:
          player->Pause(1);
          break;
        case 1:
          player->Pause(0);
          break;
        case 2:
          player->SetOrder(pick(5) - 1);
          break;
        case 3:
          player->NextOrder();
          break;
        case 4:
          player->PrevOrder();
          break;
        case 5:
          player->SetVolume(pick(65));
          break;
        case 6:
          player->SetBalance(pick(129) - 64);
          break;
        case 7:
          if (effect != 0) player->FXPlay(effect, 0);
          break;
        case 8:
          player->GetProgress(&a);
          break;
        case 9:
          player->GetPosition(&a, &b);
          break;
        case 10:
          player->GetTime(&a, &b, &c);
          player->GetActiveVoices();
          break;
        case 11:
          player->SetOptions(pick(8), pick(2) ? 0xC0000000u : 0);
          break;
        default:
          player->SetSeparation(pick(65));
          break;
      }
      pause();
    }
    player->Pause(0);
    player->Stop();
    if (effect != 0) player->FXFree(effect);
    player->Unload();
    player->Delete();
  }
  engine->Destroy();
}

TEST(Stress, HostOperationsAgainstTheOutputThread) {
  Stress(kThreadMode, 1);
}

TEST(Stress, HostOperationsAgainstTheCallback) {
  Stress(kCallbackMode, 2);
}

}  // namespace
