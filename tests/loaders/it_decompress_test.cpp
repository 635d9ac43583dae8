// IT 2.14 / 2.15 sample decompression against known frames.
#include "loaders/it_decompress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/it_writer.h"
#include "support/loader_fixture.h"

namespace {

std::vector<int8_t> Decode8(const std::vector<uint8_t>& data, uint32_t frames, bool it215 = false) {
  std::vector<int8_t> out(frames, 0x55);
  It214Decompress(data, out.data(), frames, false, it215);
  return out;
}

std::vector<int16_t> Decode16(const std::vector<uint8_t>& data, uint32_t frames) {
  std::vector<int16_t> out(frames, 0x5555);
  It214Decompress(data, out.data(), frames, true);
  return out;
}

struct StreamCase {
  const char* what;
  It214Bits stream;
  std::vector<int> frames;
};

class Known8 : public ::testing::TestWithParam<StreamCase> {};

TEST_P(Known8, StreamGivesItsFrames) {
  const StreamCase& c = GetParam();
  auto decoded = Decode8(c.stream.bytes(), static_cast<uint32_t>(c.frames.size()));
  EXPECT_EQ(std::vector<int>(decoded.begin(), decoded.end()), c.frames);
}

INSTANTIATE_TEST_SUITE_P(
    EightBit, Known8,
    ::testing::Values(
        // Width 9 holds plain byte differences; the frames are their running sum.
        StreamCase{
            "plain", It214Bits().put(5, 9).put(0xFD, 9).put(0x80, 9).endBlock(), {5, 2, -126}},
        // A block may start with a width change: 0x100 | 3 names width 4.
        StreamCase{"first value changes width",
                   It214Bits().put(0x103, 9).put(3, 4).put(0xF, 4).endBlock(),
                   {3, 2}},
        // At width 4 the escape 8 and a 3-bit 3 name 3 + 1 = 4, which is not below 4: width 5.
        StreamCase{"escape to a wider width",
                   It214Bits().put(0x103, 9).put(8, 4).put(3, 3).put(9, 5).put(0x1F, 5).endBlock(),
                   {9, 8}},
        // The escape with a 3-bit 1 names 2, below 4: width 2.
        StreamCase{"escape to a narrower width",
                   It214Bits().put(0x103, 9).put(8, 4).put(1, 3).put(1, 2).put(3, 2).endBlock(),
                   {1, 0}},
        // At width 7 the values 60..67 are width codes (border 59): 60 names width 1.
        StreamCase{"middle-width code",
                   It214Bits().put(0x106, 9).put(60, 7).put(0, 1).put(0, 1).endBlock(),
                   {0, 0}},
        // At width 8 the border is 123: 131 names 8 -> 9 (8 is skipped).
        StreamCase{"middle width back to 9",
                   It214Bits().put(0x107, 9).put(131, 8).put(0x7F, 9).endBlock(),
                   {127}},
        // Width 7 values outside the codes are signed 7-bit differences.
        StreamCase{"signed middle width",
                   It214Bits().put(0x106, 9).put(59, 7).put(68, 7).endBlock(),
                   {59, -1}},
        // A width beyond 9 is no width: the rest of the block stays 0.
        StreamCase{
            "damaged width", It214Bits().put(4, 9).put(0x1FF, 9).put(4, 9).endBlock(), {4, 0, 0}},
        // Reads beyond the data are zero bits: width 9 zeros add nothing.
        StreamCase{"stream runs out", It214Bits().put(7, 9).endBlock(), {7, 7, 7, 7}}),
    NameAfterWhat());

TEST(It214Decompress, SixteenBitWidthsAndCodes) {
  // Width 17 change codes take (v & 0xFF) + 1 as the width without skipping: 0x10004 names 5.
  // At width 5 the escape 16 reads 4 bits: 9 names 10, not below 5, so width 11.
  // At width 11 the border is 1015: 2032 is the difference -16 (frames wrap at 16 bits), 1016 names
  // width 1.
  auto data = It214Bits()
                  .put(0x8000, 17)
                  .put(0x10004, 17)
                  .put(3, 5)
                  .put(16, 5)
                  .put(9, 4)
                  .put(0x7F0, 11)
                  .put(1016, 11)
                  .put(0, 1)
                  .endBlock()
                  .bytes();
  auto frames = Decode16(data, 4);
  EXPECT_EQ(frames, (std::vector<int16_t>{-32768, -32765, 32755, 32755}));
}

TEST(It214Decompress, BlocksRestartAndSplitAtTheirSize) {
  // Each block restarts at value 0 and width 9; the next block begins after the count's bytes,
  // whatever bit the previous one ended at.
  auto data = It214Bits().put(5, 9).put(0x1FF, 9).endBlock().put(3, 9).endBlock().bytes();
  std::vector<int8_t> out(0x8001, 0x55);
  It214Decompress(data, out.data(), 0x8001, false);
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(out[1], 0);  // the damaged first block ends early; its remaining frames are 0
  EXPECT_EQ(out[0x7FFF], 0);
  EXPECT_EQ(out[0x8000], 3);  // the second block starts from 0
}

std::vector<int16_t> Waveform(size_t frames, int amplitude, unsigned seed) {
  std::vector<int16_t> out(frames);
  unsigned state = seed;
  for (size_t i = 0; i < frames; ++i) {
    state = state * 1103515245u + 12345u;
    double tone = std::sin(static_cast<double>(i) * 0.05) * amplitude * 0.7;
    int noise = static_cast<int>((state >> 16) % 64) - 32;
    if (i % 997 == 0) noise = (i % 2 ? 1 : -1) * amplitude;  // big jumps reach the widest widths
    int v = static_cast<int>(tone) + noise * amplitude / 256;
    out[i] = static_cast<int16_t>(std::clamp(v, -amplitude, amplitude - 1));
  }
  return out;
}

TEST(It214Decompress, EightBitRoundTripOverThreeBlocks) {
  auto frames = Waveform(70000, 128, 1);
  auto data = It214Compress(frames, false);
  EXPECT_GE(It214MaxFrames(data, false), 70000u);
  auto decoded = Decode8(data, 70000);
  EXPECT_EQ(std::vector<int16_t>(decoded.begin(), decoded.end()), frames);
  // Three blocks: 0x8000, 0x8000 and 4464 frames.
  size_t second = 2 + (data[0] | data[1] << 8);
  size_t third = second + 2 + (data[second] | data[second + 1] << 8);
  EXPECT_EQ(third + 2 + (data[third] | data[third + 1] << 8), data.size());
}

TEST(It214Decompress, SixteenBitRoundTripOverTwoBlocks) {
  auto frames = Waveform(20000, 32768, 2);
  auto data = It214Compress(frames, true);
  size_t second = 2 + (data[0] | data[1] << 8);
  EXPECT_EQ(second + 2 + (data[second] | data[second + 1] << 8), data.size());
  EXPECT_EQ(Decode16(data, 20000), frames);
}

TEST(It214Decompress, It215SamplesIntegrateOnceMoreAcrossBlocks) {
  // The stream holds second differences that restart with every block; after the decoder's sum the
  // mixer sums once more over the whole sample and must arrive at the frames.
  auto frames = Waveform(0x8000 + 3000, 128, 3);
  auto data = It214Compress(frames, false, true);
  auto decoded = Decode8(data, static_cast<uint32_t>(frames.size()), true);
  std::vector<int16_t> mixed;
  int8_t sum = 0;
  for (int8_t d : decoded) mixed.push_back(sum = static_cast<int8_t>(sum + d));
  EXPECT_EQ(mixed, frames);
}

TEST(It214MaxFrames, CountsWhatThePresentBlocksCanHold) {
  struct Case {
    std::vector<uint8_t> data;
    bool sixteenBit;
    uint64_t frames;
  };
  std::vector<uint8_t> full(2 + 5000, 0);
  full[0] = 5000 & 0xFF;
  full[1] = 5000 >> 8;
  const Case cases[] = {
      {{}, false, 0},
      {{7}, false, 0},                        // not even a block count
      {{10, 0, 1, 2, 3}, false, 24},          // 10 bytes declared, 3 present: one frame per bit
      {{0, 0, 0, 0, 2, 0, 1, 1}, false, 16},  // empty blocks give nothing
      {full, false, 0x8000},
      {full, true, 0x4000},
  };
  for (const Case& c : cases) EXPECT_EQ(It214MaxFrames(c.data, c.sixteenBit), c.frames);
}

}  // namespace
