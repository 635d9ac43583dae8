#include "engine/memory.h"

#include <malloc.h>

#include <cstdlib>

namespace {
// Counted by the allocator's own block sizes, which are the same at allocation and release.
thread_local MemUsage usage{};
}  // namespace

void* MemAlloc(size_t bytes) {
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block != nullptr) {
    usage.live += static_cast<int64_t>(malloc_usable_size(block));
    if (usage.live > usage.peak) usage.peak = usage.live;
  }
  return block;
}

void* MemAllocArray(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  return MemAlloc(count * size);
}

void MemFree(void* block) {
  if (block == nullptr) return;
  usage.live -= static_cast<int64_t>(malloc_usable_size(block));
  std::free(block);
}

MemUsage MemThreadUsage() {
  return usage;
}

void MemResetPeak() {
  usage.peak = usage.live;
}
