// The eight inner mix loops, one per sample width x interpolation x output channels.
#pragma once

#include <array>
#include <cstdint>

// Adds count frames of one voice into accum (one entry per frame for mono output, two for stereo),
// reading data at position >> 11 (and the frame after it when interpolating), position += step per
// frame. The caller guarantees that every frame read lies inside the sample's stored frames.
using MixRoutine = void (*)(const void* data, uint32_t position, int32_t step, int32_t* accum,
                            uint32_t count, int32_t mulLeft, int32_t mulRight);

struct MixRoutineEntry {
  const char* name;
  MixRoutine mix;
  bool wideFrames;  // reads 16-bit frames (else 8-bit)
  bool stereo;
};

// Indexed by routine = 4 x quality + 2 x interpolation + stereo: the portable loops.
extern const std::array<MixRoutineEntry, 8> kMixRoutines;
// The same eight loops with AVX2 (null entries in a build without them). They add exactly the
// same sums as the portable ones.
extern const std::array<MixRoutine, 8> kAvx2MixRoutines;
bool Avx2Available();
// The loop the mixer runs for routine: the AVX2 one where the processor has AVX2.
MixRoutine SelectMixRoutine(int routine);

constexpr int MixRoutineIndex(bool quality, bool interpolation, bool stereo) {
  return 4 * quality + 2 * interpolation + stereo;
}
