/*
 * Decodes packed samples straight from the file image, after cutting the frame count to what the
 * bytes behind the table can supply.
 */
#include "loaders/adpcm.h"

#include <algorithm>

#include "engine/image.h"

uint32_t AdpcmFramesInImage(uint32_t offset, uint32_t frames) {
  const uint64_t size = ImageSize();
  // Summed in 64 bits, so an offset near the 32-bit limit cannot wrap past this check and make the
  // subtraction below underflow.
  if (uint64_t{offset} + kAdpcmTableBytes > size) return 0;
  const uint64_t packed = size - offset - kAdpcmTableBytes;
  return static_cast<uint32_t>(std::min<uint64_t>(frames, packed * 2));
}

SampleRead ReadAdpcmSample(void* buffer, uint16_t flags, uint32_t frames, uint32_t fileOffset) {
  if ((flags & SMP_PACKING) != SMP_PACKED_ADPCM4 || (flags & SMP_16BIT))
    return SampleRead::kGeneric;
  frames = AdpcmFramesInImage(fileOffset, frames);  // the loader cut it already; the hook checks
  if (frames == 0) return SampleRead::kFilled;
  const uint8_t* table = ImageData() + fileOffset;
  const uint8_t* packed = table + kAdpcmTableBytes;
  auto* out = static_cast<int8_t*>(buffer);
  uint8_t value = 0;
  for (uint32_t i = 0; i < frames; ++i) {
    const uint8_t nibble = (i & 1) ? packed[i / 2] >> 4 : packed[i / 2] & 0x0F;
    // Deltas add modulo 256, so a table byte of 0xFF steps down by one: 0x05 becomes 0x04.
    value = static_cast<uint8_t>(value + table[nibble]);
    out[i] = static_cast<int8_t>(value);
  }
  return SampleRead::kFilled;
}
