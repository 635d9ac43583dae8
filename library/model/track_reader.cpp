#include "model/track.h"

const uint8_t* TrackFindRow(const uint8_t* track, uint32_t row) {
  if (track == nullptr) return nullptr;
  for (const uint8_t* record = track; *record != 0; record += *record & 31) {
    if ((*record & 31) == 0) return nullptr;  // no record has length 0: treat it as the end
    uint32_t rows = (*record >> 5) + 1u;
    if (row < rows) return record;
    row -= rows;
  }
  return nullptr;
}
