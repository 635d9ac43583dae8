// Loading from memory and the song-length scan, over the corpus files of each format.
//   build/bin/qx_bench --benchmark_filter='BM_Load|BM_SongScan'
// BM_Load: image, detection, the loader and every sample converted into the mixer's store
// (bytes_per_second is file bytes loaded). BM_SongScan: GetInfo, whose song-length scan walks the
// whole song (scanned_s is song time scanned per second).
#include <benchmark/benchmark.h>

#include <memory>

#include "corpus_songs.h"
#include "engine/image.h"
#include "loaders/loader_table.h"
#include "output/device_options.h"
#include "support/offline_device.h"
#include "support/offline_render.h"

namespace {

// Times the whole way from file bytes to stored samples. The steps run in a fixed order: image,
// presets, detection and loading, samples, then both releases, so each file starts from a fresh
// module and image.
void BM_Load(benchmark::State& state, const char* format) {
  const std::vector<CorpusSong>& songs = CorpusSongs(format);
  if (songs.empty()) {
    state.SkipWithError("no corpus files of this format");
    return;
  }
  OfflineDevice device;
  device.Configure(QX_DEFAULT_DEVICE_OPTIONS, nullptr);
  device.Open();
  // The loader table is built once on this object's address, so every pass loads into the same
  // module instead of a new one.
  MODDATA module{};
  const LoaderTable loaders = MakeLoaderTable(&module);
  for (auto _ : state) {
    for (const CorpusSong& song : songs) {
      ImageFromMemory(song.bytes.data(), static_cast<uint32_t>(song.bytes.size()));
      ModulePresets(module);
      ModLoader* chosen = nullptr;
      int result = DetectAndLoad(loaders, &chosen);
      // The chosen loader is dereferenced only after detection and loading return 0; until then
      // the pointer may still be null.
      if (result == 0) result = ReadSamples(*chosen, module, device);
      benchmark::DoNotOptimize(result);
      // Both releases also run after a failed load, so one bad file leaves nothing for the next.
      ModuleRelease(module, &device);
      ImageRelease();
    }
  }
  // One iteration loads every file once: files of 300 KB together and 10 iterations count as 3000
  // KB.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalBytes(songs)));
  state.counters["files"] = static_cast<double>(songs.size());
}

void BM_SongScan(benchmark::State& state, const char* format) {
  const std::vector<CorpusSong>& songs = CorpusSongs(format);
  if (songs.empty()) {
    state.SkipWithError("no corpus files of this format");
    return;
  }
  // The players are loaded before the timed loop, so only the GetInfo calls are measured.
  std::vector<std::unique_ptr<OfflinePlayer>> players;
  double songSeconds = 0;
  for (const CorpusSong& song : songs) {
    players.push_back(std::make_unique<OfflinePlayer>(QX_DEFAULT_DEVICE_OPTIONS));
    players.back()->Load(song.bytes.data(), static_cast<uint32_t>(song.bytes.size()));
    songSeconds += players.back()->songMs / 1000.0;
  }
  MODINFO info{};
  for (auto _ : state) {
    for (auto& p : players) p->player->GetInfo(&info);
    benchmark::DoNotOptimize(info);
  }
  // With 600 s of songs, 50 iterations make 30000 s scanned; done in 2 s, the rate shows 15000.
  state.counters["scanned_s"] = benchmark::Counter(
      songSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["files"] = static_cast<double>(songs.size());
}

// The initialiser of this constant registers the benchmarks before main runs. The format pointers
// come from string literals, so they are still valid when the benchmarks start.
const int registered = [] {
  for (const char* format : kCorpusFormats) {
    benchmark::RegisterBenchmark((std::string("BM_Load/") + format).c_str(), BM_Load, format)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("BM_SongScan/") + format).c_str(), BM_SongScan,
                                 format)
        ->Unit(benchmark::kMicrosecond);
  }
  return 0;
}();

}  // namespace
