// qxreg as a user runs it: the store as text, and that text read back.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "registry/reg_file.h"
#include "shell/settings_store.h"
#include "store_folder.h"

using namespace registry;

namespace {

// The status is the exit code, or -1 when the command did not end by itself. The two texts are its
// standard output and standard error.
struct ToolRun {
  int status;
  std::string out, err;
};

// A file that is not there reads as empty text.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The tool runs as a separate process on the store in the test's folder. What it did is then
// checked twice: by the text it printed and by reading the store through the registry functions.
class QxregTest : public StoreFolderTest {
 protected:
  // Runs qxreg with the arguments (already quoted for the shell) on the current store.
  ToolRun Qxreg(const std::string& arguments) {
    CloseStore();  // the tool is another process: let it see everything committed
    std::string out = folder_ + "/out.txt";
    std::string err = folder_ + "/err.txt";
    // The line goes to the shell as it stands, so a test may pass a pipe. The redirections then
    // belong to the last command of the pipe, and so does the status.
    std::string command = std::string(QXREG_PATH) + " " + arguments + " >" + out + " 2>" + err;
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
  }
  std::string WriteText(const std::string& name, const std::string& text) {
    std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Every key path and value of the three roots, as data.
  static std::map<std::string, std::vector<Value>> Everything() {
    // The tree is read without the tool, so a mistake in the tool's text cannot hide itself when
    // two stores are compared.
    std::map<std::string, std::vector<Value>> tree;
    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      Collect(root, std::string(RootName(root)), &tree);
    }
    return tree;
  }
  static void Collect(HKEY key, const std::string& name,
                      std::map<std::string, std::vector<Value>>* tree) {
    // Naming the key in the map makes its entry even when it holds no values, so a lost empty key
    // shows up as a difference.
    EXPECT_EQ(EnumValues(key, &(*tree)[name]), kOk);
    std::vector<std::string> subKeys;
    EXPECT_EQ(EnumKeys(key, &subKeys), kOk);
    for (const std::string& sub : subKeys) {
      HKEY child = nullptr;
      // A failure here leaves only this call; the keys beside its parent are still collected.
      ASSERT_EQ(OpenKey(key, sub, &child), kOk);
      // The child stays open while its own subkeys are read and is closed at the end of each turn.
      OwnedKey owned(child);
      Collect(child, name + "\\" + sub, tree);
    }
  }
};

TEST_F(QxregTest, DumpMakesNoStore) {
  ToolRun run = Qxreg("dump");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Windows Registry Editor Version 5.00\n");
  // Outside quotes the shell takes one of each pair of backslashes, so four in this source arrive
  // at the tool as one. The key does not exist: status 1 is a failed command, while 2 below is a
  // wrong use of the tool.
  EXPECT_EQ(Qxreg("dump HKCU\\\\Software").status, 1);
  // Reading must not create the database, not even when it is asked for a key that is not there.
  EXPECT_FALSE(std::filesystem::exists(DatabasePath()));
  EXPECT_EQ(Qxreg("").status, 2);
  EXPECT_EQ(Qxreg("--help").status, 0);
}

TEST_F(QxregTest, DumpShowsAFreshStoreWithItsDefaults) {
  SettingsStore store;
  // Loading the settings fills the new store with the defaults. Qxreg closes the store before the
  // tool reads it.
  ASSERT_EQ(store.Load(0), SETTINGS_OK);
  ToolRun run = Qxreg("dump");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& text = run.out;
  // Searching backwards from position 0 can match only there, so this tests how the text begins.
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
  // The line ends around each text make it match a whole line: a longer list of hex bytes, for
  // example, would not pass for a shorter one.
  for (const char* line : {
           "\n[HKEY_CURRENT_USER\\Software\\Korvid\\ZelkoPlayer]\n",
           "\n[HKEY_CURRENT_USER\\Software\\Korvid\\ZelkoPlayer\\1]\n",
           "\n\"Design path\"=\"\"\n",
           "\n\"Pos\"=hex:c8,00,00,00,2c,01,00,00\n",
           "\n\"Playlist index\"=dword:ffffffff\n",
           "\n\"Volume\"=hex:ff,ff\n",
           "\n\"EnableMultiUser\"=hex:01\n",
           "\n\"DisplayName\"=\"Zelko Player Version 0.59 build 1890/2172 beta\"\n",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  ToolRun one = Qxreg("'HKCU\\Software\\Korvid\\ZelkoPlayer\\1'");
  EXPECT_EQ(one.status, 2) << "a key without a command is a usage error";
  // Key names are found without regard to case, and the dump shows the spelling that was stored.
  // The single quotes keep the shell from taking the backslashes.
  one = Qxreg("dump 'HKCU\\software\\korvid\\zelkoplayer\\1'");
  ASSERT_EQ(one.status, 0) << one.err;
  // Only the key asked for is dumped. The closing bracket keeps its own longer name from matching
  // the parent's.
  EXPECT_EQ(one.out.find("[HKEY_CURRENT_USER\\Software\\Korvid\\ZelkoPlayer]"), std::string::npos);
  EXPECT_NE(one.out.find("[HKEY_CURRENT_USER\\Software\\Korvid\\ZelkoPlayer\\1]"),
            std::string::npos);
  // Each value line has one equals sign and key lines have none, so this counts the values.
  EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '='), 24);
  ToolRun missing = Qxreg("dump 'HKLM\\No\\Such'");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("no such key"), std::string::npos) << missing.err;
}

TEST_F(QxregTest, DumpAndImportRoundTripEveryKindOfValue) {
  {
    // The key is closed at the end of this block, before the store is compared and handed to the
    // tool.
    HKEY key = nullptr;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "Software\\Korvid\\ZelkoPlayer\\1", &key), kOk);
    OwnedKey owned(key);
    ASSERT_EQ(SetString(key, "", "the \"default\" value \\ with C:\\path\\"), kOk);
    ASSERT_EQ(SetString(key, "Name \"quoted\" \\", "Zelko · ÿ ünïcode"), kOk);
    ASSERT_EQ(SetDword(key, "Playlist index", 0xFFFFFFFF), kOk);
    std::vector<uint8_t> reverb(42);
    // 37 is odd, so the 42 bytes all differ once cut to 8 bits (7 * 37 = 259 becomes 3), and a
    // lost or swapped byte is noticed. The length also forces the dump to break the line.
    for (size_t i = 0; i < reverb.size(); ++i) reverb[i] = static_cast<uint8_t>(i * 37);
    ASSERT_EQ(SetValue(key, "ReverbData", REG_BINARY, reverb.data(), reverb.size()), kOk);
    ASSERT_EQ(SetValue(key, "Empty", REG_BINARY, nullptr, 0), kOk);
    const char odd[] = "two\nlines\0and more";  // not one clean line: written as hex(1)
    // The size takes in the zero inside the text and the one at its end, 19 bytes in all. Measured
    // as a C string it would stop after "lines".
    ASSERT_EQ(SetValue(key, "Odd", REG_SZ, odd, sizeof odd), kOk);
    // Text without its final zero and a dword of two bytes do not fit the usual notation, yet have
    // to come back byte for byte.
    ASSERT_EQ(SetValue(key, "Unterminated", REG_SZ, "abc", 3), kOk);
    ASSERT_EQ(SetValue(key, "Short dword", REG_DWORD, "\x01\x02", 2), kOk);
    // The type is given as a number and has no notation of its own, so it goes into the brackets
    // as hex(2). The 7 bytes are the six characters and the zero, as the dump below shows.
    ASSERT_EQ(SetValue(key, "Expand", 2, "%HOME%", 7), kOk);
    HKEY empty = nullptr;
    // This key holds no values, so only its own line in the dump can carry it over.
    ASSERT_EQ(CreateKey(HKEY_CLASSES_ROOT, "ZelkoPlayer_xm\\Shell\\Open\\Command", &empty), kOk);
    CloseKey(empty);
    ASSERT_EQ(CreateKey(HKEY_LOCAL_MACHINE, "Software\\Korvid\\ZelkoPlayer", &empty), kOk);
    ASSERT_EQ(SetValue(empty, "Version", REG_BINARY, "\x00\x59", 2), kOk);
    CloseKey(empty);
  }
  auto before = Everything();
  ToolRun dump = Qxreg("dump");
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_NE(dump.out.find("\"Odd\"=hex(1):"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("\"Expand\"=hex(2):25,48,4f,4d,45,25,00"), std::string::npos);
  EXPECT_NE(dump.out.find("\"Empty\"=hex:\n"), std::string::npos);
  EXPECT_NE(dump.out.find(",\\\n  "), std::string::npos) << "long hex lists continue";
  std::string saved = WriteText("backup.reg", dump.out);

  // The import goes into a new, empty folder, so equal trees cannot come from values that were
  // there before.
  UseFolder(folder_ + "/restored");
  ToolRun import = Qxreg("import " + saved);
  ASSERT_EQ(import.status, 0) << import.err;
  EXPECT_EQ(Everything(), before);
  ToolRun again = Qxreg("dump");
  // Equal text as well as equal data means that the dump's order does not depend on how the store
  // was filled.
  EXPECT_EQ(again.out, dump.out);

  // The same through a pipe, from one store into another.
  std::string piped = folder_ + "/piped";
  // The folder is set for the second command alone: the dump still reads the current store while
  // the import writes to the new one. Without a file name the import reads its standard input.
  ToolRun pipe = Qxreg("dump | ZELKO_CONFIG_DIR=" + piped + " " + QXREG_PATH + " import");
  ASSERT_EQ(pipe.status, 0) << pipe.err;
  UseFolder(piped);
  EXPECT_EQ(Everything(), before);
}

TEST_F(QxregTest, ImportDeletesWhatItSaysAndRefusesBadTextWhole) {
  // This text uses the looser forms: Windows line ends, a comment, the short root name and a dword
  // of one digit.
  std::string first = WriteText("first.reg",
                                "Windows Registry Editor Version 5.00\r\n"
                                "; a comment\r\n"
                                "[HKEY_CURRENT_USER\\Software\\Korvid\\ZelkoPlayer]\r\n"
                                "\"MultiIns\"=hex:01\r\n"
                                "\"Gone\"=dword:1\r\n"
                                "[HKCU\\Software\\Old\\Sub]\r\n"
                                "@=\"x\"\r\n");
  ASSERT_EQ(Qxreg("import " + first).status, 0);
  // A minus before the key's name deletes the key with all below it, here Old together with Sub. A
  // minus as a value's data deletes that value alone.
  std::string second = WriteText("second.reg",
                                 "Windows Registry Editor Version 5.00\n"
                                 "[-HKEY_CURRENT_USER\\Software\\Old]\n"
                                 "[HKEY_CURRENT_USER\\Software\\Korvid\\ZelkoPlayer]\n"
                                 "\"Gone\"=-\n");
  ASSERT_EQ(Qxreg("import " + second).status, 0);
  HKEY key = nullptr;
  EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, "Software\\Old", &key), kNotFound);
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, kCommonKeyName, &key), kOk);
  std::vector<Value> values;
  ASSERT_EQ(EnumValues(key, &values), kOk);
  CloseKey(key);
  // Only Gone was removed; the value beside it in the same key stays.
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "MultiIns");

  auto before = Everything();
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"[HKCU\\New]\n\"A\"=hex:1g\n", "line 2: bad hex bytes"},
      {"[HKCU\\New]\n\"A\"=dword:123456789\n", "line 2: bad dword number"},
      {"[HKCU\\New]\n\"A\"=\"open\n", "line 2: bad quoted text"},
      {"[HKCU\\New]\n\"A\"=word:1\n", "line 2: unknown value data"},
      {"\"A\"=dword:1\n", "line 1: a value before the first key"},
      {"[HKEY_USERS\\x]\n", "line 1: unknown root"},
      {"[HKCU\\New]\n[HKCU\\a\\\\b]\n", "line 2: bad key name"},
      {"[HKCU\\New]\n\"A\"=hex:01,\\\n  02,\n", "line 2: bad hex bytes"},
      {"[-HKCU]\n", "line 1: a root cannot be deleted"},
  };
  for (const Case& c : cases) {
    ToolRun run = Qxreg("import " + WriteText("bad.reg", c.text));
    EXPECT_EQ(run.status, 1) << c.text;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.text << run.err;
    // The whole store is compared after each refusal, not only the key the text names.
    EXPECT_EQ(Everything(), before) << "nothing of " << c.text;
  }
  EXPECT_EQ(Qxreg("import " + folder_ + "/none.reg").status, 1);
}

TEST_F(QxregTest, ADamagedStoreIsMovedAsideWhenTheToolOpensIt) {
  // These bytes are no database, so opening the store has to fail on content and not on a missing
  // file.
  WriteText("registry.db", std::string(8192, '\x13'));
  ToolRun run = Qxreg("dump");
  // The damage is told on standard error only; the tool goes on with an empty store and ends well.
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("damaged"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "Windows Registry Editor Version 5.00\n");
  bool moved = false;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    // The new name ends in something that varies, so only its beginning is compared.
    moved |= entry.path().filename().string().rfind("registry.db.damaged-", 0) == 0;
  }
  EXPECT_TRUE(moved);
}

}  // namespace
