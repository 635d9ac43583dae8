#include "loaders/mod_loader.h"

#include <cstring>

bool ModLoader::SetTrackerName(const char* text) {
  MemFree(module->trackerName);
  size_t length = std::strlen(text);
  module->trackerName = static_cast<char*>(MemAlloc(length + 1));
  if (module->trackerName == nullptr) return false;
  std::memcpy(module->trackerName, text, length + 1);
  return true;
}
