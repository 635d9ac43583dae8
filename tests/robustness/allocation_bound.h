// How much heap a load may take for a file of a given size: what the fuzz targets and the
// robustness tests hold every input to.
//
// Per byte of the file: the image copy of a file load (1), every raw sample byte read at most twice
// (samples may share their data), each frame kept in a 16-bit store (2 bytes per 8-bit frame) beside
// the load buffer it came through, and packed samples that give up to 8 frames per byte of their
// bit stream. Fixed: the format tables a header may claim in full (256 orders, 255 samples and
// instruments with their envelopes and note maps, 64-channel tracks of every pattern), the track
// writer's buffer, the device's buffer ring, the channel records and the song-length maps of the
// 4-hour scan ceiling.
#pragma once

#include <cstdint>

constexpr int64_t kAllocPerFileByte = 40;
constexpr int64_t kAllocFixed = int64_t{4} << 20;

constexpr int64_t AllocationBound(uint64_t fileBytes) {
  return kAllocPerFileByte * static_cast<int64_t>(fileBytes) + kAllocFixed;
}
