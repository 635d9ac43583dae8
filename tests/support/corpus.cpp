/*
 * Finds corpus files under the folder set at build time and gives tests a place to write. A
 * missing corpus yields empty lists, so tests can skip instead of failing.
 */
#include "support/corpus.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Every regular file below dir, sorted; empty when the folder is absent.
std::vector<std::string> FilesBelow(const fs::path& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(dir, ec))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  // Directory order is unspecified; sorting gives the same test order on every machine.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

std::vector<std::string> CorpusFiles(const std::string& set, const std::string& format) {
  return FilesBelow(fs::path(QX_CORPUS_DIR) / set / format);
}

std::vector<std::string> CorpusFiles(const std::string& set) {
  return FilesBelow(fs::path(QX_CORPUS_DIR) / set);
}

bool CorpusAvailable() {
  std::error_code ec;
  return fs::is_directory(fs::path(QX_CORPUS_DIR) / "good", ec);
}

std::string TempPath(const std::string& name) {
  fs::path dir(QX_TEST_TMP);
  std::error_code ec;
  // An error is ignored here and shows up when the caller opens the path.
  fs::create_directories(dir, ec);
  return (dir / name).string();
}

std::vector<unsigned char> ReadWholeFile(const std::string& path) {
  // A file that cannot be opened gives an empty vector, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}
