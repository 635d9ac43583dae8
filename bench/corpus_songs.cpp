/*
 * Reads a format's corpus files once, keeps those an offline player can load, and hands out that
 * same list on later requests.
 */
#include "corpus_songs.h"

#include <map>

#include "output/device_options.h"
#include "support/corpus.h"
#include "support/offline_render.h"

const std::vector<CorpusSong>& CorpusSongs(const std::string& format) {
  static std::map<std::string, std::vector<CorpusSong>> cache;
  // An entry stays even when nothing loads, and map insertions leave earlier references valid.
  auto [it, fresh] = cache.try_emplace(format);
  if (!fresh) return it->second;
  for (const std::string& path : CorpusFiles("good", format)) {
    std::vector<unsigned char> bytes = ReadWholeFile(path);
    OfflinePlayer probe(QX_DEFAULT_DEVICE_OPTIONS);
    if (probe.Load(bytes.data(), static_cast<uint32_t>(bytes.size())) != 0) continue;
    it->second.push_back({path, std::move(bytes)});
  }
  return it->second;
}

size_t TotalBytes(const std::vector<CorpusSong>& songs) {
  size_t n = 0;
  for (const CorpusSong& s : songs) n += s.bytes.size();
  return n;
}
