/*
 * Checks the packed track format from both sides. Encode drives the writer in order, from init and
 * begin through bytes and row ends to finish and free, and Decode reads the result back through
 * TrackFindRow and a RowCursor. A table compares exact bytes as well as the round trip, while the
 * other tests cover skipped commands, row lookup, reads past a record, buffer growth and the
 * parameter table. The writer takes no handle, so its state is shared and one track is built at a
 * time.
 */
#include "model/track.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/memory.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Row = Bytes;  // the commands of one row, already encoded

// Writes rows through the writer and returns the finished track's bytes.
Bytes Encode(const std::vector<Row>& rows) {
  EXPECT_EQ(TrackWriterInit(), 0);
  TrackBegin();
  for (const Row& row : rows) {
    for (uint8_t b : row) TrackPutByte(b);
    TrackEndRow();
  }
  uint8_t* track = TrackFinish();
  Bytes out;
  // The low five bits of a header hold the record's size, header included, so they also give the
  // step to the next record. The loop breaks before stepping at the zero byte, which has size 0
  // and would never advance, but copies that terminator first.
  for (const uint8_t* p = track;; p += *p & 31) {
    size_t n = (*p == 0) ? 1 : (*p & 31);
    out.insert(out.end(), p, p + n);
    if (*p == 0) break;
  }
  // The bytes are already copied into out, so the finished track can be released here; the caller
  // of TrackFinish owns it.
  MemFree(track);
  TrackWriterFree();
  return out;
}

// Reads every row back as its command bytes.
std::vector<Row> Decode(const Bytes& track, size_t rows) {
  std::vector<Row> out;
  for (size_t r = 0; r < rows; ++r) {
    Row row;
    // A null record still adds an empty row below, so the result has as many rows as were asked
    // for.
    if (const uint8_t* record = TrackFindRow(track.data(), static_cast<uint32_t>(r))) {
      RowCursor cursor = RowBegin(record);
      // Zero ends the row only where a command is expected. Parameters are read by count, so the 0
      // in {CMD_INSTR, 0} is kept as data.
      for (uint8_t c; (c = cursor.Next()) != 0;) {
        row.push_back(c);
        for (int n = CommandParams(c); n > 0; --n) row.push_back(cursor.Next());
      }
    }
    out.push_back(row);
  }
  return out;
}

std::vector<Row> Repeat(const Row& row, size_t times) {
  return std::vector<Row>(times, row);
}

std::vector<Row> Concat(std::vector<Row> a, const std::vector<Row>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Case {
  const char* what;
  std::vector<Row> rows;
  Bytes expected;
};

TEST(Track, RowPatternsEncodeToTheirRecordsAndReadBack) {
  const Row note48 = {CMD_NOTE, 48, CMD_INSTR, 0};
  const Row cut = {CMD_NOTE_CUT};
  // The top three bits of a header count extra repeats, so one record covers at most eight equal
  // rows. An empty row repeated eight times is 1 + 7 * 32 = 225, and 64 empty rows need eight of
  // those. The 37 in the second case is 5 + 32: one header and four command bytes, played twice.
  const Case cases[] = {
      {"64 empty rows", Repeat({}, 64), {225, 225, 225, 225, 225, 225, 225, 225, 0}},
      {"two notes then two empty rows", {note48, note48, {}, {}}, {37, 1, 48, 2, 0, 33, 0}},
      {"nine identical rows start a second record",
       Repeat(note48, 9),
       {5 + 7 * 32, 1, 48, 2, 0, 5, 1, 48, 2, 0, 0}},
      {"sixteen identical rows fill two records", Repeat(cut, 16), {2 + 224, 30, 2 + 224, 30, 0}},
      {"parameterless commands", {cut, {CMD_KEY_OFF}, {CMD_SURROUND}}, {2, 30, 2, 29, 2, 28, 0}},
      {"alternating rows never merge",
       {note48, {}, note48, {}},
       {5, 1, 48, 2, 0, 1, 5, 1, 48, 2, 0, 1, 0}},
      {"empty then equal rows",
       Concat(Repeat({}, 3), Repeat({CMD_SET_VOL, 32}, 2)),
       {1 + 64, 3 + 32, 15, 32, 0}},
      {"no rows at all", {}, {0}},
  };
  for (const Case& c : cases) {
    Bytes track = Encode(c.rows);
    EXPECT_EQ(track, c.expected) << c.what;
    EXPECT_EQ(Decode(track, c.rows.size()), c.rows) << c.what;
  }
}

TEST(Track, EffectAndCommandWritersSkipEmptyCommands) {
  ASSERT_EQ(TrackWriterInit(), 0);
  TrackBegin();
  // Neither call may write a byte, so the first row becomes the bare header 1. In the second row a
  // zero command with a parameter is kept, and so is a real command whose parameter is 0, which
  // gives 5, 3, 0x37, 25, 0.
  TrackEffect(0, 0);
  TrackCommand(0, 0);
  TrackEndRow();
  TrackEffect(0, 0x37);
  TrackCommand(CMD_TEMPO, 0);
  TrackEndRow();
  uint8_t* track = TrackFinish();
  ASSERT_NE(track, nullptr);
  const uint8_t expected[] = {1, 5, 3, 0x37, 25, 0, 0};
  EXPECT_EQ(Bytes(track, track + sizeof expected), Bytes(expected, expected + sizeof expected));
  MemFree(track);
  TrackWriterFree();
}

TEST(Track, FindRowWalksRecordsAndEndsWithNull) {
  // The 64 rows pack into eight one-byte records of eight rows each. Row 10 falls in record 10 / 8
  // = 1, row 63 in record 7, and row 64 meets the terminator.
  Bytes empty64 = Encode(Repeat({}, 64));
  EXPECT_EQ(TrackFindRow(empty64.data(), 0), empty64.data());
  EXPECT_EQ(TrackFindRow(empty64.data(), 10), empty64.data() + 1);  // the second record
  EXPECT_EQ(TrackFindRow(empty64.data(), 63), empty64.data() + 7);
  EXPECT_EQ(TrackFindRow(empty64.data(), 64), nullptr);
  EXPECT_EQ(TrackFindRow(nullptr, 0), nullptr);
}

TEST(Track, CursorReadsZeroPastTheRecordEnd) {
  // The size 3 covers the header and two bytes, so 0x99 lies outside the record and must not be
  // returned.
  const uint8_t record[] = {3, CMD_SET_VOL, 40, 0x99};
  RowCursor cursor = RowBegin(record);
  EXPECT_EQ(cursor.Next(), CMD_SET_VOL);
  EXPECT_EQ(cursor.Next(), 40);
  EXPECT_EQ(cursor.Next(), 0);
  EXPECT_EQ(cursor.Next(), 0);
  // A record cut short of its parameter reads the missing byte as 0.
  const uint8_t shortRecord[] = {2, CMD_SET_VOL, 0x77};
  RowCursor cut = RowBegin(shortRecord);
  EXPECT_EQ(cut.Next(), CMD_SET_VOL);
  EXPECT_EQ(cut.Next(), 0);
}

TEST(Track, LongTracksGrowTheBuffer) {
  std::vector<Row> rows;
  // Neighbouring rows always differ, even where 119 wraps to 0, so nothing merges and each row
  // costs three bytes: 256 * 3 + 1 = 769 with the terminator.
  for (int r = 0; r < 256; ++r) rows.push_back({CMD_NOTE, static_cast<uint8_t>(r % 120)});
  Bytes track = Encode(rows);
  EXPECT_EQ(track.size(), 256u * 3 + 1);
  EXPECT_EQ(Decode(track, rows.size()), rows);
}

TEST(Track, LongRunsOfEmptyRowsGrowTheBufferToo) {
  // Commands bring the buffer near its end, then empty rows add a header byte per eight rows.
  for (int filled : {150, 160, 170}) {
    std::vector<Row> rows;
    for (int r = 0; r < filled; ++r) rows.push_back({CMD_NOTE, static_cast<uint8_t>(r % 120)});
    // The added rows are empty and pack eight to a header byte. With 150 filled rows the track is
    // 450 + 1125 + 1 = 1576 bytes.
    rows.resize(rows.size() + 9000);
    Bytes track = Encode(rows);
    EXPECT_EQ(track.size(), size_t(filled) * 3 + 9000 / 8 + 1) << filled;
    EXPECT_EQ(Decode(track, rows.size()), rows) << filled;
  }
}

TEST(Track, ParameterTableMarksTonePortamento) {
  EXPECT_EQ(CommandParams(CMD_NOTE), 1);
  EXPECT_EQ(CommandParams(CMD_SURROUND), 0);
  EXPECT_EQ(CommandParams(CMD_KEY_OFF), 0);
  EXPECT_EQ(CommandParams(CMD_NOTE_CUT), 0);
  EXPECT_EQ(CommandParams(CMD_SAMPLE_RETRIG), 0);
  EXPECT_EQ(CommandParams(CMD_MIDI_MACRO), 1);
  EXPECT_EQ(CommandParams(CMD_TEMPO_FRAC), 1);
  // One code past the table must read as having no parameters.
  EXPECT_EQ(CommandParams(kLastCommand + 1), 0);
  for (int code = 1; code <= kLastCommand; ++code) {
    bool tone = code == CMD_TONE_PORTA || code == CMD_TONE_PORTA_VOL || code == CMD_TONE_PORTA_CONT;
    EXPECT_EQ(CommandIsTonePorta(static_cast<uint8_t>(code)), tone) << code;
  }
}

}  // namespace
