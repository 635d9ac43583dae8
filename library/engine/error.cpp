#include "engine/error.h"

#include <atomic>

#include "qx.h"

namespace {
// Shared by all players; atomic only so that a host thread and the audio thread never tear it.
std::atomic<int> lastError{0};
}  // namespace

int SetMyLastError(int code) {
  lastError.store(code, std::memory_order_relaxed);
  return code;
}

int GetMyLastError() {
  return lastError.load(std::memory_order_relaxed);
}
