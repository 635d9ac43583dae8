// Sample copies: conversion to the store width and the guard behind the playable frames.
#include "output/sample_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A case holds one stored entry per source frame, because the test takes the frame count from
// stored.size(). A 16-bit source therefore needs two bytes for each entry.
struct ConversionCase {
  const char* what;
  std::vector<uint8_t> source;  // raw bytes as LoadSample gets them (host-order words for 16-bit)
  uint16_t flags;
  bool wide;
  std::vector<int> stored;  // the frames expected in the block
};

// The words are copied in host byte order, so a conversion that reads them as native 16-bit values
// sees the numbers written in the table.
std::vector<uint8_t> Words(std::vector<uint16_t> w) {
  std::vector<uint8_t> b(w.size() * 2);
  std::memcpy(b.data(), w.data(), b.size());
  return b;
}

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, StoresTheFramesInTheStoreWidth) {
  const ConversionCase& c = GetParam();
  // StoreSample needs writable bytes and decodes deltas in place, while the parameter is const and
  // shared, so each run works on its own copy.
  std::vector<uint8_t> data = c.source;
  const uint32_t length = static_cast<uint32_t>(c.stored.size());
  void* block = StoreSample(data.data(), length, 0, 0, c.flags, c.wide);
  ASSERT_NE(block, nullptr);
  for (uint32_t i = 0; i < length; ++i) {
    // The cast must match the store width, and it must be signed: a stored byte 0x80 has to
    // compare as -128, not 128.
    int got = c.wide ? static_cast<int16_t*>(block)[i] : static_cast<int8_t*>(block)[i];
    EXPECT_EQ(got, c.stored[i]) << c.what << " frame " << i;
  }
  ReleaseSample(block, length, c.wide);
}

// In these cases flag 0x01 goes with 16-bit sources, 0x02 with signed ones and 0x04 with deltas.
// Widening puts the byte in the high half: unsigned 0xFF is 127, and 127 x 256 = 32512. Deltas add
// up with wrap-around: 100 + 100 = 200 is stored as -56, and 0xFC18 is -1000, which takes 1000
// back to 0.
INSTANTIATE_TEST_SUITE_P(
    Table, Conversion,
    ::testing::Values(
        ConversionCase{
            "unsigned 8 to 8: 0x80 is silence", {0x80, 0x00, 0xFF}, 0x00, false, {0, -128, 127}},
        ConversionCase{"unsigned 8 to 16", {0x80, 0x00, 0xFF}, 0x00, true, {0, -32768, 32512}},
        ConversionCase{"signed 8 to 16", {0x7F, 0x80, 0x01}, 0x02, true, {32512, -32768, 256}},
        ConversionCase{"signed 8 delta", {10, 5, 0xFB}, 0x06, false, {10, 15, 10}},
        ConversionCase{"signed 8 delta wraps", {100, 100}, 0x06, false, {100, -56}},
        ConversionCase{"signed 16 to 16", Words({0x1234, 0x8000}), 0x03, true, {0x1234, -32768}},
        ConversionCase{"signed 16 to 8: high byte",
                       Words({0x1234, 0xFF00, 0x8000}),
                       0x03,
                       false,
                       {0x12, -1, -128}},
        ConversionCase{"unsigned 16 to 16", Words({0x8000, 0x0000}), 0x01, true, {0, -32768}},
        ConversionCase{"unsigned 16 to 8", Words({0x8000, 0xFFFF}), 0x01, false, {0, 127}},
        ConversionCase{
            "signed 16 delta", Words({1000, 0xFC18, 0x0005}), 0x07, true, {1000, 0, 5}}));

// The running sums replace the deltas in the buffer passed in, so the same bytes cannot be stored
// a second time as deltas.
TEST(Conversion, DeltaDecodingHappensInTheCallersData) {
  std::vector<uint8_t> data = {1, 1, 1, 1};
  void* block = StoreSample(data.data(), 4, 0, 0, 0x06, false);
  EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3, 4}));
  ReleaseSample(block, 4, false);
}

struct GuardCase {
  const char* what;
  uint32_t length, loopStart, loopEnd;
  uint16_t flags;
  std::vector<int> guard;  // first frames at the guard's place (loopEnd for loops, else length)
  uint32_t at;
};

class Guard : public ::testing::TestWithParam<GuardCase> {};

// Frame i of the source holds i + 1.
TEST_P(Guard, ContinuesTheSampleTheWayTheMixerReadsIt) {
  const GuardCase& c = GetParam();
  std::vector<int8_t> data(c.length + 64);
  for (uint32_t i = 0; i < c.length; ++i) data[i] = static_cast<int8_t>(i + 1);
  // Flag 0x02 marks the bytes as signed, so frame i is stored as i + 1 unchanged and the guard
  // values can be compared directly.
  auto* block = static_cast<int8_t*>(
      StoreSample(data.data(), c.length, c.loopStart, c.loopEnd, c.flags | 0x02, false));
  ASSERT_NE(block, nullptr);
  for (size_t j = 0; j < c.guard.size(); ++j)
    EXPECT_EQ(block[c.at + j], c.guard[j]) << c.what << " guard frame " << j;
  ReleaseSample(block, c.length, false);
}

// A loop from 10 to 30 continues with frame 10, whose value is 11. The ping-pong loop plays its
// last frame, 40, again before going down, and the four-frame one holds 1 once it reaches the
// start. A loop end of 5000 is cut to the length, so that guard is looked up at 40.
INSTANTIATE_TEST_SUITE_P(
    Table, Guard,
    ::testing::Values(
        GuardCase{"no loop: silence", 40, 0, 0, 0x00, {0, 0, 0}, 40},
        GuardCase{"plain loop: loop start again", 40, 10, 30, 0x10, {11, 12, 13}, 30},
        GuardCase{"short plain loop repeats", 40, 10, 12, 0x10, {11, 12, 11, 12, 11}, 12},
        GuardCase{"ping-pong: mirrored", 40, 0, 40, 0x50, {40, 39, 38}, 40},
        GuardCase{
            "ping-pong near the start stays in the sample", 4, 0, 4, 0x50, {4, 3, 2, 1, 1, 1}, 4},
        // Loop points beyond the sample are brought inside: nothing is written past the block.
        GuardCase{"loop end past the length", 40, 10, 5000, 0x10, {11, 12}, 40},
        GuardCase{"loop start past loop end", 40, 35, 20, 0x10, {0, 0}, 40},
        GuardCase{"empty loop is no loop", 40, 20, 20, 0x10, {0, 0}, 40}));

// A null source is accepted when the length is 0, and the block still has a readable first frame
// that is silent.
TEST(Guard, AnEmptySampleIsAllGuard) {
  void* block = StoreSample(nullptr, 0, 0, 0, 0x01, true);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(static_cast<int16_t*>(block)[0], 0);
  ReleaseSample(block, 0, true);
}

}  // namespace
