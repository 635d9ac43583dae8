/*
 * Loads one module at a time into an engine player and follows its progress from a monitor thread.
 * Play loads through CreateAndLoad if no player exists, resets the state shared with the thread
 * and starts it. Monitor polls the player, leaves its requests in pending fields and posts
 * messages; ApplyDisplayRequests and TakeEndOfModule later collect them. Stop joins the thread
 * before it releases the player, because the thread uses the player to its end. Volume and balance
 * go into the settings first and reach the player if there is one.
 */
#include "playback_control.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>

#include "command_line.h"
#include "debug_print.h"
#include "design/design_records.h"
#include "error_messages.h"
#include "playback_rules.h"
#include "playlist_file.h"
#include "playlist_session.h"

namespace {

constexpr const char* kErrorCaption = "Zelko Player Error";
constexpr uint32_t kChannelDisplays = 0x84000000;

// Some error texts, such as that of code 1, end in a line feed, which would add a blank line to
// the message box.
std::string WithoutTrailingLineFeeds(std::string_view text) {
  std::string result(text);
  while (!result.empty() && result.back() == '\n') result.pop_back();
  return result;
}

}  // namespace

PlaybackControl::PlaybackControl(cQXEngine* engine, Settings& settings, ShellPlatform& platform,
                                 PlaybackHost& host)
    : engine_(engine), settings_(settings), platform_(platform), host_(host) {
  deviceOptions[QX_WAVEOUT_DEVICE] = QX_DEFAULT_DEVICE_OPTIONS;
  libraryVolume_ = LibraryVolume(settings_.volume);
  libraryBalance_ = LibraryBalance(settings_.balance);
}

PlaybackControl::~PlaybackControl() {
  Stop();
  Unload();
}

int PlaybackControl::CreateAndLoad() {
  if (player_ != nullptr) return QX_ERR_STILL_LOADED;
  std::string file = settings_.musicPath;
  if (IsPlaylistPath(file)) {
    const bool loaded = host_.LoadPlaylist(file);
    settings_.playlistIndex = loaded ? 0 : -1;
    // A list refused with its own message (too long) is not tried as a module as well.
    if (!loaded && host_.PlaylistRefused()) {
      loadReported_ = true;
      return QX_ERR_SYSTEM;
    }
  }
  // The entry's path replaces the playlist's in the settings. A later load with the index moved to
  // 1 therefore finds a module path there, doesn't read the list again and goes straight to entry
  // 1.
  if (settings_.playlistIndex >= 0 && host_.PlaylistCount() > 0) {
    if (std::optional<std::string> entry = host_.PlaylistEntry(settings_.playlistIndex)) {
      SetText(settings_.musicPath, *entry);
      file = settings_.musicPath;
    }
  }
  if (engine_ == nullptr) return QX_ERR_NO_MEMORY;
  std::memcpy(&echo_.values, &settings_.reverbData, sizeof echo_.values);
  echo_.end = 0;
  // The engine refuses a player when all its entries are taken or memory is short: the player
  // is never used then, and the user sees the out-of-memory text.
  cBasePlayer* player =
      engine_->CreatePlayer(0, deviceIndex, static_cast<int64_t>(DeviceOptions()), &echo_);
  if (player == nullptr) return QX_ERR_NO_MEMORY;
  player_ = player;
  ApplyVolumeBalance();
  ApplyPlayMode();
  int error = player_->Load(file.c_str(), nullptr, 0);
  if (error != QX_OK) {
    // The player is dropped at once, since the check at the top would refuse the next attempt
    // while player_ is set.
    player_->Delete();
    player_ = nullptr;
    return error;
  }
  return QX_OK;
}

int PlaybackControl::Play() {
  if (playing_) return QX_OK;
  settings_.playingPause = 0;
  host_.SetPlayButtonState(1, true);
  if (player_ == nullptr) {
    loadReported_ = false;
    // The count is passed as a function because CreateAndLoad may itself read in a playlist and
    // change it.
    PlaylistLoad load = LoadSkippingFailedEntries(
        settings_, [this] { return host_.PlaylistCount(); }, [this] { return CreateAndLoad(); });
    if (load.error != QX_OK) {
      // A failure that was already reported, or needs no report, still has to reset the play
      // button; ReportPlayError does that itself.
      if (load.report && !loadReported_)
        ReportPlayError(load.error);
      else
        host_.SetPlayButtonState(0, true);
      return load.error;
    }
  }
  info_ = MODINFO{};
  static_cast<cPlrMod*>(player_)->GetInfo(&info_);
  player_->GetTotalTime(&totalTime_);
  DebugPrint("Module type: %s, loader: %s", info_.formatName, info_.loaderName);
  DebugPrint("Name: %s", info_.title != nullptr ? info_.title : "");
  DebugPrint("Instruments: %u, samples: %u, channels: %u, positions: %u, patterns: %u",
             info_.instruments, info_.samples, info_.channels, info_.orders, info_.patterns);
  DebugPrint("Playing time: %u ms", totalTime_);
  host_.UpdateButtons(true, BT_DRAWMASK, 0);

  {
    std::lock_guard<std::mutex> lock(stopMutex_);
    // A flag left over from the last Stop would end the new monitor after its first poll.
    stopRequested_ = false;
  }
  endPending_ = false;
  pendingMask_ = 0;
  pendingOrderRedraw_ = false;
  pendingPlayButton_ = -1;
  currentOrder_ = 0;
  minutes_ = 0;
  seconds_ = 0;
  activeVoices_ = 0;
  maxVoices_ = 0;
  monitorThreadId_ = 0;
  std::promise<void> started;
  std::future<void> running = started.get_future();
  playing_ = true;
  monitor_ = std::thread([this, player = player_, started = std::move(started)]() mutable {
    monitorThreadId_ = static_cast<long>(syscall(SYS_gettid));
    started.set_value();
    Monitor(player);
  });
  // Waits until the thread has stored its id, because ApplyPriorities skips the thread while the
  // id is 0.
  running.wait();
  ApplyPriorities();
  return QX_OK;
}

void PlaybackControl::Monitor(cBasePlayer* player) {
  player->Play();
  RequestRedraw(BT_DRAWMASK);
  int lastOrder = -1, lastSecond = -1, counter = 0;
  bool blink = false;
  for (;;) {
    uint32_t progress = 0;
    player->GetProgress(&progress);
    // The exchange posts the end once, although later polls still see 100; TakeEndOfModule clears
    // the flag again.
    if (progress >= 100 && !endPending_.exchange(true)) platform_.Post(PostedMessage::kEndOfModule);

    int voices = player->GetActiveVoices();
    activeVoices_ = voices;
    if (voices > maxVoices_) maxVoices_ = voices;
    RequestRedraw(kChannelDisplays);

    uint32_t order = 0, row = 0, minutes = 0, seconds = 0, milliseconds = 0;
    player->GetPosition(&order, &row);
    player->GetTime(&minutes, &seconds, &milliseconds);
    currentOrder_ = static_cast<int>(order);
    minutes_ = static_cast<int>(minutes);
    seconds_ = static_cast<int>(seconds);
    if (static_cast<int>(seconds) != lastSecond) RequestRedraw(BT_REDRAWIFTIME);
    if (static_cast<int>(order) != lastOrder) pendingOrderRedraw_ = true;
    lastSecond = static_cast<int>(seconds);
    lastOrder = static_cast<int>(order);

    // Every kBlinkPolls rounds the play button is asked to change, first to state 2, then to 1,
    // and so on.
    if (++counter == kBlinkPolls) {
      pendingPlayButton_ = blink ? 1 : 2;
      blink = !blink;
      counter = 0;
    }
    platform_.Post(PostedMessage::kPaint);

    std::unique_lock<std::mutex> lock(stopMutex_);
    // This wait is both the pause between polls and the stop signal. It returns true as soon as a
    // stop is requested, even one made before the wait began, and false after the interval, which
    // starts the next poll.
    if (stopEvent_.wait_for(lock, std::chrono::milliseconds(kMonitorPollMs),
                            [this] { return stopRequested_; }))
      break;
  }
  player->Stop();
}

// Each exchange takes a request and clears it in one step, so one that the monitor adds meanwhile
// is kept for the next call. A button value of -1 means no request.
void PlaybackControl::ApplyDisplayRequests() {
  int button = pendingPlayButton_.exchange(-1);
  if (button >= 0 && playing_) host_.SetPlayButtonState(button, false);
  uint32_t mask = pendingMask_.exchange(0);
  if (mask != 0) host_.UpdateButtons(false, mask, 0);
  if (pendingOrderRedraw_.exchange(false))
    host_.UpdateButtons(false, BT_REDRAWIFPLAY, BT_ACTPATPLACE);
}

bool PlaybackControl::TakeEndOfModule() {
  return playing_ && endPending_.exchange(false);
}

// Must not run on the monitor thread, which would then join itself. If nothing plays, it leaves a
// loaded player in place.
int PlaybackControl::Stop() {
  if (!playing_) return QX_ERR_NOT_LOADED;
  {
    std::lock_guard<std::mutex> lock(stopMutex_);
    // Set under the mutex, so the monitor can't miss it between testing the flag and going to
    // sleep.
    stopRequested_ = true;
  }
  stopEvent_.notify_all();
  host_.ReleasePauseButtons();
  if (monitor_.joinable()) monitor_.join();
  // What the stopped play posted or asked for is dropped with it.
  endPending_ = false;
  pendingMask_ = 0;
  pendingOrderRedraw_ = false;
  pendingPlayButton_ = -1;
  monitorThreadId_ = 0;
  playing_ = false;
  host_.SetPlayButtonState(0, true);
  settings_.playingPause = 0;
  ReleasePlayer();
  return QX_OK;
}

int PlaybackControl::Unload() {
  if (player_ == nullptr) return QX_ERR_NOT_LOADED;
  if (playing_)
    Stop();
  else
    ReleasePlayer();
  return QX_OK;
}

void PlaybackControl::ReleasePlayer() {
  if (player_ == nullptr) return;
  player_->Unload();
  player_->Delete();
  player_ = nullptr;
  info_ = MODINFO{};
  totalTime_ = 0;
}

void PlaybackControl::ReportPlayError(int error) {
  host_.SetPlayButtonState(0, true);
  // A missing file can lead to the open dialog in place of a message, and a busy device can be
  // passed over silently, each by its own setting.
  if (error == QX_ERR_FILE_NOT_FOUND && settings_.showOpenMod) {
    host_.OpenModuleDialog();
    return;
  }
  if (error == QX_ERR_DEVICE_IN_USE && settings_.ignoreDevInUse) return;
  MessageBoxRequest box;
  box.caption = kErrorCaption;
  box.text = WithoutTrailingLineFeeds(ErrorMessage(error));
  box.icon = MessageIcon::kError;
  platform_.ShowMessage(box);
}

void PlaybackControl::TogglePause() {
  if (player_ == nullptr) return;
  // Without a player the setting stays unchanged. Play and Stop reset it to 0, so a new play
  // doesn't begin paused.
  settings_.playingPause = settings_.playingPause ? 0 : 1;
  player_->Pause(settings_.playingPause);
}

void PlaybackControl::JumpOrder(int delta) {
  if (player_ == nullptr) return;
  player_->SetOrder(currentOrder_ + delta);
}

void PlaybackControl::ApplyPlayMode() {
  uint32_t high =
      PlayOptionsHigh(settings_.repeatMod != 0, settings_.repeatPlaylist != 0,
                      settings_.playlistIndex, host_.PlaylistCount(), settings_.timeType);
  if (player_ == nullptr) return;
  player_->SetOptions(kPlayOptionsLow, high);
  // The time type can turn the clock from elapsed to remaining, so it is read again here and not
  // left stale until the next poll.
  if (playing_) {
    uint32_t minutes = 0, seconds = 0, milliseconds = 0;
    player_->GetTime(&minutes, &seconds, &milliseconds);
    minutes_ = static_cast<int>(minutes);
    seconds_ = static_cast<int>(seconds);
    host_.UpdateButtons(false, BT_REDRAWIFPLAY, 0);
  }
}

void PlaybackControl::ChangeVolume(uint16_t volume) {
  // The level is kept even without a player; CreateAndLoad gives it to the next one.
  settings_.volume = volume;
  libraryVolume_ = LibraryVolume(volume);
  ApplyVolumeBalance();
}

void PlaybackControl::ChangeBalance(uint16_t balance) {
  settings_.balance = balance;
  libraryBalance_ = LibraryBalance(balance);
  ApplyVolumeBalance();
}

void PlaybackControl::ApplyVolumeBalance() {
  if (player_ == nullptr) return;
  player_->SetVolume(libraryVolume_);
  player_->SetBalance(libraryBalance_);
}

void PlaybackControl::ApplyPriorities() {
  platform_.SetProcessNiceness(ProcessNiceness(settings_.priorityClass));
  if (long thread = monitorThreadId_; thread != 0)
    platform_.SetThreadNiceness(
        thread, MonitorThreadNiceness(settings_.priorityClass, settings_.visualPriority));
}
