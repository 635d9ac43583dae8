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

const uint8_t* TrackFindRowFrom(TrackPosition& at, const uint8_t* track, uint32_t row) {
  if (track == nullptr) return nullptr;
  if (at.track != track || at.record == nullptr || row < at.firstRow) at = {track, track, 0};
  const uint8_t* record = at.record;
  uint32_t first = at.firstRow;
  // A zero-length header ends the track as the terminator does; the walk stops on either.
  while ((*record & 31) != 0) {
    const uint32_t rows = (*record >> 5) + 1u;
    if (row - first < rows) break;
    first += rows;
    record += *record & 31;
  }
  at.record = record;
  at.firstRow = first;
  return (*record & 31) != 0 ? record : nullptr;
}
