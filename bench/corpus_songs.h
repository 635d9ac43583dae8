// The corpus songs the benchmarks play, per format: read once, only the files that load.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct CorpusSong {
  std::string path;
  std::vector<uint8_t> bytes;
};

// Corpus folder names, one per format.
inline const std::array<const char*, 12> kCorpusFormats = {
    "mod", "s3m", "xm", "it", "mtm", "669", "stm", "ult", "far", "mdl", "med", "fnk"};

// The good corpus files of a format that load; empty when the corpus or the folder is absent.
const std::vector<CorpusSong>& CorpusSongs(const std::string& format);

size_t TotalBytes(const std::vector<CorpusSong>& songs);
