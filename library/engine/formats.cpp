// The module formats the library reads, as the loader table of every player lists them.
#include <cstring>
#include <memory>
#include <new>

#include "loaders/loader_table.h"
#include "qx.h"

uint32_t qxQueryFormats(MODFORMAT* formats, uint32_t capacity) {
  try {
    // The loaders only keep the module's address until a load: an empty one will do.
    auto module = std::make_unique<MODDATA>();
    const LoaderTable loaders = MakeLoaderTable(module.get());
    uint32_t count = 0;
    for (const auto& loader : loaders) {
      if (!loader) continue;
      if (formats != nullptr && count < capacity) {
        MODFORMAT& format = formats[count];
        std::memset(&format, 0, sizeof format);
        loader->GetFormatName(format.formatName);
        loader->GetLoaderVersion(format.loaderName);
      }
      ++count;
    }
    return count;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}
