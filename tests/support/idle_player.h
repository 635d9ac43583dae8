// A cBasePlayer that does nothing but tick: the tests' own tick client derives from it and says
// what a tick does. It uses the public header only, so host tests can use it too.
#pragma once

#include <cstdint>

#include "qx.h"

class IdlePlayer : public cBasePlayer {
 public:
  int Load(const char*, const void*, uint32_t) override { return 0; }
  void Unload() override {}
  void Play() override {}
  void Pause(int) override {}
  void Stop() override {}
  void SetSeparation(int32_t) override {}
  void SetBalance(int32_t) override {}
  void SetVolume(int32_t) override {}
  void NextOrder() override {}
  void PrevOrder() override {}
  void GetProgress(uint32_t*) override {}
  void Reserved11() override {}
  void GetPosition(uint32_t*, uint32_t*) override {}
  void SetOrder(int32_t) override {}
  void GetTime(uint32_t*, uint32_t*, uint32_t*) override {}
  void Reserved15() override {}
  void GetTotalTime(uint32_t*) override {}
  void Delete() override {}
  void SetOptions(uint32_t, uint32_t) override {}
  uint16_t GetActiveVoices() override { return 0; }
};
