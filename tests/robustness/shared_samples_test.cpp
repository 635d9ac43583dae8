// Samples that name the same data: every one may be read, but all of a module's samples together
// hold no more frames than a fixed multiple of the file's size.
#include <gtest/gtest.h>

#include <vector>

#include "robustness/load_check.h"
#include "support/med_writer.h"

namespace {

uint32_t Get32BE(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// A MED file whose 63 sample entries all point at one sample of `frames` bytes.
std::vector<uint8_t> SharedMed(uint32_t frames, int sharing) {
  auto build = [&](uint32_t shared) {
    MedWriter w;
    w.sample({std::vector<int8_t>(frames, 40)});
    for (int i = 1; i < sharing; ++i) w.sample({.offset = shared});
    return w.bytes();
  };
  const std::vector<uint8_t> first = build(0);
  return build(Get32BE(first, Get32BE(first, 24)));  // the table entry of sample 1
}

TEST(SharedSamples, AFewSamplesSharingTheirDataLoadWhole) {
  CheckDevice device;
  const LoadCheck c = CheckBytes(device.get(), SharedMed(20000, 3));
  ASSERT_EQ(c.result, 0);
  EXPECT_EQ(c.samples, 3);
  EXPECT_EQ(c.sampleFrames, 3u * 20000);
}

TEST(SharedSamples, ManySamplesSharingTheirDataAreCutAtTheModulesBudget) {
  CheckDevice device;
  const std::vector<uint8_t> file = SharedMed(60000, 63);
  const LoadCheck c = CheckBytes(device.get(), file);  // expects the allocation bound
  ASSERT_EQ(c.result, 0);
  EXPECT_EQ(c.samples, 63);
  EXPECT_LT(c.sampleFrames, 63u * 60000);
  EXPECT_LE(c.sampleFrames, 8 * file.size());
}

}  // namespace
