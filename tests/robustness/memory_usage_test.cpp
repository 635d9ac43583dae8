// The heap helpers count what the thread holds and the most it held.
#include <gtest/gtest.h>

#include <thread>

#include "engine/memory.h"

namespace {

TEST(MemoryUsage, LiveAndPeakFollowAllocationsOfThisThread) {
  const MemUsage start = MemThreadUsage();
  MemResetPeak();
  EXPECT_EQ(MemThreadUsage().peak, start.live);
  void* a = MemAlloc(1000);
  void* b = MemAllocArray(100, 30);
  const MemUsage both = MemThreadUsage();
  EXPECT_GE(both.live - start.live, 4000);
  MemFree(a);
  MemFree(b);
  MemFree(nullptr);
  EXPECT_EQ(MemThreadUsage().live, start.live);
  EXPECT_EQ(MemThreadUsage().peak, both.live);  // the peak stays until the next reset
  MemResetPeak();
  EXPECT_EQ(MemThreadUsage().peak, start.live);
}

TEST(MemoryUsage, OtherThreadsCountApart) {
  const MemUsage start = MemThreadUsage();
  void* held = nullptr;
  std::thread([&] { held = MemAlloc(5000); }).join();
  EXPECT_EQ(MemThreadUsage().live, start.live);
  MemFree(held);  // freed here: this thread's figure goes down
  EXPECT_LT(MemThreadUsage().live, start.live);
}

}  // namespace
