/*
 * Builds the engine that ties a wave-output device to the players using it. The constructor fills
 * one entry of the device table; CreatePlayer looks a device up there, hands it to a new module
 * player and records that player in a second table. The destructor releases only the device this
 * engine made, not the players.
 */
#include <cstring>
#include <new>

#include "engine/factories.h"
#include "qx.h"

cBasePlayer::cBasePlayer() : copied(0), tempo(0), tempoFraction(0) {}
cBasePlayer::cBasePlayer(const cBasePlayer&) = default;
cBasePlayer& cBasePlayer::operator=(const cBasePlayer&) = default;

cBasePCMDev::cBasePCMDev() : name(nullptr), description(nullptr), caps(0) {}
cBasePCMDev::cBasePCMDev(const cBasePCMDev&) = default;
void cBasePCMDev::SetVoiceFilter(uint8_t, uint16_t, uint8_t) {}
cBasePCMDev& cBasePCMDev::operator=(const cBasePCMDev&) = default;

cQXEngine::cQXEngine() : devices{}, players{}, ownDevice_(CreateWaveOutDevice()) {
  devices[QX_WAVEOUT_DEVICE] = ownDevice_;
}

cQXEngine::~cQXEngine() {
  DestroyWaveOutDevice(ownDevice_);
}

// Starts with no owned device, so only the original releases the shared one; the assignment copies
// the tables and leaves ownership alone.
cQXEngine::cQXEngine(const cQXEngine& other) : ownDevice_(nullptr) {
  *this = other;
}

cQXEngine& cQXEngine::operator=(const cQXEngine& other) {
  std::memcpy(devices, other.devices, sizeof devices);
  std::memcpy(players, other.players, sizeof players);
  return *this;
}

void cQXEngine::Destroy() {
  delete this;
}

void cQXEngine::QueryPCMDevice(uint32_t index, uint32_t* caps, char* name, char* description) {
  // Cleared first, so an unknown or empty index reports zero caps and empty strings.
  if (caps) *caps = 0;
  if (name) *name = 0;
  if (description) *description = 0;
  if (index >= 16 || devices[index] == nullptr) return;
  const cBasePCMDev* device = devices[index];
  if (caps) *caps = device->caps;
  if (name && device->name) std::strcpy(name, device->name);
  if (description && device->description) std::strcpy(description, device->description);
}

cBasePlayer* cQXEngine::CreatePlayer(uint32_t type, uint32_t device, int64_t parameter,
                                     void* data) {
  int slot = 0;
  while (slot < 16 && players[slot] != nullptr) ++slot;
  if (slot == 16 || type != 0) return nullptr;
  // An index that names no device gives a player without one; its Load then fails with code 10.
  cBasePCMDev* bound = device < 16 ? devices[device] : nullptr;
  cPlrMod* player = CreateModPlayer(this, slot, bound);
  // A failed creation stores null, which leaves the slot free for the next call.
  players[slot] = player;
  if (player == nullptr) return nullptr;
  // Reconfigures the device even when earlier players are bound to it.
  if (bound != nullptr)
    bound->Configure(static_cast<uint64_t>(parameter), static_cast<const REVERBVALUES*>(data));
  return player;
}

cQXEngine* qxCreateEngine() {
  return new (std::nothrow) cQXEngine();
}
