// Playback control: one player per module played, created and loaded at play and released at
// stop, and the monitor thread that polls it every 50 ms while it plays.
//
// Everything here runs on the main thread except the monitor thread, which only calls the
// player's Play, Stop and queries, keeps what it saw in atomics and posts kPaint and
// kEndOfModule to the main thread. The display requests it makes (button redraws, the play
// button's frame) are collected and carried out on the main thread by ApplyDisplayRequests, so
// that the design's state is only ever touched there.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "qx.h"
#include "settings_store.h"
#include "shell_platform.h"

inline constexpr int kMonitorPollMs = 50;
inline constexpr int kBlinkPolls = 9;  // the play button alternates every ninth poll

// What playback control asks of the window and of the playlists (main thread only).
class PlaybackHost {
 public:
  virtual ~PlaybackHost() = default;
  virtual void SetPlayButtonState(int state, bool paintNow) = 0;
  virtual void UpdateButtons(bool paintNow, uint32_t classMask, uint32_t type) = 0;
  // Clears the pressed bit of every button whose command is PC_PAUSE.
  virtual void ReleasePauseButtons() = 0;
  // The Open module dialog (PC_OPEN), which a missing file opens instead of a message.
  virtual void OpenModuleDialog() = 0;
  // Playlists: loads a playlist file into the playlist buffer; its entries.
  virtual bool LoadPlaylist(const std::string& path) = 0;
  // Whether the last LoadPlaylist failed with its own message (a list too long): the file is then
  // not tried as a module.
  virtual bool PlaylistRefused() = 0;
  virtual int PlaylistCount() = 0;
  virtual std::optional<std::string> PlaylistEntry(int index) = 0;
};

class PlaybackControl {
 public:
  PlaybackControl(cQXEngine* engine, Settings& settings, ShellPlatform& platform,
                  PlaybackHost& host);
  ~PlaybackControl();  // stops and releases the player
  PlaybackControl(const PlaybackControl&) = delete;
  PlaybackControl& operator=(const PlaybackControl&) = delete;

  // Creates a player for the current file and loads it: 0, or an engine error code with no
  // player left (7 when a player exists already, 1 when the engine refuses a new one).
  int CreateAndLoad();
  // Starts playing (creating and loading first when needed); shows the error on failure.
  int Play();
  int Stop();    // 0, or 6 when nothing plays
  int Unload();  // 0, or 6 when there is no player
  void TogglePause();
  void JumpOrder(int delta);
  void ApplyPlayMode();
  void ChangeVolume(uint16_t volume);
  void ChangeBalance(uint16_t balance);
  void ApplyVolumeBalance();
  void ApplyPriorities();

  // Main thread: true once for each end of module the monitor thread has posted since the last
  // call (and not for one posted by a play that has been stopped since).
  bool TakeEndOfModule();
  // Main thread: carries out the redraws the monitor thread asked for.
  void ApplyDisplayRequests();

  bool Playing() const { return playing_; }
  bool PlayerExists() const { return player_ != nullptr; }
  bool Paused() const { return settings_.playingPause != 0; }
  int CurrentOrder() const { return currentOrder_; }
  int Minutes() const { return minutes_; }
  int Seconds() const { return seconds_; }
  int ActiveVoices() const { return activeVoices_; }
  int MaxVoices() const { return maxVoices_; }
  void ZeroMaxVoices() { maxVoices_ = 0; }
  const MODINFO& Info() const { return info_; }
  uint32_t TotalTime() const { return totalTime_; }
  int32_t LibraryVolumeValue() const { return libraryVolume_; }
  int32_t LibraryBalanceValue() const { return libraryBalance_; }
  uint64_t DeviceOptions() const { return deviceOptions[deviceIndex]; }

  // Per device index; kept only while the program runs.
  std::array<uint64_t, 16> deviceOptions{};
  uint32_t deviceIndex = QX_WAVEOUT_DEVICE;

 private:
  void Monitor(cBasePlayer* player);
  void ReleasePlayer();
  void ReportPlayError(int error);
  void RequestRedraw(uint32_t classMask) { pendingMask_.fetch_or(classMask); }

  cQXEngine* engine_;
  Settings& settings_;
  ShellPlatform& platform_;
  PlaybackHost& host_;

  bool loadReported_ = false;  // the failure of the last load was shown already
  cBasePlayer* player_ = nullptr;
  MODINFO info_{};
  uint32_t totalTime_ = 0;
  int32_t libraryVolume_ = 64;
  int32_t libraryBalance_ = 0;
#pragma pack(push, 1)
  struct {
    REVERBVALUES values{};
    int16_t end = 0;  // ends the echo list when all ten taps are used
  } echo_;
#pragma pack(pop)

  std::thread monitor_;
  std::atomic<bool> playing_{false};
  std::mutex stopMutex_;
  std::condition_variable stopEvent_;
  bool stopRequested_ = false;
  std::atomic<long> monitorThreadId_{0};

  std::atomic<int> currentOrder_{0};
  std::atomic<int> minutes_{0};
  std::atomic<int> seconds_{0};
  std::atomic<int> activeVoices_{0};
  std::atomic<int> maxVoices_{0};
  std::atomic<bool> endPending_{false};
  std::atomic<uint32_t> pendingMask_{0};
  std::atomic<bool> pendingOrderRedraw_{false};
  std::atomic<int> pendingPlayButton_{-1};
};
