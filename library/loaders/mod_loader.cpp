/*
 * Shared helpers that copy a tracker name and an order list into the module.
 */
#include "loaders/mod_loader.h"

#include <cstring>

#include "engine/debug.h"

bool ModLoader::SetTrackerName(const char* text) {
  // The old name goes first, so text must not point into it; a failed allocation leaves null.
  MemFree(module->trackerName);
  size_t length = std::strlen(text);
  module->trackerName = static_cast<char*>(MemAlloc(length + 1));
  if (module->trackerName == nullptr) return false;
  std::memcpy(module->trackerName, text, length + 1);
  return true;
}

void ModLoader::TakeOrders(const uint8_t* orders, int entries, uint8_t endMark) {
  uint16_t n = 0;
  // Testing endMark here keeps it from being traced as a missing pattern.
  while (n < entries && n < kMaxOrders && orders[n] != endMark) {
    if (orders[n] >= module->numPatterns) {
      DebugTrace("order %d names missing pattern %d", n, orders[n]);
      break;
    }
    module->orders[n] = orders[n];
    ++n;
  }
  module->numOrders = n;
}
