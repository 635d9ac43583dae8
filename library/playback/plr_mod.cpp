// The exported non-virtual operations of cPlrMod. Every cPlrMod the library hands out is a ModPlayer.
#include "playback/mod_player.h"

void cPlrMod::GetInfo(MODINFO* info) {
  static_cast<ModPlayer*>(this)->Info(info);
}

void cPlrMod::FXInit() {}

uint32_t cPlrMod::FXLoad(const char*, const void*, uint32_t) {
  return 0;
}

uint32_t cPlrMod::FXPlay(uint32_t, uint32_t) {
  return 0;
}

void cPlrMod::FXStop(uint32_t, uint32_t) {}

void cPlrMod::FXFree(uint32_t) {}
