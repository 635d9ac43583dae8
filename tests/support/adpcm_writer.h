// Packs 8-bit frames as 4-bit ADPCM for fixtures: the 16-byte delta table, then (frames + 1) / 2
// bytes, low nibble first. Frames whose steps are all in kAdpcmTestTable pack without loss.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int8_t kAdpcmTestTable[16] = {0,  1,  2,  4,  8,   16,  32,  64,
                                               -1, -2, -4, -8, -16, -32, -64, -128};

// Each frame takes the table step nearest to it from the frame decoded before.
std::vector<uint8_t> PackAdpcm(const std::vector<int8_t>& frames);
// A wave of n frames that packs without loss: rises and falls by table steps.
std::vector<int8_t> AdpcmExactWave(size_t n);
