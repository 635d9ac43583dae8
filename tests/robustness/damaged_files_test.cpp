// Every damaged file loads or fails with an engine error code, takes no more heap than its size
// allows, has a song length that a scan reached, and renders; afterwards nothing of it is left on
// the heap. The files: the fuzz regression inputs kept in tests/fixtures/fuzz, the damaged files of
// the corpus, and (for the allocation bound) its good files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "robustness/load_check.h"
#include "support/corpus.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> FixtureFiles(const std::string& target) {
  std::vector<std::string> files;
  const fs::path dir =
      fs::path(__FILE__).parent_path().parent_path() / "fixtures" / "fuzz" / target;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(DamagedFiles, FuzzFindingsLoadOrFailWithTheirCode) {
  const std::vector<std::string> files = FixtureFiles("load");
  if (files.empty()) GTEST_SKIP() << "no fuzz finding kept";
  CheckDevice device;
  for (const std::string& file : files) CheckFile(device.get(), file);
}

TEST(DamagedFiles, CorpusDamagedFilesLoadOrFailWithTheirCode) {
  SKIP_WITHOUT_CORPUS();
  const std::vector<std::string> files = CorpusFiles("bad");
  ASSERT_FALSE(files.empty());
  CheckDevice device;
  for (const std::string& file : files) CheckFile(device.get(), file);
}

TEST(DamagedFiles, CorpusGoodFilesStayWithinTheAllocationBound) {
  SKIP_WITHOUT_CORPUS();
  CheckDevice device;
  for (const std::string& file : CorpusFiles("good")) CheckFile(device.get(), file);
}

}  // namespace
