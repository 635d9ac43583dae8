/*
 * Finds .des files in the design folders, keeps those that open as archives and parses the text at
 * the start of each into an entry. FindDesigns drives this once, and the sorted list then serves
 * the start-up choice and the popup menu. A design is known by its index in that list, and menu
 * ids are computed from it, so the order must not change while a menu or a stored index is in use.
 * QuickDesignMenu and DesignMenuChoice are inverse mappings and must keep the same step of 32 ids
 * per design.
 */
#include "design/design_list.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "design/dwt.h"

namespace {

namespace fs = std::filesystem;

// The cast matters where char is signed: bytes from 0x80 up would be negative there, and an
// accented letter would end a name.
bool IsControl(char c) {
  return static_cast<unsigned char>(c) < 0x20;
}

bool HasDesignExtension(const fs::path& path) {
  std::string ext = path.extension().string();
  // The extension includes its dot, so four characters are needed. A file named just ".des" has no
  // extension by the library's rules and is left out.
  if (ext.size() != 4) return false;
  std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return ext == ".des";
}

// The *.des files of a folder, by name; none when the folder is missing or unreadable.
std::vector<fs::path> DesignFilesIn(const std::string& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  // The error_code forms do not throw; an error part way ends the loop and keeps the files found
  // so far.
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError) && HasDesignExtension(it->path()))
      files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool IsArchive(const std::string& path) {
  DWTLIB* lib = dwtOpen(path.c_str(), 0);
  if (lib == nullptr) return false;
  dwtClose(lib);
  return true;
}

bool ReadEntry(const std::string& path, DESIGNENTRY& entry) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::error_code ec;
  uint64_t size = fs::file_size(path, ec);
  if (ec) return false;
  char header[kDesignHeaderBytes];
  in.read(header, sizeof(header));
  entry.fileName = path;
  entry.fileSize = size;
  // A file shorter than the header buffer makes the read fail, yet gcount still tells how many
  // bytes arrived, and only those are parsed.
  ParseDesignHeader(header, static_cast<size_t>(in.gcount()), entry);
  return true;
}

}  // namespace

std::vector<std::string> DesignFolders(const std::string& installedDataDir,
                                       const std::string& buildDataDir) {
  std::vector<std::string> folders;
  if (!installedDataDir.empty()) folders.push_back(installedDataDir + "/designs");
  // Relative values of XDG_DATA_HOME are to be ignored.
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (dataHome != nullptr && dataHome[0] == '/')
    folders.push_back(std::string(dataHome) + "/zelko/designs");
  else if (home != nullptr && home[0] != 0)
    folders.push_back(std::string(home) + "/.local/share/zelko/designs");
  if (!buildDataDir.empty()) folders.push_back(buildDataDir + "/designs");
  return folders;
}

// Fields are found by their order, not by the words before the colons. "A:Ann", "N:Blue" and
// "S:Big,Small" on three lines give author Ann, name Blue and two schemes. A missing colon leaves
// that field empty.
void ParseDesignHeader(const char* bytes, size_t size, DESIGNENTRY& entry) {
  size = std::min(size, kDesignHeaderBytes);
  size_t at = 0;
  // The text after the next colon, up to the first control character; at moves past the colon.
  auto field = [&]() {
    while (at < size && bytes[at] != ':') ++at;
    if (at < size) ++at;
    size_t end = at;
    while (end < size && !IsControl(bytes[end])) ++end;
    return std::string(bytes + at, end - at);
  };
  entry.author = field();
  entry.name = field();
  std::string schemes = field();
  entry.schemeNames.clear();
  size_t start = 0;
  for (size_t comma = schemes.find(','); comma != std::string::npos;
       comma = schemes.find(',', start)) {
    entry.schemeNames.push_back(schemes.substr(start, comma - start));
    start = comma + 1;
  }
  // The text after the last comma, or all of it when there is none. Even an empty text adds one
  // empty name, so schemeCount is at least 1.
  entry.schemeNames.push_back(schemes.substr(start));
  entry.schemeCount = static_cast<int>(entry.schemeNames.size());
}

DesignResult FindDesigns(DesignList& list, const std::vector<std::string>& folders) {
  if (list.found) return {};
  list.found = true;
  std::set<fs::path> seen;  // a folder named twice (the build tree installed into itself)
  for (const std::string& folder : folders) {
    for (const fs::path& file : DesignFilesIn(folder)) {
      std::error_code ec;
      // Resolving links lets one file reached by two routes count once; the folder listed first
      // wins. If resolving fails, the path as found is the key.
      fs::path canonical = fs::weakly_canonical(file, ec);
      if (!seen.insert(ec ? file : canonical).second) continue;
      // Absolute, so that the stored choice does not depend on the folder the player started in.
      fs::path absolute = fs::absolute(file, ec);
      std::string path = (ec ? file : absolute).lexically_normal().string();
      if (!IsArchive(path)) continue;
      DESIGNENTRY entry;
      if (!ReadEntry(path, entry)) return DesignResult::Fatal(kBadDesignFound);
      list.designs.push_back(std::move(entry));
    }
  }
  if (list.designs.empty()) return DesignResult::Fatal(kNoDesignsFound);
  // Stable, so designs with equal names stay in folder order, then file order. The comparison is
  // by character code, which puts "Zoo" before "apple".
  std::stable_sort(list.designs.begin(), list.designs.end(),
                   [](const DESIGNENTRY& a, const DESIGNENTRY& b) { return a.name < b.name; });
  return {};
}

int FindDesignIndex(const DesignList& list, const std::string& path) {
  for (size_t i = 0; i < list.designs.size(); ++i)
    if (list.designs[i].fileName == path) return static_cast<int>(i);
  return -1;
}

DesignChoice ChooseStartDesign(const DesignList& list, const std::string& storedPath,
                               int storedScheme) {
  int index = FindDesignIndex(list, storedPath);
  // The file is opened again because it may have gone since the scan. The fallback to index 0
  // relies on a list that is not empty, which a successful FindDesigns ensures.
  if (index >= 0 && IsArchive(storedPath)) return {index, storedScheme, false};
  return {0, 0, true};
}

std::vector<DesignMenuItem> QuickDesignMenu(const DesignList& list) {
  std::vector<DesignMenuItem> menu;
  for (size_t d = 0; d < list.designs.size(); ++d) {
    const DESIGNENTRY& e = list.designs[d];
    // Design 2 gets ids 2064 to 2095. Design 31 starts at 2992, which leaves it 8 ids up to 2999,
    // and later designs get no item.
    int base = kDesignMenuFirstId + 32 * static_cast<int>(d);
    if (base > kDesignMenuLastId) break;  // no menu id is left for it
    if (e.schemeCount <= 1) {
      menu.push_back({e.name, base, {}});
      continue;
    }
    DesignMenuItem popup{e.name, -1, {}};
    for (int s = 0; s < e.schemeCount && s < 32 && base + s <= kDesignMenuLastId; ++s)
      popup.schemes.push_back({e.schemeNames[static_cast<size_t>(s)], base + s, {}});
    menu.push_back(std::move(popup));
  }
  return menu;
}

bool DesignMenuChoice(const DesignList& list, int id, int& design, int& scheme) {
  if (id < kDesignMenuFirstId || id > kDesignMenuLastId) return false;
  // Id 2069 is 69 past the first: 69 / 32 gives design 2 and 69 % 32 gives scheme 5. The outputs
  // are written only when both exist.
  int d = (id - kDesignMenuFirstId) / 32, s = (id - kDesignMenuFirstId) % 32;
  if (d >= static_cast<int>(list.designs.size())) return false;
  if (s >= list.designs[static_cast<size_t>(d)].schemeCount) return false;
  design = d;
  scheme = s;
  return true;
}

bool DesignMenuItemChecked(int id, int currentDesign, int currentScheme, const DesignList& list) {
  int d = 0, s = 0;
  if (!DesignMenuChoice(list, id, d, s) || d != currentDesign) return false;
  // A design with one scheme is checked whatever currentScheme says, as its single item stands for
  // the whole design.
  return list.designs[static_cast<size_t>(d)].schemeCount <= 1 || s == currentScheme;
}

bool DesignMenuPopupChecked(int design, int currentDesign) {
  return design == currentDesign;
}
