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

// Heap bytes of this thread's helper blocks: those it holds now and the most it held since the
// last MemResetPeak. A block freed on another thread counts there, so a thread's live figure can
// go below zero; a load runs on one thread, which makes its peak exact.
struct MemUsage {
  int64_t live;
  int64_t peak;
};
MemUsage MemThreadUsage();
// Starts a new peak from what the thread holds now.
void MemResetPeak();
