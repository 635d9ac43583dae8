// What both fuzz targets share: an engine whose device writes as fast as it can into /dev/null.
#pragma once

#include <cstdint>
#include <vector>

#include "qx.h"

// The engine of this process, made on first use with QX_AUDIO=wav:/dev/null.
cQXEngine* FuzzEngine();
// A player on the wave device at 22050 Hz stereo 16-bit with interpolation.
cBasePlayer* FuzzPlayer();
// Plays the loaded module until `ms` of output were rendered or the song ended, then stops.
void PlayFor(cBasePlayer* player, uint32_t ms);
// A tiny valid 4-channel MOD: one pattern, one looping sample, a few notes.
std::vector<uint8_t> TinyMod();
