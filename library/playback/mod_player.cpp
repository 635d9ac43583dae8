#include "playback/mod_player.h"

#include <cstring>
#include <new>

#include "engine/error.h"
#include "engine/factories.h"

cPlrMod* CreateModPlayer(cQXEngine* engine, int slot, cBasePCMDev* device) {
  return new (std::nothrow) ModPlayer(engine, slot, device);
}

ModPlayer::ModPlayer(cQXEngine* engine, int slot, cBasePCMDev* device)
    : engine_(engine), slot_(slot), device_(device) {
  ModulePresets(module_);
  loaders_ = MakeLoaderTable(&module_);
}

int ModPlayer::Load(const char*, const void*, uint32_t) {
  return SetMyLastError(QX_ERR_UNKNOWN_MODULE);
}

void ModPlayer::Unload() {
  ModuleRelease(module_, device_);
  loader_ = nullptr;
}

void ModPlayer::Play() {}
void ModPlayer::Pause(int) {}
void ModPlayer::Stop() {}
void ModPlayer::SetSeparation(int32_t) {}
void ModPlayer::SetBalance(int32_t) {}
void ModPlayer::SetVolume(int32_t) {}
void ModPlayer::NextOrder() {}
void ModPlayer::PrevOrder() {}
void ModPlayer::GetProgress(uint32_t*) {}
void ModPlayer::GetPosition(uint32_t*, uint32_t*) {}
void ModPlayer::SetOrder(int32_t) {}
void ModPlayer::GetTime(uint32_t*, uint32_t*, uint32_t*) {}
void ModPlayer::GetTotalTime(uint32_t*) {}
void ModPlayer::Tick() {}

void ModPlayer::Delete() {
  if (engine_ != nullptr && slot_ >= 0 && slot_ < 16 && engine_->players[slot_] == this)
    engine_->players[slot_] = nullptr;
  delete this;
}

void ModPlayer::SetOptions(uint32_t, uint32_t) {}

uint16_t ModPlayer::GetActiveVoices() {
  return 0;
}

void ModPlayer::Info(MODINFO* info) {
  std::memset(info, 0, sizeof *info);
}
