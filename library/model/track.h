// Pattern tracks: one byte string of row records per pattern channel.
//
// A record is a header byte (bits 0-4: record length with the header, 1..31; bits 5-7: repeat count
// r, the record stands for r + 1 identical rows) followed by commands (code byte and its parameter
// bytes). A track ends with the byte 0; rows beyond its end are empty.
#pragma once

#include <cstdint>

#include "model/commands.h"

// --- Writer: one track at a time, shared by all tracks of one load (per thread). ---

// Allocates the work buffer; nonzero when memory fails.
int TrackWriterInit();
void TrackWriterFree();
void TrackBegin();
// Appends one byte; 0 when the buffer could not grow (the byte is dropped).
int TrackPutByte(uint8_t b);
void TrackNote(uint8_t note);
void TrackInstrument(uint8_t instrument);
// Classic effect 0..15 becomes command fx + 3; nothing is written for fx = param = 0.
void TrackEffect(uint8_t fx, uint8_t param);
// Writes code and param unless both are 0.
void TrackCommand(uint8_t code, uint8_t param);
// Closes the current row; identical rows merge into one record (up to 8 rows a record).
void TrackEndRow();
// A heap copy of the finished track (MemFree it), or null when memory fails.
uint8_t* TrackFinish();

// --- Reader ---

// The record holding row, or null for an empty row (past the track's end, or a null track).
const uint8_t* TrackFindRow(const uint8_t* track, uint32_t row);

// Where the last lookup in a track ended: the record found and the first row it covers.
struct TrackPosition {
  const uint8_t* track = nullptr;
  const uint8_t* record = nullptr;
  uint32_t firstRow = 0;
};

// TrackFindRow's answer, found by walking on from `at` when row lies at or after the row found
// there, so that a channel reading row after row costs a step per record instead of a walk from
// the track's start. Forget positions whenever tracks may have been freed.
const uint8_t* TrackFindRowFrom(TrackPosition& at, const uint8_t* track, uint32_t row);

// Reads the commands of one row record; a read past the record's end gives 0, which ends the row.
class RowCursor {
 public:
  explicit RowCursor(const uint8_t* record) : pos_(record + 1), end_(record + (record[0] & 31)) {}
  uint8_t Next() { return pos_ < end_ ? *pos_++ : 0; }
  void SkipParams(uint8_t code) {
    for (int n = CommandParams(code); n > 0; --n) Next();
  }

 private:
  const uint8_t* pos_;
  const uint8_t* end_;
};

inline RowCursor RowBegin(const uint8_t* record) {
  return RowCursor(record);
}
