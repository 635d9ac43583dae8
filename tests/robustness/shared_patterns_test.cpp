// Patterns that name the same data: a file whose block table points many entries at one block must
// not cost the block's tracks once per entry, and blocks that overlap are a damaged file.
#include <gtest/gtest.h>

#include <vector>

#include "robustness/load_check.h"
#include "support/med_writer.h"
#include "support/player_harness.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Get32BE(const Bytes& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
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
  return MedBlocksOverOne(128, 128, cell, [](int) { return 0u; });
}

TEST(SharedBlocks, MedBlocksNamedManyTimesStayWithinTheAllocationBound) {
  CheckDevice device;
  EXPECT_EQ(CheckBytes(device.get(), SameBlockManyTimes()).result, 0);
}

TEST(SharedBlocks, EveryEntryOfASharedMedBlockPlaysItsTracks) {
  PlayerHarness h;
  ASSERT_EQ(h.Load(SameBlockManyTimes()), 0);
  const MODDATA& m = h.player().Module();
  ASSERT_EQ(m.numPatterns, 128);
  for (int p : {1, 60, 127}) {
    EXPECT_EQ(m.patternRows[p], 128);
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

}  // namespace
