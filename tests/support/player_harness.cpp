/*
 * Feeds whole module files to a real ModPlayer and steps it by hand. Load comes first, then Play,
 * which zeroes the clock, then any of the tick functions. All of them go through Tick, which keeps
 * the frame count and the device position in step.
 */
#include "support/player_harness.h"

PlayerHarness::PlayerHarness(uint32_t r) : rate(r), player_(new ModPlayer(nullptr, -1, &device)) {}

PlayerHarness::~PlayerHarness() {
  player_->Unload();
  player_->Delete();
}

int PlayerHarness::Load(const std::vector<uint8_t>& file) {
  // Keeps its own copy, so the caller's vector may go away while the song is loaded.
  image_ = file;
  int r = player_->Load(nullptr, image_.data(), static_cast<uint32_t>(image_.size()));
  if (r == 0) player_->GetInfo(&info);
  return r;
}

void PlayerHarness::Play(bool repeat) {
  player_->SetOptions(3, repeat ? 0x80000000u : 0);
  player_->Play();
  frames = 0;
  device.positionMs = 0;
}

uint32_t PlayerHarness::TickFrames() const {
  // Tempo in 256ths, to include the fraction. At 44100 Hz, tempo 125 gives 882 frames; with a
  // fraction of 128 it gives 878.
  const uint64_t tempo256 = uint64_t{player_->tempo} * 256 + player_->tempoFraction;
  return static_cast<uint32_t>(uint64_t{rate} * 125 * 256 / (tempo256 * 50));
}

void PlayerHarness::Tick() {
  device.positionMs = frames * 1000 / rate;
  device.NextTick();
  // Taken after the tick, so a tempo change made by it already sets the length of its own period.
  frames += TickFrames();
}

void PlayerHarness::Ticks(int n) {
  for (int i = 0; i < n; ++i) Tick();
}

std::vector<std::pair<int, int>> PlayerHarness::PlayRows(int maxTicks) {
  std::vector<std::pair<int, int>> rows;
  for (int i = 0; i < maxTicks; ++i) {
    const SequencerState before = seq();
    Tick();
    // Leaves out the start ticks and ticks begun after the last order, where tick 0 would not mean
    // a played row.
    const bool processed = before.startCountdown == 0 && before.order < player_->Module().numOrders;
    if (processed && seq().tick == 0 && seq().order < player_->Module().numOrders)
      rows.emplace_back(seq().order, seq().row);
  }
  return rows;
}

int64_t PlayerHarness::PlayToEnd(int maxTicks) {
  for (int i = 0; i < maxTicks; ++i) {
    const uint64_t start = frames;
    Tick();
    if (player_->LoopAdjust() == ModPlayer::kSongEnded) return static_cast<int64_t>(start);
  }
  return -1;
}

uint32_t PlayerHarness::TotalMs() {
  uint32_t ms = 0;
  player_->GetTotalTime(&ms);
  return ms;
}
