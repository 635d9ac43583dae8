// Whole songs through the player and the mixer, into a buffer, as fast as they go (no real-time
// device): the corpus songs of each format and the fixture songs of the render checksum test.
//   build/bin/qx_bench --benchmark_filter='BM_Render|BM_Tick'
// BM_Render*: every song from its first tick to its end (at most kMaxSongMs), 44100 Hz stereo
// 16-bit with interpolation; music_s is seconds of music rendered per second.
// BM_Tick*: the same at master volume 0, so that the mixer advances the voices without mixing
// them: the per-tick work of the sequencer, the effects and the voice updates.
#include <benchmark/benchmark.h>

#include <memory>

#include "corpus_songs.h"
#include "output/device_options.h"
#include "support/med_writer.h"
#include "support/offline_render.h"
#include "support/render_fixtures.h"

namespace {

constexpr uint32_t kMaxSongMs = 60000;
constexpr uint32_t kPieceFrames = 4410;

struct LoadedSong {
  std::vector<uint8_t> bytes;
  std::unique_ptr<OfflinePlayer> player;
};

std::unique_ptr<OfflinePlayer> LoadSong(const std::vector<uint8_t>& bytes, bool silent) {
  auto p = std::make_unique<OfflinePlayer>(QX_DEFAULT_DEVICE_OPTIONS);
  if (p->Load(bytes.data(), static_cast<uint32_t>(bytes.size())) != 0) return nullptr;
  if (silent) p->device.SetMasterVolume(0);
  return p;
}

// One pass of the song, at most maxMs of it; returns the frames rendered.
uint64_t PlayOnce(OfflinePlayer& p, std::vector<uint8_t>& piece, uint32_t maxMs) {
  p.Play();
  const uint64_t frames = p.SongFrames(maxMs);
  const uint32_t frameBytes = p.device.FrameBytes();
  piece.resize(size_t{kPieceFrames} * frameBytes);
  for (uint64_t done = 0; done < frames; done += kPieceFrames) {
    const uint64_t n = std::min<uint64_t>(kPieceFrames, frames - done);
    p.device.Render(piece.data(), static_cast<uint32_t>(n * frameBytes));
  }
  benchmark::DoNotOptimize(piece.data());
  return frames;
}

void PlaySongs(benchmark::State& state, const std::vector<const std::vector<uint8_t>*>& songs,
               bool silent, uint32_t maxMs = kMaxSongMs) {
  std::vector<std::unique_ptr<OfflinePlayer>> players;
  for (const std::vector<uint8_t>* bytes : songs)
    if (auto p = LoadSong(*bytes, silent)) players.push_back(std::move(p));
  if (players.empty()) {
    state.SkipWithError("no song of this kind loads");
    return;
  }
  std::vector<uint8_t> piece;
  uint64_t frames = 0;
  for (auto _ : state)
    for (auto& p : players) frames += PlayOnce(*p, piece, maxMs);
  state.SetItemsProcessed(static_cast<int64_t>(frames));
  state.counters["music_s"] =
      benchmark::Counter(static_cast<double>(frames) / 44100.0, benchmark::Counter::kIsRate);
}

void BM_RenderSong(benchmark::State& state, const char* format, bool silent) {
  std::vector<const std::vector<uint8_t>*> songs;
  for (const CorpusSong& s : CorpusSongs(format)) songs.push_back(&s.bytes);
  if (songs.empty()) {
    state.SkipWithError("no corpus files of this format");
    return;
  }
  PlaySongs(state, songs, silent);
}

void BM_RenderFixture(benchmark::State& state, const RenderFixture* fixture, bool silent) {
  const std::vector<uint8_t> bytes = fixture->make();
  PlaySongs(state, {&bytes}, silent);
}

// One MMD1 block of the largest size, 32767 lines on eight tracks at speed 1 (about 320 s), notes
// here and there: every tick reads rows far from the start of their tracks.
std::vector<uint8_t> LongMedBlock() {
  MedWriter w(true);
  w.defaultTempo(68).secondaryTempo(1);
  std::vector<int8_t> tone(512);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int8_t>((i % 64) * 4 - 128);
  w.sample({.data = tone, .repeatStart = 0, .repeatLength = 256});
  w.block({.tracks = 8, .lines = 32767});
  for (int line = 0; line < 32767; line += 37)
    w.cell(0, line, line % 8, {static_cast<uint8_t>(13 + line % 24), 1});
  return w.bytes();
}

void BM_TickLongMedBlock(benchmark::State& state) {
  const std::vector<uint8_t> bytes = LongMedBlock();
  PlaySongs(state, {&bytes}, true, 400000);  // the whole block
}

const int registered = [] {
  for (const char* format : kCorpusFormats) {
    benchmark::RegisterBenchmark((std::string("BM_RenderSong/") + format).c_str(), BM_RenderSong,
                                 format, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_TickSong/") + format).c_str(), BM_RenderSong,
                                 format, true)
        ->Unit(benchmark::kMillisecond);
  }
  for (const RenderFixture& f : RenderFixtures()) {
    benchmark::RegisterBenchmark((std::string("BM_RenderFixture/") + f.name).c_str(),
                                 BM_RenderFixture, &f, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("BM_TickFixture/") + f.name).c_str(),
                                 BM_RenderFixture, &f, true)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("BM_TickLongMedBlock", BM_TickLongMedBlock)
      ->Unit(benchmark::kMillisecond);
  return 0;
}();

}  // namespace
