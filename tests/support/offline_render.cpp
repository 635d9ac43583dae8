/*
 * Runs a ModPlayer on its own offline device: load a song, start it, then pull output into a
 * buffer. Play must come before Render, because the frame size is that of the device's last Start.
 */
#include "support/offline_render.h"

#include <algorithm>

#include "output/device_options.h"

OfflinePlayer::OfflinePlayer(uint64_t options, const REVERBVALUES* echo)
    : player(new ModPlayer(nullptr, -1, &device)), rate(DecodeOptions(options).rate) {
  device.Configure(options, echo);
}

OfflinePlayer::~OfflinePlayer() {
  // The device member is destroyed only after this body, so the player can still use it while
  // unloading.
  player->Unload();
  player->Delete();
}

int OfflinePlayer::Load(const void* data, uint32_t size) {
  if (int r = player->Load(nullptr, data, size); r != 0) return r;
  MODINFO info{};
  player->GetInfo(&info);
  player->GetTotalTime(&songMs);
  startTempo = player->tempo;  // the song's first tempo until it plays: it times the start ticks
  return 0;
}

void OfflinePlayer::Play() {
  player->SetOptions(3, 0);
  player->Play();
}

uint64_t OfflinePlayer::SongFrames(uint32_t maxMs) const {
  const uint64_t lead = 2 * ChannelMixer::TickFrames(rate, startTempo);
  // The product is taken in 64 bits; at 44100 Hz, 32 bits would overflow after about 97 seconds.
  // Before a Load, songMs is 0 and only the lead remains.
  return lead + uint64_t{std::min(songMs, maxMs)} * rate / 1000;
}

void OfflinePlayer::Render(uint64_t frames, std::vector<uint8_t>& out) {
  const uint32_t frameBytes = device.FrameBytes();
  out.resize(static_cast<size_t>(frames) * frameBytes);
  // In device-sized pieces, as a real device asks for them.
  constexpr uint64_t kPieceFrames = 4410;
  // The last piece may be shorter: 10000 frames go as 4410, 4410 and 1180.
  for (uint64_t done = 0; done < frames;) {
    const uint64_t n = std::min(kPieceFrames, frames - done);
    device.Render(out.data() + done * frameBytes, static_cast<uint32_t>(n * frameBytes));
    done += n;
  }
}
