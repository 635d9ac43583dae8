// The library answers a failed allocation with a null result, never with an exception that would
// cross into the host. The test binary's operator new fails one chosen allocation when armed; the
// library's allocations come through it too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "qx.h"

namespace {

// 0: off; n > 0: the n-th allocation from now fails (and the count disarms).
int failAfter = 0;
bool failed = false;

void* Allocate(std::size_t size) {
  if (failAfter > 0 && --failAfter == 0) {
    failed = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
// The sanitizers bring their own forms of these: every form is replaced, so that each allocation
// goes through Allocate and each release pairs with it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

// Fails the first, second, ... allocation of creating an engine and a player, in turn, until the
// creation gets through without a failure: every failing attempt gives null (or a player made
// without the failed piece) and no exception, and the engine then makes players as before.
TEST(AllocationFailure, EngineAndPlayerCreationAnswerNull) {
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    ASSERT_LT(n, 10000);
    failed = false;
    failAfter = n;
    cQXEngine* engine = nullptr;
    cBasePlayer* player = nullptr;
    EXPECT_NO_THROW({
      engine = qxCreateEngine();
      if (engine != nullptr)
        player = engine->CreatePlayer(0, QX_WAVEOUT_DEVICE, QX_DEFAULT_DEVICE_OPTIONS, nullptr);
    });
    failAfter = 0;
    if (engine == nullptr) {
      EXPECT_TRUE(failed);
      continue;
    }
    if (player != nullptr) player->Delete();
    cBasePlayer* again =
        engine->CreatePlayer(0, QX_WAVEOUT_DEVICE, QX_DEFAULT_DEVICE_OPTIONS, nullptr);
    EXPECT_NE(again, nullptr);
    if (again != nullptr) again->Delete();
    engine->Destroy();
    if (!failed) {
      EXPECT_NE(player, nullptr);
      EXPECT_GT(n, 2);  // the creation allocates, so some attempts failed before this one
      break;
    }
  }
}

}  // namespace
