// What the engine creates: its wave-output device and module players.
#pragma once

#include "qx.h"

// The VazIvov32 wave-output device (engine device index 1); null when memory fails.
cBasePCMDev* CreateWaveOutDevice();
void DestroyWaveOutDevice(cBasePCMDev* device);

// A module player in entry slot of engine's player table, bound to device (which may be null).
cPlrMod* CreateModPlayer(cQXEngine* engine, int slot, cBasePCMDev* device);
