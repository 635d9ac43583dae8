// The exported non-virtual operations of cPlrMod. Every cPlrMod the library hands out is a
// ModPlayer.
#include "playback/mod_player.h"

void cPlrMod::GetInfo(MODINFO* info) {
  static_cast<ModPlayer*>(this)->Info(info);
}
