#include "fuzz_host.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {
// 22050 Hz, stereo, 16-bit, interpolation, output thread, 8-bit store, 4 buffers of 50 ms.
constexpr int64_t kOptions = 0x0000040320E85622;
}  // namespace

cQXEngine* FuzzEngine() {
  static cQXEngine* engine = [] {
    setenv("QX_AUDIO", "wav:/dev/null", 1);
    return qxCreateEngine();
  }();
  return engine;
}

cBasePlayer* FuzzPlayer() {
  return FuzzEngine()->CreatePlayer(0, 1, kOptions, nullptr);
}

void PlayFor(cBasePlayer* player, uint32_t ms) {
  player->SetOptions(3, 0);  // one pass of the song, no repeat
  player->Play();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    uint32_t percent = 0, minutes = 0, seconds = 0, millis = 0;
    player->GetProgress(&percent);
    player->GetTime(&minutes, &seconds, &millis);
    uint32_t played = minutes * 60000 + seconds * 1000 + millis;
    if (percent >= 100 || played >= ms || std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  player->Stop();
}

std::vector<uint8_t> TinyMod() {
  std::vector<uint8_t> mod(1084 + 1024 + 64, 0);
  std::memcpy(mod.data(), "fuzz seed", 9);
  uint8_t* s = mod.data() + 20;  // sample 1: 32 words, looping, full volume
  s[23] = 32;
  s[25] = 64;
  s[29] = 32;
  mod[950] = 1;  // one order
  std::memcpy(mod.data() + 1080, "M.K.", 4);
  uint8_t* cell = mod.data() + 1084;
  const uint16_t periods[4] = {428, 381, 339, 320};
  for (int r = 0; r < 4; ++r, cell += 16 * 4) {
    cell[0] = static_cast<uint8_t>(periods[r] >> 8);
    cell[1] = static_cast<uint8_t>(periods[r]);
    cell[2] = 0x10;
  }
  for (int i = 0; i < 64; ++i) mod[1084 + 1024 + i] = static_cast<uint8_t>(i < 32 ? 60 : -60);
  return mod;
}
