// Echo cost per output frame with ten taps (16-bit stereo, 44100 Hz).
//   build/bin/qx_bench --benchmark_filter=BM_Echo
#include <benchmark/benchmark.h>

#include <vector>

#include "output/echo.h"

namespace {

void BM_EchoTenTaps(benchmark::State& state) {
  REVERBVALUES record{};
  for (int i = 0; i < 10; ++i) record.echo[i] = {static_cast<int16_t>(500 + 950 * i), 20};
  Echo echo;
  echo.Setup(&record, 44100);
  echo.Prepare(true);
  constexpr uint32_t kFrames = 4096;
  std::vector<int16_t> frames(kFrames * 2);
  for (uint32_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<int16_t>(i * 31);
  // Past the longest delay, so that every tap reads.
  for (int i = 0; i < 12; ++i) echo.Process(frames.data(), kFrames);
  for (auto _ : state) {
    echo.Process(frames.data(), kFrames);
    benchmark::DoNotOptimize(frames.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.counters["per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kFrames),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_EchoTenTaps);

}  // namespace
