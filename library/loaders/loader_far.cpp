#include "loaders/loader_table.h"

// Not built yet: the slot stays empty.
std::unique_ptr<ModLoader> MakeLoaderFAR(MODDATA*) {
  return nullptr;
}
