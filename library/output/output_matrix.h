// The output matrix (separation, balance, master volume) and the per-voice gains derived from it.
#pragma once

#include <array>
#include <cstdint>

#include "output/mixvoice.h"

// LL, LR, RL, RR: left-from-left, left-from-right, right-from-left, right-from-right, in 32nds.
using OutputMatrix = std::array<int8_t, 4>;
enum MatrixEntry { LL, LR, RL, RR };

OutputMatrix ComputeMatrix(int32_t separation, int32_t balance, int32_t masterVolume);

// volLeft/volRight (pan law), gainLeft/gainRight (through the matrix) and the multipliers of voice.
void ComputeVoiceGains(MIXVOICE& voice, const OutputMatrix& matrix, bool stereo, int32_t ampFactor);
