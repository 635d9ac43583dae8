// How much heap a load may take for a file of a given size: what the fuzz targets and the
// robustness tests hold every input to.
//
// Per byte of the file (k = 40): its image copy when loaded from a file (1); the samples, which
// together hold at most 8 frames per file byte (IT's compression packs 8 into a byte), each frame
// kept in a 16-bit store (16) beside the load buffer of the sample being read (up to 16 for one
// packed 16-bit sample); the tracks, whose encoding takes up to about 20 bytes per file byte (a
// DigiTrakker track of two bytes holds 256 rows). Since a file's bytes serve as either samples or
// patterns, 33 covers the worst mix; 40 leaves room.
// Fixed (C = 8 MB): the tables a header may claim in full (256 orders, 255 samples and instruments
// with envelopes and note maps, the track tables of 256 patterns of 64 channels), the track
// writer's buffer, the device's buffer ring, the channel records, and the song-length maps of the
// 4-hour scan ceiling (one byte per 100 ms, twice, with the vectors' growth: about 0.6 MB, seen by
// the fuzz targets, which count every heap block). The largest of these: S3M patterns, which load
// whatever data their pointers name, at most 254 of 32 channels and 64 rows with up to 10 track
// bytes a cell, about 5.5 MB (254 pointers at one dense pattern of a 17 KB file took 4.8 MB before
// they shared its tracks).
#pragma once

#include <cstdint>

constexpr int64_t kAllocPerFileByte = 40;
constexpr int64_t kAllocFixed = int64_t{8} << 20;

constexpr int64_t AllocationBound(uint64_t fileBytes) {
  return kAllocPerFileByte * static_cast<int64_t>(fileBytes) + kAllocFixed;
}
