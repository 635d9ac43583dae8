// Loads one input as a module through the public interface, takes its information and plays a little.
#include <cstddef>
#include <cstdint>

#include "fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  cBasePlayer* player = FuzzPlayer();
  if (player == nullptr) return 0;
  if (player->Load(nullptr, data, static_cast<uint32_t>(size)) == 0) {
    MODINFO info;
    static_cast<cPlrMod*>(player)->GetInfo(&info);
    uint32_t total = 0;
    player->GetTotalTime(&total);
    PlayFor(player, 500);
    player->Unload();
  }
  player->Delete();
  return 0;
}
