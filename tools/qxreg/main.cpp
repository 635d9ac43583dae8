// qxreg: shows the registry store as text and reads such text back.
//   qxreg dump [ROOT\KEY]   the tree (all three roots when no key is named) on standard output
//   qxreg import [FILE]     applies FILE (standard input when absent or '-') as one transaction
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "registry/reg_file.h"
#include "registry/registry.h"

namespace {

constexpr const char* kUsage =
    "usage: qxreg dump [ROOT\\KEY]\n"
    "       qxreg import [FILE]     (standard input when FILE is absent or -)\n"
    "ROOT is HKEY_CURRENT_USER (HKCU), HKEY_LOCAL_MACHINE (HKLM) or HKEY_CLASSES_ROOT (HKCR).\n"
    "The store is $ZELKO_CONFIG_DIR/registry.db, else $XDG_CONFIG_HOME/zelko/registry.db\n"
    "(~/.config/zelko/registry.db when XDG_CONFIG_HOME is unset).\n"
    "Exit status: 0 success, 1 failure, 2 usage error.\n";

// Returns the failure status itself, so a caller can report and leave in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "qxreg: %s\n", message.c_str());
  return 1;
}

// Prefers the store's own error text. When that is empty, the numeric result is shown instead, so
// the message never ends at the colon.
std::string StoreFailure(registry::Result result) {
  std::string why = registry::LastStoreError();
  return registry::StorePath() + ": " + (why.empty() ? "error " + std::to_string(result) : why);
}

// The whole output is gathered in `text` and written only at the end, so a failure on a later root
// leaves standard output empty rather than holding half a tree.
int Dump(const char* keyName) {
  using registry::HKEY;
  std::string text;
  // Showing a store that was never made does not make one.
  if (access(registry::StorePath().c_str(), F_OK) != 0) {
    // With no store, a named key is an error, while a full dump still succeeds and prints just the
    // format's first line.
    if (keyName) return Fail(std::string("no such key: ") + keyName);
    std::puts("Windows Registry Editor Version 5.00");
    return 0;
  }
  if (!keyName) {
    std::string tree;
    for (HKEY root :
         {registry::HKEY_CLASSES_ROOT, registry::HKEY_CURRENT_USER, registry::HKEY_LOCAL_MACHINE}) {
      if (registry::Result result = registry::ExportTree(root, &tree); result != registry::kOk) {
        return Fail(StoreFailure(result));
      }
      // Each export starts with the format's first line; keep only the first.
      text += text.empty() ? tree : tree.substr(tree.find('\n') + 1);
    }
  } else {
    HKEY key = nullptr;
    registry::Result result = registry::OpenKeyByName(keyName, &key);
    // Both results are reported as a missing key. Other failures are put down to the store and
    // name its path.
    if (result == registry::kNotFound || result == registry::kInvalidParameter) {
      return Fail(std::string("no such key: ") + keyName);
    }
    if (result != registry::kOk) return Fail(StoreFailure(result));
    registry::OwnedKey owned(key);
    if (result = registry::ExportTree(key, &text); result != registry::kOk) {
      return Fail(StoreFailure(result));
    }
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Flushing here lets a write error at this point reach the exit status. Left to program exit,
  // the flush would come after the status was chosen.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int Import(const char* path) {
  std::string text;
  if (std::strcmp(path, "-") == 0) {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream file(path, std::ios::binary);
    if (!file) return Fail(std::string("cannot read ") + path);
    std::ostringstream contents;
    // An empty file inserts no characters, which sets failbit on `contents`, but str() still
    // returns an empty string, and that is what gets imported.
    contents << file.rdbuf();
    text = contents.str();
  }
  std::string error;
  registry::Result result = registry::ImportText(text, &error);
  if (result == registry::kOk) return 0;
  // A filled `error` means the text is to blame, so the message names the input, with "-" standing
  // for standard input. Otherwise the store's failure is shown.
  if (!error.empty()) return Fail(std::string(path) + ": " + error + " (nothing was imported)");
  return Fail(StoreFailure(result));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // A surplus argument matches neither command and falls through to the usage text and status 2.
  if (argc >= 2 && std::strcmp(argv[1], "dump") == 0 && argc <= 3) {
    return Dump(argc == 3 ? argv[2] : nullptr);
  }
  if ((argc == 2 || argc == 3) && std::strcmp(argv[1], "import") == 0) {
    return Import(argc == 3 ? argv[2] : "-");
  }
  std::fputs(kUsage, stderr);
  return 2;
}
