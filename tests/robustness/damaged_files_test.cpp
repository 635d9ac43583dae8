// Every damaged file loads or fails with an engine error code, takes no more heap than its size
// allows, has a song length that a scan reached, and renders; afterwards nothing of it is left on
// the heap. The files: the fuzz findings kept in tests/fixtures/fuzz (modules, and sound effects,
// which load or are refused), the damaged files of the corpus, and (for the allocation bound) its
// good files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "robustness/load_check.h"
#include "support/corpus.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFindings = fs::path(__FILE__).parent_path().parent_path() / "fixtures" / "fuzz";

std::vector<std::string> FindingFiles(const std::string& kind) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(kFindings / kind, ec))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(DamagedFiles, FuzzFindingsLoadOrFailWithTheirCode) {
  const std::vector<std::string> files = FindingFiles("module");
  ASSERT_FALSE(files.empty()) << kFindings / "module";
  CheckDevice device;
  for (const std::string& file : files) CheckFile(device.get(), file);
}

TEST(DamagedFiles, FuzzFoundSoundEffectsLoadOrAreRefused) {
  const std::vector<std::string> files = FindingFiles("sfx");
  ASSERT_FALSE(files.empty()) << kFindings / "sfx";
  CheckDevice device;
  for (const std::string& file : files) CheckEffectFile(device.get(), file);
}

// A finding kept anywhere else would be replayed by no test (design files are the design tests').
TEST(DamagedFiles, FuzzFindingsLieInTheFolderOfTheirKind) {
  for (const auto& entry : fs::directory_iterator(kFindings)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory())
      EXPECT_TRUE(name == "module" || name == "sfx" || name == "design") << name;
    else
      EXPECT_EQ(name, "README.md");
  }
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
