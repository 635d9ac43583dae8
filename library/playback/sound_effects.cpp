// Sound effects: a library-wide table of mono WAV samples played over the music.
#include "playback/mod_player.h"

void cPlrMod::FXInit() {}

uint32_t cPlrMod::FXLoad(const char*, const void*, uint32_t) {
  return 0;
}

uint32_t cPlrMod::FXPlay(uint32_t, uint32_t) {
  return 0;
}

void cPlrMod::FXStop(uint32_t, uint32_t) {}

void cPlrMod::FXFree(uint32_t) {}
