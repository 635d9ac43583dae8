// The module corpus beside the checkout (real and damaged files) and a scratch folder for tests.
#pragma once

#include <string>
#include <vector>

// Files of corpus/<set>/<format> (set "good" or "bad"), sorted; empty when the folder is absent.
std::vector<std::string> CorpusFiles(const std::string& set, const std::string& format);
// All files of corpus/<set>, every format.
std::vector<std::string> CorpusFiles(const std::string& set);
bool CorpusAvailable();

// A path in the build's scratch folder (created on demand).
std::string TempPath(const std::string& name);

std::vector<unsigned char> ReadWholeFile(const std::string& path);

#define SKIP_WITHOUT_CORPUS()                                       \
  do {                                                              \
    if (!CorpusAvailable()) GTEST_SKIP() << "module corpus absent"; \
  } while (0)
