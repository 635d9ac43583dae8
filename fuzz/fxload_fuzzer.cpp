// Loads one input as a sound effect over a playing module and starts it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  static cBasePlayer* player = [] {
    static std::vector<uint8_t> mod = TinyMod();
    cBasePlayer* p = FuzzPlayer();
    p->Load(nullptr, mod.data(), static_cast<uint32_t>(mod.size()));
    return p;
  }();
  auto* plr = static_cast<cPlrMod*>(player);
  uint32_t entry = plr->FXLoad(nullptr, data, static_cast<uint32_t>(size));
  if (entry != 0) {
    plr->FXPlay(entry, 0);
    plr->FXFree(entry);
  }
  return 0;
}
