// Patterns that name the same data: a file whose pattern table points many entries at one pattern
// must not cost that pattern's tracks once per entry, and patterns that overlap are a damaged file.
#include <gtest/gtest.h>

#include <vector>

#include "robustness/load_check.h"
#include "support/it_writer.h"
#include "support/med_writer.h"
#include "support/player_harness.h"
#include "support/s3m_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Get32BE(const Bytes& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}
uint32_t Get16LE(const Bytes& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8;
}
uint32_t Get32LE(const Bytes& b, size_t at) {
  return Get16LE(b, at) | Get16LE(b, at + 2) << 16;
}
void Set32LE(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The checks every format's case makes: within the allocation bound, and every pattern entry that
// names pattern 0's data plays pattern 0's tracks.
void ExpectSharedPatternTracks(const Bytes& file, int patterns) {
  CheckDevice device;
  EXPECT_EQ(CheckBytes(device.get(), file).result, 0);
  PlayerHarness h;
  ASSERT_EQ(h.Load(file), 0);
  const MODDATA& m = h.player().Module();
  ASSERT_GE(m.numPatterns, patterns);
  for (int p : {1, patterns / 2, patterns - 1}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(m.patternRows[p], m.patternRows[0]);
    for (int c : {0, m.numChannels - 1}) {
      const uint16_t k = m.patternTracks[p * m.numChannels + c];
      ASSERT_LT(k, m.numTracks);
      EXPECT_EQ(k, m.patternTracks[c]);
      EXPECT_NE(m.tracks[k], nullptr);
    }
  }
}

// An MMD1 file whose block 0 has 64 tracks of `lines` lines with the cells cellAt(line, track), and
// whose blocks 1.. lie at block 0's table entry plus offsetOf(b). The order list plays every block.
template <class Cell, class Offset>
Bytes MedBlocksOverOne(int lines, int count, Cell cellAt, Offset offsetOf) {
  auto build = [&](uint32_t first) {
    MedWriter w(true);
    MedWriter::Block block0{64, lines};
    for (int l = 0; l < lines; ++l)
      for (int t = 0; t < 64; ++t) block0.cells[{l, t}] = cellAt(l, t);
    w.block(block0);
    for (int b = 1; b < count; ++b) w.block({64, lines, {}, first + offsetOf(b), 0});
    std::vector<uint8_t> order(count);
    for (int b = 0; b < count; ++b) order[b] = static_cast<uint8_t>(b);
    return w.sequence(order).bytes();
  };
  const Bytes draft = build(0);
  return build(Get32BE(draft, Get32BE(draft, 16)));  // where block 0 was written
}

// A different note on every line, so that no row repeats the one before.
Bytes SameBlockManyTimes() {
  auto cell = [](int l, int t) { return Bytes{uint8_t(1 + (l + t) % 60), 1, 0x0C, 0x20}; };
  return MedBlocksOverOne(256, 256, cell, [](int) { return 0u; });
}

TEST(SharedBlocks, MedBlocksNamedManyTimesStayWithinTheAllocationBound) {
  CheckDevice device;
  EXPECT_EQ(CheckBytes(device.get(), SameBlockManyTimes()).result, 0);
}

TEST(SharedBlocks, EveryEntryOfASharedMedBlockPlaysItsTracks) {
  PlayerHarness h;
  ASSERT_EQ(h.Load(SameBlockManyTimes()), 0);
  const MODDATA& m = h.player().Module();
  ASSERT_EQ(m.numPatterns, 256);
  for (int p : {1, 100, 255}) {
    EXPECT_EQ(m.patternRows[p], 256);
    for (int c : {0, 63}) {
      const uint16_t k = m.patternTracks[p * m.numChannels + c];
      EXPECT_EQ(k, m.patternTracks[c]);
      ASSERT_LT(k, m.numTracks);
      EXPECT_NE(m.tracks[k], nullptr);
    }
  }
}

// Cells of 00 40 00 FF read as a block header of 64 tracks and 256 lines at every fourth byte, so
// blocks two cells apart are all whole, and all overlap.
TEST(SharedBlocks, OverlappingMedBlocksAreADamagedFile) {
  auto cell = [](int, int) { return Bytes{0x00, 0x40, 0x00, 0xFF}; };
  const Bytes file = MedBlocksOverOne(257, 60, cell, [](int b) { return b < 2 ? 0u : 4u * b; });
  CheckDevice device;
  EXPECT_EQ(CheckBytes(device.get(), file).result, QX_ERR_CORRUPT);
}

// Where an IT file's pattern offsets begin: after the header, the orders and the instrument and
// sample offsets.
size_t ItPatternOffsets(const Bytes& file) {
  return 0xC0 + Get16LE(file, 0x20) + 4 * (Get16LE(file, 0x22) + Get16LE(file, 0x24));
}

// IT: patterns whose offsets all name pattern 0 (64 channels of 200 rows, a note in every cell).
Bytes ItPatternsOverOne(int patterns) {
  ItWriter w;
  w.channels(64);
  std::vector<uint8_t> orders;
  for (int p = 0; p < patterns; ++p) orders.push_back(static_cast<uint8_t>(p));
  orders.push_back(0xFF);
  w.orders(orders).pattern(200);
  for (int r = 0; r < 200; ++r)
    for (int c = 0; c < 64; ++c) w.cell(r, c, {.note = (r + c) % 120, .instrument = 1});
  for (int p = 1; p < patterns; ++p) w.emptyPattern();
  Bytes file = w.bytes();
  const size_t offsets = ItPatternOffsets(file);
  for (int p = 1; p < patterns; ++p) Set32LE(file, offsets + 4 * p, Get32LE(file, offsets));
  return file;
}

TEST(SharedPatterns, ItPatternsAtOneOffsetPlayTheTracksOfTheFirst) {
  ExpectSharedPatternTracks(ItPatternsOverOne(200), 200);
}

// Packed rows of 40 00 (channel 64 with no fields, then the row's end), and pattern headers that
// read the same at every second byte of them: patterns 1.. start two bytes apart inside pattern 0,
// each whole, all overlapping.
TEST(SharedPatterns, OverlappingItPatternsAreADamagedFile) {
  constexpr int kPatterns = 100;
  Bytes packed;
  for (int i = 0; i < 200; ++i) packed.insert(packed.end(), {0x40, 0x00});
  ItWriter w;
  w.channels(4).orders({0, 1, 0xFF}).rawPattern(64, packed);
  for (int p = 1; p < kPatterns; ++p) w.emptyPattern();
  Bytes file = w.bytes();
  const size_t offsets = ItPatternOffsets(file);
  const uint32_t first = Get32LE(file, offsets);
  for (int p = 1; p < kPatterns; ++p) Set32LE(file, offsets + 4 * p, first + 8 + 2 * p);
  CheckDevice device;
  EXPECT_EQ(CheckBytes(device.get(), file).result, QX_ERR_CORRUPT);
}

// S3M: pattern pointers that all name pattern 0 (32 channels, every field of every cell set).
Bytes S3mPatternsOverOne(int patterns) {
  S3mWriter w;
  w.channels(32);
  std::vector<uint8_t> orders;
  for (int p = 0; p < patterns; ++p) orders.push_back(static_cast<uint8_t>(p));
  w.orders(orders).pattern(0);
  for (int r = 0; r < 64; ++r)
    for (int c = 0; c < 32; ++c)
      w.cell(r, c,
             {.note = ((r + c) % 8) << 4 | (r % 12),
              .instrument = 1 + c % 4,
              .volume = r,
              .command = 1 + (r + c) % 20,
              .info = r});
  for (int p = 1; p < patterns; ++p) w.emptyPattern(p);
  Bytes file = w.bytes();
  const size_t pointers = 0x60 + Get16LE(file, 0x20) + 2 * Get16LE(file, 0x22);
  for (int p = 1; p < patterns; ++p) {
    file[pointers + 2 * p] = file[pointers];
    file[pointers + 2 * p + 1] = file[pointers + 1];
  }
  return file;
}

TEST(SharedPatterns, S3mPatternsAtOnePointerPlayTheTracksOfTheFirst) {
  ExpectSharedPatternTracks(S3mPatternsOverOne(254), 254);
}

// S3M patterns hold at most 64 rows of 32 channels, so overlapping ones stay within the fixed part
// of the bound, and a pattern is never reported as bad: they load, each from its own pointer.
TEST(SharedPatterns, OverlappingS3mPatternsLoad) {
  constexpr int kPatterns = 40;
  S3mWriter w;
  w.channels(4).orders({0, 1});
  for (int p = 0; p < kPatterns; ++p) w.emptyPattern(p);
  Bytes file = w.bytes();
  file.resize((file.size() + 15) / 16 * 16, 0);
  const size_t run = file.size() / 16;
  file.resize(file.size() + 64 * 16, 0x01);  // channel 2 without fields, never a row's end
  const size_t pointers = 0x60 + Get16LE(file, 0x20) + 2 * Get16LE(file, 0x22);
  for (int p = 0; p < kPatterns; ++p) {  // one paragraph apart, each reading to the file's end
    file[pointers + 2 * p] = static_cast<uint8_t>(run + p);
    file[pointers + 2 * p + 1] = static_cast<uint8_t>((run + p) >> 8);
  }
  CheckDevice device;
  EXPECT_EQ(CheckBytes(device.get(), file).result, 0);
}

}  // namespace
