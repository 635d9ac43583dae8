// The module player behind cPlrMod: one module, its loaders, the sequencer state and the song's
// timing maps, bound to one output device.
#pragma once

#include <atomic>
#include <mutex>

#include "loaders/loader_table.h"
#include "model/moddata.h"
#include "playback/play_state.h"
#include "playback/song_scan.h"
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
  // For tests: the sequencer and channel state, and the song's timeline.
  const PlayState& State() const { return state_; }
  const SongTimeline& Timeline() const { return timeline_; }
  const PlayOptions& Options() const { return state_.options; }
  // The song time to take off after a wrap, or kSongEnded once a song without repeat ended.
  static constexpr int64_t kSongEnded = -1;
  int64_t LoopAdjust() const { return loopAdjust_; }
  MODDATA& MutableModule() { return module_; }
  // The sound-effect start changes the voice table under the tick's lock.
  std::mutex& Lock() { return lock_; }
  PlayState& MutableState() { return state_; }

 private:
  ~ModPlayer();

  // Song time played: the device's clock against the timing base, continued across a wrap of the
  // song, at most the song's length.
  uint32_t ElapsedMs();
  int LoadModule(const char* fileName, const void* memory, uint32_t size);
  bool Loaded() const { return loader_ != nullptr; }

  cQXEngine* engine_;  // whose player table holds this player in entry slot_
  int slot_;
  cBasePCMDev* device_;
  MODDATA module_{};
  LoaderTable loaders_;
  ModLoader* loader_ = nullptr;  // the loader that accepted the current module
  PlayState state_;
  std::mutex lock_;                // Tick, NextOrder, PrevOrder (and the sound-effect start)
  std::atomic<bool> busy_{false};  // SetOrder rebuilds the state: ticks and time queries wait
  bool playing_ = false;           // between Play and Stop
  SongTimeline timeline_;
  std::atomic<int64_t> timeBase_{0};    // subtracted from the device clock
  std::atomic<int64_t> loopAdjust_{0};  // LoopAdjust()
  MODINFO moduleInfo_{};                // the record last filled by Info
};
