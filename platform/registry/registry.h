// The registry: typed values under a tree of named keys, kept in one SQLite database per user so
// that several running programs can read and write it at once and a crash never leaves half a
// change behind.
//
// The database is <folder>/registry.db, where the folder is $ZELKO_CONFIG_DIR when set, else
// $XDG_CONFIG_HOME/zelko, else ~/.config/zelko (created on first use). The three roots
// HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT are separate trees in that one file.
// Key and value names are compared without regard to (ASCII) case and keep the case they were
// created with; they hold no control bytes. An empty value name names the key's unnamed default
// value.
//
// Every operation is one transaction of its own unless it runs inside a Transaction, which makes
// a group of operations one. The database opens on the first operation; a file that SQLite reports
// as damaged is moved aside (registry.db.damaged-<time>, with a message on standard error) and a
// fresh, empty store takes its place. Operations are meant for one thread (the program's main
// thread); they are serialised, so other threads do no harm.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace registry {

// Results keep the numbers of the Win32 registry functions.
enum Result : uint32_t {
  kOk = 0,
  kNotFound = 2,       // no such key or value
  kAccessDenied = 5,   // the store cannot be written (read-only folder or file)
  kInvalidHandle = 6,  // a null or closed key
  kInvalidParameter =
      87,               // an empty key name part, a name too long, an unknown type, a root deleted
  kMoreData = 234,      // the value is longer than the caller's buffer (nothing is copied)
  kStoreFailed = 1015,  // the database could not be opened, created or read
  kKeyDeleted = 1018,   // the key was deleted (by this or another process) after it was opened
};

enum ValueType : uint32_t {
  REG_NONE = 0,
  REG_SZ = 1,      // text with its terminating zero
  REG_BINARY = 3,  // bytes
  REG_DWORD = 4,   // 32-bit little-endian number
};

inline constexpr size_t kMaxKeyNameLength = 255;      // one part of a key path, in bytes
inline constexpr size_t kMaxValueNameLength = 16383;  // in bytes
inline constexpr uint32_t kMaxValueSize = 1 << 20;  // larger values are refused (kInvalidParameter)

// An open key. The roots are predefined and need no closing; every other key is owned by the
// caller from CreateKey or OpenKey until CloseKey.
struct KeyHandle;
using HKEY = KeyHandle*;

extern const HKEY HKEY_CLASSES_ROOT;
extern const HKEY HKEY_CURRENT_USER;
extern const HKEY HKEY_LOCAL_MACHINE;

// Key paths are parts separated by backslashes ("Software\Korvid\ZelkoPlayer"); an empty or null
// path names the parent itself.

// Creates the key (and the missing keys above it) or opens it when it exists. created, when given,
// tells which happened.
Result CreateKey(HKEY parent, std::string_view subKey, HKEY* result, bool* created = nullptr);
// Opens an existing key; kNotFound when it does not exist (nothing is created).
Result OpenKey(HKEY parent, std::string_view subKey, HKEY* result);
// Closes a key opened by CreateKey or OpenKey; closing a root or null does nothing.
Result CloseKey(HKEY key);

// Reads a value. On entry *size is the byte size of data's buffer; on return it is the stored
// size. A value longer than the buffer gives kMoreData and copies nothing; a shorter one fills
// the first (low-order) bytes of the buffer and leaves the rest as it was. data may be null to
// ask for the type and size alone. type may be null.
Result QueryValue(HKEY key, std::string_view name, uint32_t* type, void* data, uint32_t* size);
// Writes a value, replacing one of the same name (whatever its case; the stored name keeps the
// case it was first written with).
Result SetValue(HKEY key, std::string_view name, uint32_t type, const void* data, uint32_t size);
// Shorthands for SetValue: text with its terminating zero, a 32-bit number.
Result SetString(HKEY key, std::string_view name, std::string_view text);
Result SetDword(HKEY key, std::string_view name, uint32_t value);
Result DeleteValue(HKEY key, std::string_view name);
// Deletes the subkey with all its subkeys and values. Roots cannot be deleted.
Result DeleteTree(HKEY parent, std::string_view subKey);
// Makes everything written so far durable in the database file itself (a WAL checkpoint). Every
// committed change is durable anyway; this only folds the log into the file.
Result FlushKey(HKEY key);

// Listing, for tools and pages that show a tree. Names come in the case they were stored with,
// sorted without regard to case.
struct Value {
  std::string name;  // empty: the default value
  uint32_t type = REG_NONE;
  std::vector<uint8_t> data;
  bool operator==(const Value&) const = default;
};
Result EnumKeys(HKEY key, std::vector<std::string>* names);
Result EnumValues(HKEY key, std::vector<Value>* values);

// The root's name ("HKEY_CURRENT_USER") and the key's path below it ("" for a root).
std::string_view RootName(HKEY key);
std::string KeyPath(HKEY key);
// A root by its name or the usual abbreviation (HKCU, HKLM, HKCR), any case; null when unknown.
HKEY RootByName(std::string_view name);

// Groups the registry operations made until Commit into one transaction: a process killed in the
// middle leaves the store as it was before. Nested transactions fold into the outer one. A
// transaction not committed when it goes out of scope is rolled back.
class Transaction {
 public:
  Transaction();
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  // kOk when the transaction could be started (it waits for other writers up to the busy time).
  Result status() const { return status_; }
  Result Commit();

 private:
  Result status_;
  bool open_ = false;
  int depth_ = 0;
};

// Closes the key for scope's end: auto key = OwnedKey(handle);
struct KeyCloser {
  void operator()(KeyHandle* key) const { CloseKey(key); }
};
using OwnedKey = std::unique_ptr<KeyHandle, KeyCloser>;

// The database file in use (or to be used): <folder>/registry.db.
std::string StorePath();
// The last failure's description from the database (for messages), empty when there was none.
std::string LastStoreError();
// Closes the database; the next operation opens it again, reading the folder anew (tests and
// tools that switch ZELKO_CONFIG_DIR, and a child process after fork). Keys still open become
// invalid (kInvalidHandle).
void CloseStore();

}  // namespace registry
