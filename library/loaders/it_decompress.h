// IT 2.14 sample compression: a sample is cut into blocks, each a 16-bit byte count followed by a
// variable-width bit stream of differences (bits taken least significant first).
//
// The decoded frames are the running sums of the differences, restarting at 0 in every block.
// IT 2.15 samples sum once more (also restarting per block); they carry SMP_DELTA and the mixer
// does that second sum on upload, over the whole sample.
#pragma once

#include <cstdint>
#include <span>

// Frames per block: every block but the last is full.
constexpr uint32_t kIt214Block8 = 0x8000;
constexpr uint32_t kIt214Block16 = 0x4000;

// Decodes frames frames from the compressed bytes into out: signed bytes, or host-order signed
// 16-bit words when sixteenBit. Reads beyond data yield zero bits; a width change to a width the
// scheme does not have ends its block early (the block's remaining frames stay 0). out must hold
// frames values and is cleared first. With it215 the first frame of each block is offset by the
// second sum of the blocks before it, so that the mixer's one sum over the whole sample restarts
// with every block.
void It214Decompress(std::span<const uint8_t> data, void* out, uint32_t frames, bool sixteenBit,
                     bool it215 = false);

// The most frames the blocks present in data can produce: each block gives at most a full block,
// and at most one frame per bit of its stream (the narrowest width is one bit). A sample claiming
// more frames than this is cut to it.
uint64_t It214MaxFrames(std::span<const uint8_t> data, bool sixteenBit);
