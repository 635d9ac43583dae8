// The text format read from damaged or hand-edited files: every text either imports or is refused
// with a line number, and a refused one changes nothing.
#include "registry/reg_file.h"

#include <random>
#include <string>

#include "store_folder.h"

using namespace registry;

namespace {

// Imports a valid sample once, then 300 randomly edited copies of it, and compares exports of the
// three roots taken before and after each refused import. The sample goes in first so that a
// refused text has existing keys and values it could wrongly change.
class RegFileTest : public StoreFolderTest {};

constexpr const char* kSample =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Korvid\\ZelkoPlayer\\1]\n"
    "@=\"the \\\"default\\\" value\"\n"
    "\"Pos\"=hex:c8,00,00,00,2c,01,00,00,c8,00,00,00,2c,01,00,00,c8,00,00,00,2c,01,00,00,\\\n"
    "  01,02\n"
    "\"Playlist index\"=dword:ffffffff\n"
    "\"Odd\"=hex(1):61,0a,62,00\n"
    "\"Gone\"=-\n"
    "[-HKEY_CLASSES_ROOT\\ZelkoPlayer_xm]\n"
    "[HKCR\\.xm]\n"
    "@=\"ZelkoPlayer_xm\"\n";

std::string Everything() {
  std::string all;
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    std::string tree;
    EXPECT_EQ(ExportTree(root, &tree), kOk);
    all += tree;
  }
  return all;
}

TEST_F(RegFileTest, MutatedTextsImportOrAreRefusedWhole) {
  std::string error;
  ASSERT_EQ(ImportText(kSample, &error), kOk) << error;
  const std::string alphabet = "[]\\\"@=-:,;(){}\n\r\t 0aFx\xff";
  // The fixed seed gives the same edits on every run, so a failing round can be repeated.
  std::mt19937 random(15);
  int refused = 0;
  for (int round = 0; round < 300; ++round) {
    std::string text = kSample;
    for (int edits = 1 + round % 4; edits > 0; --edits) {
      // The text cannot be empty here: up to four edits remove at most eight bytes each, far fewer
      // than the sample holds, so the modulo has a divisor.
      size_t at = random() % text.size();
      switch (random() % 3) {
        case 0:
          text[at] = alphabet[random() % alphabet.size()];
          break;
        case 1:
          text.erase(at, 1 + random() % 8);
          break;
        default:
          text.insert(at, 1, alphabet[random() % alphabet.size()]);
      }
    }
    std::string before = Everything();
    Result result = ImportText(text, &error);
    ASSERT_TRUE(result == kOk || result == kInvalidParameter) << result << "\n" << text;
    if (result == kInvalidParameter) {
      ++refused;
      EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
      EXPECT_EQ(Everything(), before) << text;
    }
  }
  // The two bounds make sure that the edits reach both outcomes.
  EXPECT_GT(refused, 100);
  EXPECT_LT(refused, 300);
}

}  // namespace
