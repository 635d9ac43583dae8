// 4-bit ADPCM sample packing, as MOD, S3M and XM files may hold 8-bit samples: a 16-byte table of
// signed deltas, then (frames + 1) / 2 bytes, low nibble first; each nibble adds its table entry
// to a running 8-bit value that starts at 0. The decoded frames are signed. The loaders mark such
// samples SMP_PACKED_ADPCM4.
#pragma once

#include <cstdint>

#include "loaders/mod_loader.h"

constexpr uint32_t kAdpcmTableBytes = 16;

// Bytes a packed sample of `frames` frames takes in the file, table included.
constexpr uint64_t AdpcmPackedBytes(uint32_t frames) {
  return kAdpcmTableBytes + (uint64_t{frames} + 1) / 2;
}

// The frames a packed sample whose data starts at `offset` can decode from the image: `frames`,
// or fewer when the file ends first (0 when not even the table is there).
uint32_t AdpcmFramesInImage(uint32_t offset, uint32_t frames);

// The loaders' sample hook for such samples: decodes `frames` frames of the packed data at
// `fileOffset` into buffer; a sample that is not packed this way goes to the generic read. Reads
// stay inside the image.
SampleRead ReadAdpcmSample(void* buffer, uint16_t flags, uint32_t frames, uint32_t fileOffset);
