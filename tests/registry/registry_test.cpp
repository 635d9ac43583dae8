// The registry operations over the SQLite store: keys, values and their query rules, the roots,
// names without regard to case, transactions, and the store's file (location, damage, no access).
#include "registry/registry.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store_folder.h"

using namespace registry;

namespace {

// Runs the registry calls against a store in a test folder and checks both their result codes and
// what they leave behind. Tests make keys through Create, which hands the handle to an OwnedKey,
// and read data back through Read, which turns a failure into an empty vector. The connection is
// opened by the first call that needs it, so a test can close the store or switch folders and
// simply carry on, but handles from before a close no longer work.
class RegistryTest : public StoreFolderTest {
 protected:
  // Uses EXPECT because the ASSERT macros return void and cannot stand in a function with a
  // result. After a failure the test therefore runs on with whatever handle CreateKey left.
  OwnedKey Create(HKEY parent, std::string_view path) {
    HKEY key = nullptr;
    EXPECT_EQ(CreateKey(parent, path, &key), kOk) << path;
    return OwnedKey(key);
  }
  // Offers a 1024-byte buffer and cuts it to the size the query reports. A failure, including a
  // value longer than the buffer, gives an empty vector, just as a stored value of zero bytes
  // does, so an empty result alone does not prove that the value is missing.
  static std::vector<uint8_t> Read(HKEY key, std::string_view name, uint32_t* type = nullptr) {
    std::vector<uint8_t> data(1024);
    uint32_t size = static_cast<uint32_t>(data.size());
    if (QueryValue(key, name, type, data.data(), &size) != kOk) return {};
    data.resize(size);
    return data;
  }
};

TEST_F(RegistryTest, CreateMakesTheMissingKeysAndOpenFindsOnlyExistingOnes) {
  HKEY key = nullptr;
  EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, "Software\\Korvid", &key), kNotFound);
  // A failed open leaves no handle, so there is nothing to close.
  EXPECT_EQ(key, nullptr);
  bool created = false;
  ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "Software\\Korvid\\ZelkoPlayer", &key, &created), kOk);
  EXPECT_TRUE(created);
  CloseKey(key);
  ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "Software\\Korvid\\ZelkoPlayer", &key, &created), kOk);
  EXPECT_FALSE(created);
  CloseKey(key);
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "Software\\Korvid", &key), kOk);
  OwnedKey korvid(key);
  std::vector<std::string> names;
  ASSERT_EQ(EnumKeys(korvid.get(), &names), kOk);
  EXPECT_EQ(names, std::vector<std::string>{"ZelkoPlayer"});
  // Opening a missing key created nothing.
  EXPECT_EQ(OpenKey(korvid.get(), "Nothing\\Here", &key), kNotFound);
  ASSERT_EQ(EnumKeys(korvid.get(), &names), kOk);
  EXPECT_EQ(names.size(), 1u);
}

TEST_F(RegistryTest, NamesMatchWithoutRegardToCaseAndKeepTheirFirstCase) {
  OwnedKey key = Create(HKEY_CURRENT_USER, "Software\\Korvid\\ZelkoPlayer");
  HKEY same = nullptr;
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "SOFTWARE\\korvid\\zelkoplayer", &same), kOk);
  OwnedKey other(same);
  EXPECT_EQ(KeyPath(other.get()), "Software\\Korvid\\ZelkoPlayer");
  ASSERT_EQ(SetDword(key.get(), "Playlist index", 7), kOk);
  // Both handles stand for one key, so this replaces the data of the value written above but not
  // its name.
  ASSERT_EQ(SetDword(other.get(), "PLAYLIST INDEX", 9), kOk);
  std::vector<Value> values;
  ASSERT_EQ(EnumValues(key.get(), &values), kOk);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "Playlist index");
  // A dword is stored low byte first, so 9 becomes 09 00 00 00.
  EXPECT_EQ(values[0].data, (std::vector<uint8_t>{9, 0, 0, 0}));
}

TEST_F(RegistryTest, TheThreeRootsAreSeparateTrees) {
  const HKEY roots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};
  for (uint32_t n = 0; n < 3; ++n) {
    OwnedKey key = Create(roots[n], "Software\\Korvid\\ZelkoPlayer");
    ASSERT_EQ(SetDword(key.get(), "Which", n), kOk);
  }
  // Reading starts only after all three writes: if the roots shared a tree, each would show 2, the
  // last number written.
  for (uint32_t n = 0; n < 3; ++n) {
    OwnedKey key = Create(roots[n], "Software\\Korvid\\ZelkoPlayer");
    EXPECT_EQ(Read(key.get(), "Which"), (std::vector<uint8_t>{static_cast<uint8_t>(n), 0, 0, 0}));
    EXPECT_EQ(RootName(key.get()), RootName(roots[n]));
  }
  // The same path exists under all three roots, so the machine's copy must still open after the
  // user's is gone.
  ASSERT_EQ(DeleteTree(HKEY_CURRENT_USER, "Software"), kOk);
  HKEY key = nullptr;
  EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, "Software\\Korvid", &key), kNotFound);
  ASSERT_EQ(OpenKey(HKEY_LOCAL_MACHINE, "Software\\Korvid\\ZelkoPlayer", &key), kOk);
  CloseKey(key);
  EXPECT_EQ(RootByName("hkcu"), HKEY_CURRENT_USER);
  EXPECT_EQ(RootByName("HKEY_LOCAL_MACHINE"), HKEY_LOCAL_MACHINE);
  EXPECT_EQ(RootByName("HKEY_USERS"), nullptr);
}

// A value longer than the buffer is an error and copies nothing; a shorter one fills the low-order
// bytes and leaves the rest of the buffer as it was.
TEST_F(RegistryTest, QueryFillsTheLowOrderBytesAndRefusesLongerValues) {
  OwnedKey key = Create(HKEY_CURRENT_USER, "Sizes");
  struct Case {
    std::vector<uint8_t> stored;
    uint32_t buffer;
    Result result;
    std::vector<uint8_t> after;  // the 4-byte buffer, first filled with 0xEE
  };
  // The limit is the size passed in, not the room behind the pointer: in the last row two bytes
  // would fit the real buffer but are refused because the caller declared one. The empty value
  // succeeds and touches no byte.
  const Case cases[] = {
      {{1, 2, 3, 4}, 4, kOk, {1, 2, 3, 4}},
      {{1, 2}, 4, kOk, {1, 2, 0xEE, 0xEE}},
      {{}, 4, kOk, {0xEE, 0xEE, 0xEE, 0xEE}},
      {{1, 2, 3, 4, 5}, 4, kMoreData, {0xEE, 0xEE, 0xEE, 0xEE}},
      {{1, 2}, 1, kMoreData, {0xEE, 0xEE, 0xEE, 0xEE}},
  };
  for (const Case& c : cases) {
    // Each row replaces the value of the row before, whatever its length. The empty row may pass a
    // null pointer, which is accepted with size 0, unlike a null with size 4 in
    // BadNamesAreRefused.
    ASSERT_EQ(SetValue(key.get(), "V", REG_BINARY, c.stored.data(), c.stored.size()), kOk);
    std::vector<uint8_t> buffer(4, 0xEE);
    // Goes in as the room offered and comes out as the stored length, so it is set afresh for each
    // row.
    uint32_t size = c.buffer;
    uint32_t type = 0;
    EXPECT_EQ(QueryValue(key.get(), "V", &type, buffer.data(), &size), c.result);
    EXPECT_EQ(size, c.stored.size()) << "the stored size is reported";
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(buffer, c.after);
  }
  // No buffer: the type and size alone.
  uint32_t size = 0;
  uint32_t type = 0;
  ASSERT_EQ(SetString(key.get(), "Text", "abc"), kOk);
  EXPECT_EQ(QueryValue(key.get(), "Text", &type, nullptr, &size), kOk);
  EXPECT_EQ(type, REG_SZ);
  // Three letters and the terminating zero, which SetString stores as well.
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(QueryValue(key.get(), "Missing", &type, nullptr, &size), kNotFound);
}

TEST_F(RegistryTest, TheDefaultValueIsApartFromNamedOnesAndValuesCanBeDeleted) {
  OwnedKey key = Create(HKEY_CLASSES_ROOT, ".mod");
  ASSERT_EQ(SetString(key.get(), "", "ZelkoPlayer_mod"), kOk);
  ASSERT_EQ(SetString(key.get(), "Content Type", "audio/x-mod"), kOk);
  uint32_t type = 0;
  std::vector<uint8_t> text = Read(key.get(), "", &type);
  EXPECT_EQ(type, REG_SZ);
  // The name has 15 characters; a length of 16 takes in the literal's terminating zero to match
  // the stored bytes.
  EXPECT_EQ(std::string(text.begin(), text.end()), std::string("ZelkoPlayer_mod", 16));
  EXPECT_EQ(DeleteValue(key.get(), ""), kOk);
  EXPECT_EQ(DeleteValue(key.get(), ""), kNotFound);
  EXPECT_TRUE(Read(key.get(), "").empty());
  // Deleting the default value leaves the named one, which is also found in another case.
  EXPECT_FALSE(Read(key.get(), "content type").empty());
}

TEST_F(RegistryTest, DeleteTreeTakesSubkeysAndValuesAndLeavesOpenHandlesDeleted) {
  OwnedKey top = Create(HKEY_CLASSES_ROOT, "ZelkoPlayer_xm");
  OwnedKey command = Create(top.get(), "Shell\\Open\\Command");
  ASSERT_EQ(SetString(command.get(), "", "\"/usr/bin/zelko\" %1"), kOk);
  ASSERT_EQ(SetString(top.get(), "", "Module (c) FastTracker"), kOk);
  // This name starts with the whole name of the key to be deleted, so a delete that went by prefix
  // would take it too.
  OwnedKey sibling = Create(HKEY_CLASSES_ROOT, "ZelkoPlayer_xmx");
  ASSERT_EQ(DeleteTree(HKEY_CLASSES_ROOT, "zelkoplayer_XM"), kOk);
  HKEY key = nullptr;
  EXPECT_EQ(OpenKey(HKEY_CLASSES_ROOT, "ZelkoPlayer_xm\\Shell", &key), kNotFound);
  EXPECT_EQ(OpenKey(HKEY_CLASSES_ROOT, "ZelkoPlayer_xmx", &key), kOk);
  CloseKey(key);
  // Both handles are still open, one on the deleted key and one on a key below it. Using them
  // reports kKeyDeleted and does not bring the tree back, as the second DeleteTree confirms with
  // kNotFound.
  EXPECT_EQ(SetString(command.get(), "", "x"), kKeyDeleted);
  EXPECT_EQ(CreateKey(top.get(), "Again", &key), kKeyDeleted);
  EXPECT_EQ(DeleteTree(HKEY_CLASSES_ROOT, "ZelkoPlayer_xm"), kNotFound);
  EXPECT_EQ(DeleteTree(HKEY_CLASSES_ROOT, ""), kInvalidParameter) << "a root stays";
}

TEST_F(RegistryTest, BadNamesAreRefused) {
  HKEY key = nullptr;
  // The paths have an empty part in the middle, at the start and at the end, then a line break and
  // a zero byte. The last one needs its explicit length of 3, or the view would end at the zero
  // and be the valid name "a".
  for (std::string_view path :
       {std::string_view("a\\\\b"), std::string_view("\\a"), std::string_view("a\\"),
        std::string_view("a\nb"), std::string_view("a\0b", 3)}) {
    EXPECT_EQ(CreateKey(HKEY_CURRENT_USER, path, &key), kInvalidParameter) << path;
  }
  // A key name may have 255 bytes; 256 is one too many.
  EXPECT_EQ(CreateKey(HKEY_CURRENT_USER, std::string(256, 'k'), &key), kInvalidParameter);
  OwnedKey fine = Create(HKEY_CURRENT_USER, std::string(255, 'k'));
  EXPECT_EQ(SetDword(fine.get(), "tab\tname", 1), kInvalidParameter);
  EXPECT_EQ(SetValue(fine.get(), "big", REG_BINARY, nullptr, 4), kInvalidParameter);
  EXPECT_EQ(SetDword(nullptr, "x", 1), kInvalidHandle);
  // Keys nest 512 deep at the most, however they are made.
  std::string deep = "d";
  // Adds 499 parts to the first, so low lies 500 levels deep. The twelve parts a to l then reach
  // 512, which is allowed, and m would be level 513. The limit thus counts from the root and not
  // from the handle passed in.
  for (int n = 1; n < 500; ++n) deep += "\\d";
  OwnedKey low = Create(HKEY_CURRENT_USER, deep);
  EXPECT_EQ(CreateKey(low.get(), "a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\l", &key), kOk);
  CloseKey(key);
  EXPECT_EQ(CreateKey(low.get(), "a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\l\\m", &key), kInvalidParameter);
}

// Names and data are never part of the SQL text: quotes and SQL in them are stored as they are.
TEST_F(RegistryTest, NamesAndTextThatLookLikeSqlAreStoredAsTheyStand) {
  // Holds both kinds of quote, a statement end and an SQL comment mark. It serves as key name,
  // value name and text, so all three ways into the store are tried.
  const std::string name = "x'); DROP TABLE keys; --\"";
  OwnedKey key = Create(HKEY_CURRENT_USER, name);
  ASSERT_EQ(SetString(key.get(), name, name), kOk);
  std::vector<std::string> names;
  ASSERT_EQ(EnumKeys(HKEY_CURRENT_USER, &names), kOk);
  EXPECT_EQ(names, std::vector<std::string>{name});
  std::vector<uint8_t> text = Read(key.get(), name);
  EXPECT_EQ(std::string(text.begin(), text.end()), name + '\0');
}

TEST_F(RegistryTest, ATransactionStoresAllOrNothing) {
  OwnedKey key = Create(HKEY_CURRENT_USER, "T");
  ASSERT_EQ(SetDword(key.get(), "A", 1), kOk);
  {
    // No Commit follows, so the end of the block has to undo the changed A, the new B and the key
    // Sub together.
    Transaction transaction;
    ASSERT_EQ(transaction.status(), kOk);
    ASSERT_EQ(SetDword(key.get(), "A", 2), kOk);
    ASSERT_EQ(SetDword(key.get(), "B", 2), kOk);
    HKEY sub = nullptr;
    ASSERT_EQ(CreateKey(key.get(), "Sub", &sub), kOk);  // its own nested transaction
    CloseKey(sub);
  }  // not committed
  EXPECT_EQ(Read(key.get(), "A"), (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_TRUE(Read(key.get(), "B").empty());
  HKEY sub = nullptr;
  EXPECT_EQ(OpenKey(key.get(), "Sub", &sub), kNotFound);
  {
    Transaction outer;
    ASSERT_EQ(SetDword(key.get(), "A", 3), kOk);
    {
      Transaction inner;
      ASSERT_EQ(SetDword(key.get(), "B", 3), kOk);
      ASSERT_EQ(inner.Commit(), kOk);
    }
    {
      // Undoing this nested transaction must take back C alone and leave A and B for outer to
      // store.
      Transaction dropped;
      ASSERT_EQ(SetDword(key.get(), "C", 3), kOk);
    }
    ASSERT_EQ(outer.Commit(), kOk);
  }
  EXPECT_EQ(Read(key.get(), "A"), (std::vector<uint8_t>{3, 0, 0, 0}));
  EXPECT_EQ(Read(key.get(), "B"), (std::vector<uint8_t>{3, 0, 0, 0}));
  EXPECT_TRUE(Read(key.get(), "C").empty());
}

TEST_F(RegistryTest, ValuesOutliveTheConnectionAndOldHandlesBecomeInvalid) {
  HKEY key = nullptr;
  ASSERT_EQ(CreateKey(HKEY_LOCAL_MACHINE, "Software\\Korvid\\ZelkoPlayer", &key), kOk);
  const uint8_t version[2] = {0x00, 0x59};
  ASSERT_EQ(SetValue(key, "Version", REG_BINARY, version, 2), kOk);
  ASSERT_EQ(FlushKey(HKEY_LOCAL_MACHINE), kOk);
  CloseStore();
  // The handle is still open when the store closes, and using it is refused rather than carried
  // over to a new connection.
  EXPECT_EQ(SetDword(key, "x", 1), kInvalidHandle);
  CloseKey(key);
  ASSERT_TRUE(std::filesystem::exists(DatabasePath()));
  // Opens the store again by itself, so the bytes read below come from the file and not from the
  // closed connection.
  ASSERT_EQ(OpenKey(HKEY_LOCAL_MACHINE, "Software\\Korvid\\ZelkoPlayer", &key), kOk);
  OwnedKey owned(key);
  EXPECT_EQ(Read(key, "version"), (std::vector<uint8_t>{0x00, 0x59}));
}

TEST_F(RegistryTest, TheStoreLivesInTheConfigFolder) {
  EXPECT_EQ(StorePath(), DatabasePath());
  // Copied into a string because the setenv and unsetenv calls below may invalidate the pointer.
  // The variable must be set at this point, since a string cannot be built from the null that
  // getenv returns for a missing one.
  std::string saved = getenv("ZELKO_CONFIG_DIR");
  // While this variable is set it decides the folder, so it has to go before the fallbacks can be
  // seen: an absolute XDG_CONFIG_HOME first, then .config under HOME.
  unsetenv("ZELKO_CONFIG_DIR");
  std::string xdg = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
  std::string home = getenv("HOME") ? getenv("HOME") : "";
  setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
  EXPECT_EQ(StorePath(), "/somewhere/config/zelko/registry.db");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(StorePath(), "/home/someone/.config/zelko/registry.db");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(StorePath(), "/home/someone/.config/zelko/registry.db");
  // The environment belongs to the whole process, so it is put back for the tests that follow.
  // XDG_CONFIG_HOME is unset at this point, so one that was missing or empty needs nothing.
  if (!xdg.empty()) setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
  setenv("HOME", home.c_str(), 1);
  setenv("ZELKO_CONFIG_DIR", saved.c_str(), 1);
  // The folder is made on first use.
  UseFolder(folder_ + "/deeper/zelko");
  OwnedKey key = Create(HKEY_CURRENT_USER, "K");
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/deeper/zelko/registry.db"));
}

// Lists the copies of the store that were set aside in a folder. Names with "-wal" are skipped, so
// that a log moved along with its database does not count as a second copy.
std::vector<std::string> DamagedCopies(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("registry.db.damaged-", 0) == 0 && name.find("-wal") == std::string::npos) {
      names.push_back(name);
    }
  }
  return names;
}

// A file that is not a database, and one whose pages are broken, are moved aside with a message,
// and a fresh store takes their place.
TEST_F(RegistryTest, ADamagedStoreIsMovedAsideAndAFreshOneCreated) {
  struct Case {
    const char* what;
    bool keepHeader;  // a real database whose later pages are overwritten
  };
  for (const Case& c : {Case{"not a database", false}, Case{"malformed pages", true}}) {
    SCOPED_TRACE(c.what);
    // Each case has a folder of its own, so the count of copies below cannot include one from the
    // other case.
    std::string folder = folder_ + "/" + (c.keepHeader ? "malformed" : "garbage");
    UseFolder(folder);
    {
      OwnedKey key = Create(HKEY_CURRENT_USER, "Software\\Korvid\\ZelkoPlayer");
      // 200 texts of 301 bytes, zero included, come to about 60,000 bytes, so the file reaches
      // well past the stretch overwritten below.
      for (int n = 0; n < 200; ++n) {
        ASSERT_EQ(SetString(key.get(), "Value" + std::to_string(n), std::string(300, 'v')), kOk);
      }
      ASSERT_EQ(FlushKey(HKEY_CURRENT_USER), kOk);
    }
    // The connection must be closed and the log files gone before the file is changed, or SQLite
    // could take intact pages from the log. Removing a file that is not there only returns false.
    CloseStore();
    std::filesystem::remove(folder + "/registry.db-wal");
    std::filesystem::remove(folder + "/registry.db-shm");
    {
      // Opening for both reading and writing keeps the contents; writing alone would cut the file
      // to nothing.
      std::fstream file(folder + "/registry.db", std::ios::in | std::ios::out | std::ios::binary);
      // With the header kept, the first 4096 bytes stay and offsets 4096 to 16383 are overwritten,
      // so the file still begins like a database. Otherwise the junk starts at offset 0 and
      // replaces SQLite's header.
      file.seekp(c.keepHeader ? 4096 : 0);
      std::string junk(c.keepHeader ? 3 * 4096 : 4096, '\x5A');
      file.write(junk.data(), junk.size());
    }
    // The damage is found when the first call opens the store, so the capture has to start before
    // OpenKey.
    testing::internal::CaptureStderr();
    HKEY key = nullptr;
    Result opened = OpenKey(HKEY_CURRENT_USER, "Software\\Korvid\\ZelkoPlayer", &key);
    std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(opened, kNotFound) << "the fresh store is empty";
    EXPECT_NE(message.find("damaged"), std::string::npos) << message;
    std::vector<std::string> copies = DamagedCopies(folder);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(message.find(copies[0]), std::string::npos) << message;
    OwnedKey fresh = Create(HKEY_CURRENT_USER, "Software\\Korvid\\ZelkoPlayer");
    EXPECT_EQ(SetDword(fresh.get(), "Works", 1), kOk);
  }
}

// A folder that cannot be made (a file stands in its path) fails for every user, root included.
TEST_F(RegistryTest, AStoreThatCannotBeCreatedIsAFailureNotACrash) {
  std::ofstream(folder_ + "/file").put('x');
  UseFolder(folder_ + "/file/zelko");
  HKEY key = nullptr;
  EXPECT_EQ(CreateKey(HKEY_CURRENT_USER, "Software", &key), kAccessDenied);
  EXPECT_EQ(key, nullptr);
  EXPECT_NE(LastStoreError().find("registry.db"), std::string::npos) << LastStoreError();
  // Constructing a transaction on a store that cannot open does not fail by itself: status carries
  // the error, and Commit must not report success.
  Transaction transaction;
  EXPECT_EQ(transaction.status(), kAccessDenied);
  EXPECT_NE(transaction.Commit(), kOk);
  // The store's failure comes before the lookup, so the result is not kNotFound.
  EXPECT_EQ(QueryValue(HKEY_CURRENT_USER, "x", nullptr, nullptr, nullptr), kAccessDenied);
}

}  // namespace
