#include "engine/memory.h"

#include <cstdlib>

void* MemAlloc(size_t bytes) {
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void* MemAllocArray(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  return MemAlloc(count * size);
}

void MemFree(void* block) {
  std::free(block);
}
