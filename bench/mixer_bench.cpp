// Mixer throughput: output frames per second for each of the eight mix routines with 4, 32 and 64
// looping voices, with the loops this processor runs (portable:0, AVX2 where it has it) and with
// the portable ones (portable:1); and with some of 32 voices filtered (filtered:N, resonant
// low-pass at different cutoffs), whose difference to filtered:0 over N x frames is the cost of one
// filtered voice-frame.  build/bin/qx_bench --benchmark_filter=BM_Mix
#include <benchmark/benchmark.h>

#include <vector>

#include "output/channel_mixer.h"
#include "output/mix_routines.h"
#include "qx.h"

namespace {

void BM_Mix(benchmark::State& state) {
  const int routine = static_cast<int>(state.range(0));
  const int voices = static_cast<int>(state.range(1));
  const int filtered = static_cast<int>(state.range(3));
  const bool quality = routine & 4, interpolation = routine & 2, stereo = routine & 1;
  ChannelMixer mixer;
  mixer.SetPortableLoops(state.range(2) != 0);
  mixer.SetOutput(44100, stereo, true, interpolation, quality);
  mixer.Init();
  constexpr uint32_t kLength = 20000;
  std::vector<int16_t> tone(kLength + 64);
  for (uint32_t i = 0; i < kLength; ++i) tone[i] = static_cast<int16_t>((i * 977) % 65536 - 32768);
  int16_t sample = mixer.LoadSample(tone.data(), kLength, 1000, kLength, 0x13);
  for (int v = 0; v < voices; ++v) {
    auto voice = static_cast<uint8_t>(v);
    mixer.SetVoiceVolume(voice, 160);
    mixer.SetVoicePan(voice, static_cast<uint8_t>(v * 4));
    mixer.SetVoiceFrequency(voice, 8363 + 611u * v);  // unrelated steps, as in a song
    mixer.StartVoice(voice, sample, static_cast<uint32_t>(v) * 300, kLength, 1000, kLength, 0x10);
    if (v < filtered) mixer.SetVoiceFilter(voice, static_cast<uint16_t>(2000 + 150 * v), 40);
  }
  mixer.Prepare();
  constexpr uint32_t kFrames = 4096;
  std::vector<uint8_t> out(kFrames * 4);
  const uint32_t bytes = kFrames * (stereo ? 4 : 2);
  for (auto _ : state) {
    mixer.Render(out.data(), 0, bytes);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.SetLabel(kMixRoutines[routine].name);
}

BENCHMARK(BM_Mix)
    ->ArgNames({"routine", "voices", "portable", "filtered"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {4, 32, 64}, {0, 1}, {0}});
BENCHMARK(BM_Mix)
    ->ArgNames({"routine", "voices", "portable", "filtered"})
    ->ArgsProduct({{3, 6, 7}, {32}, {0}, {0, 8, 32}});

}  // namespace
