// The module player behind cPlrMod.
#pragma once

#include "loaders/loader_table.h"
#include "model/moddata.h"
#include "qx.h"

class ModPlayer final : public cPlrMod {
public:
  ModPlayer(cQXEngine* engine, int slot, cBasePCMDev* device);

  int Load(const char* fileName, const void* memory, uint32_t size) override;
  void Unload() override;
  void Play() override;
  void Pause(int paused) override;
  void Stop() override;
  void SetSeparation(int32_t value) override;
  void SetBalance(int32_t value) override;
  void SetVolume(int32_t value) override;
  void NextOrder() override;
  void PrevOrder() override;
  void GetProgress(uint32_t* percent) override;
  void Reserved11() override {}
  void GetPosition(uint32_t* order, uint32_t* row) override;
  void SetOrder(int32_t order) override;
  void GetTime(uint32_t* minutes, uint32_t* seconds, uint32_t* milliseconds) override;
  void Reserved15() override {}
  void GetTotalTime(uint32_t* milliseconds) override;
  void Tick() override;
  void Delete() override;
  void SetOptions(uint32_t a, uint32_t b) override;
  uint16_t GetActiveVoices() override;

  void Info(MODINFO* info);

  const MODDATA& Module() const { return module_; }

private:
  ~ModPlayer() = default;

  cQXEngine* engine_;  // whose player table holds this player in entry slot_
  int slot_;
  cBasePCMDev* device_;
  MODDATA module_{};
  LoaderTable loaders_;
  ModLoader* loader_ = nullptr;  // the loader that accepted the current module
};
