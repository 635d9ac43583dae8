// Heap helpers used throughout the library. A null result means out of memory (error code 1).
#pragma once

#include <cstddef>
#include <cstdint>

void* MemAlloc(size_t bytes);
// count x size bytes; null also when the product does not fit.
void* MemAllocArray(size_t count, size_t size);
void MemFree(void* block);

// Typed forms for the model's plain arrays.
template <class T>
T* MemAllocOf(size_t count) {
  return static_cast<T*>(MemAllocArray(count, sizeof(T)));
}
