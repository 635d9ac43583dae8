/*
 * Binds one module to one output device: a load detects the format, reads the samples into the
 * device and leaves the module ready, and the device then drives playback through ticks. Each tick
 * advances the sequencer, runs the channels' commands, updates the voices and hands the tempo
 * back. Song time is not counted in ticks: it is the device clock minus a base, limited by the
 * timeline that the information call scans, so that call has to follow a load before time or
 * position queries mean anything. Host calls and ticks share the sequencer state under one mutex,
 * with an atomic flag that turns ticks and queries away during a seek.
 */
#include "playback/mod_player.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "engine/debug.h"
#include "engine/error.h"
#include "engine/factories.h"
#include "engine/image.h"
#include "playback/sequencer.h"
#include "playback/voices.h"

cPlrMod* CreateModPlayer(cQXEngine* engine, int slot, cBasePCMDev* device) {
  // The player's constructor allocates its loaders as well: no bad_alloc reaches the host.
  try {
    return new ModPlayer(engine, slot, device);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

ModPlayer::ModPlayer(cQXEngine* engine, int slot, cBasePCMDev* device)
    : engine_(engine), slot_(slot), device_(device) {
  ModulePresets(module_);
  loaders_ = MakeLoaderTable(&module_);
  // The state points into this object, so a player has to stay at the address where it was built.
  state_.module = &module_;
  state_.device = device_;
  state_.numVoices = kVoices;
  state_.seq.masterVolume = 128;
  state_.seq.globalVolume = 128;
  state_.seq.pendingRow = kNoPendingRow;
  state_.seq.jumpOrder = kNoJump;
}

ModPlayer::~ModPlayer() = default;

// --- Loading ---

int ModPlayer::Load(const char* fileName, const void* memory, uint32_t size) {
  // The old song goes first, because the new one reuses the same module record and device.
  if (Loaded() || playing_) Unload();
  const auto started = std::chrono::steady_clock::now();
  int result = LoadModule(fileName, memory, size);
  DebugTrace("E");
  DebugTrace("time:%ld", static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - started)
                                               .count()));
  return SetMyLastError(result);
}

// A file name takes precedence over memory. The device has to be open before the samples are read,
// because ReadSamples works on it; failures up to that point return without touching the module.
int ModPlayer::LoadModule(const char* fileName, const void* memory, uint32_t size) {
  ImageScope image;  // a file image is released on every path
  if (fileName != nullptr) {
    if (int r = ImageFromFile(fileName); r != 0) return r;
  } else if (memory != nullptr) {
    ImageFromMemory(memory, size);
  } else {
    return QX_ERR_FILE_NOT_FOUND;
  }
  if (device_ == nullptr) return QX_ERR_DEVICE_OPEN;
  if (int r = device_->Open(); r != 0) return r;

  ModulePresets(module_);
  ModLoader* chosen = nullptr;
  int result = DetectAndLoad(loaders_, &chosen);
  if (result == 0) result = ReadSamples(*chosen, module_, *device_);
  // Detection or sample reading may have filled part of the module, so a failure takes the full
  // unload path.
  if (result != 0) {
    Unload();
    return result;
  }
  DecideVblankTiming(state_);
  // Set only after everything succeeded: loader_ is what Loaded() tests, so a failed load counts
  // as no module.
  loader_ = chosen;
  KeepStartPanning(state_);
  return QX_OK;
}

void ModPlayer::Unload() {
  if (playing_) Stop();  // the mixer must not tick a player whose channels are gone
  if (device_ != nullptr) device_->Close();
  timeline_ = SongTimeline{};
  // The channel records hold pointers to the module's instruments and samples, so they go before
  // the module does.
  PlaybackFree(state_);
  ModuleRelease(module_, device_);
  loader_ = nullptr;
}

void ModPlayer::Delete() {
  // A host that deletes without unloading would leave the module's memory and mixer samples behind.
  if (Loaded() || playing_) Unload();
  // The table entry is cleared only while it still names this player; a slot outside 0..15 has no
  // entry.
  if (engine_ != nullptr && slot_ >= 0 && slot_ < 16 && engine_->players[slot_] == this)
    engine_->players[slot_] = nullptr;
  delete this;
}

// --- Module information and the song-length scan ---

void ModPlayer::Info(MODINFO* info) {
  // Without a module the caller gets an all-zero record.
  std::memset(info, 0, sizeof *info);
  if (!Loaded()) return;
  info->samples = module_.numSamples;
  info->instruments = module_.numInstruments;
  info->patterns = module_.numPatterns;
  info->orders = module_.numOrders;
  info->channels = module_.numChannels;
  info->title = module_.title;
  info->message = module_.message;
  info->trackerName = module_.trackerName;
  loader_->GetFormatName(info->formatName);
  loader_->GetLoaderVersion(info->loaderName);
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The scan starts from a freshly reset sequencer. This also resets the playing position, so
    // the call belongs between Load and Play.
    PlaybackInit(state_);
    DebugTrace("A");
    tempo = state_.seq.tempo;  // the song's first tempo until it plays
    tempoFraction = state_.seq.tempoFrac;
    timeline_ = ScanSong(state_);
  }
  moduleInfo_ = *info;
}

// --- Playback ---

void ModPlayer::Play() {
  if (device_ == nullptr) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    PlaybackInit(state_);
    tempo = state_.seq.tempo;  // the mixer times the start countdown with it
    tempoFraction = state_.seq.tempoFrac;
    timeBase_ = 0;
    loopAdjust_ = 0;
  }
  // Checked after the reset, so that a second Play restarts the song without registering the
  // client twice.
  if (playing_) return;  // playing already: the song starts over, the mixer keeps one client
  device_->AddTickClient(this);
  device_->Start();
  playing_ = true;
}

void ModPlayer::Pause(int paused) {
  if (device_ != nullptr) device_->Pause(paused);
}

void ModPlayer::Stop() {
  if (device_ == nullptr) return;
  device_->Stop();
  device_->RemoveTickClient(this);
  device_->Close();
  playing_ = false;
}

void ModPlayer::Tick() {
  // Tested before the lock, so the audio thread skips the tick instead of waiting for a seek.
  if (busy_) return;
  std::lock_guard<std::mutex> guard(lock_);
  SequencerState& q = state_.seq;
  if (q.startCountdown != 0) {
    if (q.startCountdown != kCountdownEnded) --q.startCountdown;
    return;
  }
  if (q.order >= module_.numOrders || state_.records == nullptr) return;
  // After a position was entered, tick is 0xFFFF and wraps to 0 here: the row's first tick plays
  // without a row advance. At speed 6, ticks 0 to 5 play and the sixth increment leads to the next
  // row.
  ++q.tick;
  if (q.tick >= q.speed) {
    // A song that ended without repeat waits here until the clock reaches its length; from then on
    // the countdown value makes later ticks return at the top.
    if (loopAdjust_ == kSongEnded && ElapsedMs() >= timeline_.songLengthMs) {
      q.startCountdown = kCountdownEnded;
      loopAdjust_ = 0;
    }
    // A song whose scan stopped at the ceiling ends there: this row advance ends it as a jump to a
    // played order would, and it stops or starts again as any song does.
    if (timeline_.capped && loopAdjust_ != kSongEnded && ElapsedMs() >= timeline_.songLengthMs) {
      q.songEnd = true;
      q.orderStep = OrderStep::Next;
    }
    ReleaseDelayedNotes(state_);
    switch (AdvanceRow(state_, state_.options.repeatSong)) {
      case Advance::Ended:
        loopAdjust_ = kSongEnded;
        return;
      case Advance::Wrapped:
        // With a length of 90000 ms and a restart order at 12000 ms this gives 78000. ElapsedMs
        // applies it once the clock has passed the length, so 90001 then reads as 12001.
        loopAdjust_ = int64_t{timeline_.songLengthMs} - timeline_.orderStartMs[q.order];
        break;
      default:
        break;
    }
  }
  // All channels run before any voice is updated, because a new note can move the old one to a
  // background record that the second loop must reach in the same tick.
  for (int c = 0; c < state_.numChannels; ++c) ProcessChannelRow(state_, c);
  for (int i = 0; i < state_.NumRecords(); ++i) UpdateVoice(state_, state_.records[i]);
  TakePendingRow(q);
  // Published last, since a command in this tick may have changed the tempo.
  tempo = q.tempo;
  tempoFraction = q.tempoFrac;
}

// --- Position operations ---

void ModPlayer::SetOrder(int32_t order) {
  const int count = module_.numOrders;
  // With 20 orders, -1 selects order 19 and 20 selects order 0.
  if (order < 0) order = count > 0 ? count - 1 : 0;
  if (order >= count) order = 0;
  busy_ = true;
  {
    std::lock_guard<std::mutex> guard(lock_);  // waits for a tick that began before busy was set
    EnterPosition(state_, order);
    loopAdjust_ = 0;
  }
  busy_ = false;
  if (device_ != nullptr) device_->Flush();
  // For an order starting at 30000 ms the base is -30000, so a clock of 0 reads as 30000.
  timeBase_ = -int64_t{timeline_.orderStartMs[order]};
}

void ModPlayer::NextOrder() {
  if (device_ != nullptr) device_->Pause(1);
  {
    std::lock_guard<std::mutex> guard(lock_);
    int order = state_.seq.order + 1;
    if (order >= module_.numOrders) order = 0;
    EnterPosition(state_, order);
    // Clearing the countdown lets the order play at once, even if the song was still counting in
    // or had ended.
    state_.seq.startCountdown = 0;
  }
  if (device_ == nullptr) return;
  device_->Pause(0);
  device_->Flush();
}

void ModPlayer::PrevOrder() {
  if (device_ != nullptr) device_->Pause(1);
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The order may lie past the end of the list; limiting it first makes the step back land on
    // the last order.
    int order = std::min<int>(state_.seq.order, module_.numOrders) - 1;
    if (order < 0) order = module_.numOrders > 0 ? module_.numOrders - 1 : 0;
    EnterPosition(state_, order);
    state_.seq.startCountdown = 0;
  }
  if (device_ == nullptr) return;
  device_->Pause(0);
  device_->Flush();
}

// --- Time and position ---

uint32_t ModPlayer::ElapsedMs() {
  const int64_t length = timeline_.songLengthMs;
  const int64_t clock = device_ != nullptr ? static_cast<int64_t>(device_->GetPosition()) : 0;
  int64_t e = clock - timeBase_;
  if (e > length) {
    // The song wrapped: continue its time at the restart order. -1 marks an end without repeat and
    // is no adjustment.
    int64_t adjust = loopAdjust_;
    // Both the host and the audio thread get here. The exchange lets just one of them apply an
    // adjustment, and it fails if the value has changed meanwhile.
    if (adjust > 0 && loopAdjust_.compare_exchange_strong(adjust, 0)) timeBase_ += adjust;
    e = clock - timeBase_;
  }
  return static_cast<uint32_t>(std::clamp<int64_t>(e, 0, length));
}

void ModPlayer::GetProgress(uint32_t* percent) {
  if (busy_) return;
  const uint32_t length = timeline_.songLengthMs;
  const uint32_t e = ElapsedMs();
  if (length == 0) {
    *percent = 100;  // a song without time has ended at once
    return;
  }
  // The product needs 64 bits: in 32 it would overflow for songs beyond about 42.9 million ms.
  uint32_t p = static_cast<uint32_t>(uint64_t{e} * 100 / length);
  if (e < length && p == 100) p = 99;
  *percent = p;
}

void ModPlayer::GetPosition(uint32_t* order, uint32_t* row) {
  if (busy_) return;
  // The maps hold one entry per 100 ms, so 12345 ms reads entry 123.
  const size_t at = ElapsedMs() / 100;
  const auto& orders = timeline_.orderAtTime;
  const auto& rows = timeline_.rowAtTime;
  if (orders.empty()) {
    *order = *row = 0;
    return;
  }
  // At the song's full length the index can lie past the last entry. Only the order map's size is
  // checked, so both maps must be equally long.
  const size_t i = std::min(at, orders.size() - 1);
  *order = orders[i];
  *row = rows[i];
}

void ModPlayer::GetTime(uint32_t* minutes, uint32_t* seconds, uint32_t* milliseconds) {
  if (busy_) return;
  const uint32_t e = ElapsedMs();
  bool countDown;
  {
    std::lock_guard<std::mutex> guard(lock_);  // the options change while the song plays
    countDown = state_.options.countDown;
  }
  // ElapsedMs never exceeds the length, so the unsigned subtraction cannot wrap. A result of
  // 125430 splits into 2 minutes, 5 seconds and 430 ms.
  const uint32_t t = countDown ? timeline_.songLengthMs - e : e;
  *minutes = t / 60000;
  *seconds = (t - *minutes * 60000) / 1000;
  if (milliseconds != nullptr) *milliseconds = t % 1000;
}

void ModPlayer::GetTotalTime(uint32_t* milliseconds) {
  *milliseconds = timeline_.songLengthMs;
}

// --- Options and device controls ---

void ModPlayer::SetOptions(uint32_t a, uint32_t b) {
  std::lock_guard<std::mutex> guard(lock_);  // Tick reads them on the audio thread
  PlayOptions& o = state_.options;
  // Each call replaces all five options: zero in both words also turns off those that are on by
  // default.
  o.repeatSong = (b >> 31) & 1;
  o.countDown = (b >> 30) & 1;
  o.useRestart = a & 1;
  o.restartCheck = (a >> 1) & 1;
  o.ghostVoices = (a >> 2) & 1;
}

uint16_t ModPlayer::GetActiveVoices() {
  if (device_ == nullptr) return 0;
  uint16_t active = 0;
  for (uint8_t v = 0; v < kVoices; ++v)
    if (device_->IsVoiceActive(v)) ++active;
  return active;
}

void ModPlayer::SetSeparation(int32_t value) {
  if (device_ != nullptr) device_->SetSeparation(value);
}

void ModPlayer::SetBalance(int32_t value) {
  if (device_ != nullptr) device_->SetBalance(value);
}

void ModPlayer::SetVolume(int32_t value) {
  if (device_ != nullptr) device_->SetMasterVolume(value);
}
