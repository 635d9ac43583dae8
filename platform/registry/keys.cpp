// Keys: creating, opening, closing, deleting and listing them.
#include <strings.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "registry/store.h"

namespace registry {
namespace {

// The roots are static objects with generation 0, the mark by which CloseKey knows not to delete
// them.
KeyHandle classesRoot{kClassesRootId, kClassesRootId, 0, {}};
KeyHandle currentUser{kCurrentUserId, kCurrentUserId, 0, {}};
KeyHandle localMachine{kLocalMachineId, kLocalMachineId, 0, {}};

struct RootEntry {
  HKEY key;
  std::string_view name;
  std::string_view shortName;
};
const std::array<RootEntry, 3> kRoots = {{{&classesRoot, "HKEY_CLASSES_ROOT", "HKCR"},
                                          {&currentUser, "HKEY_CURRENT_USER", "HKCU"},
                                          {&localMachine, "HKEY_LOCAL_MACHINE", "HKLM"}}};

constexpr size_t kMaxKeyDepth = 512;  // keys below a root, at most

// How deep below its root a key lies.
size_t Depth(HKEY key) {
  // A root has an empty path and counts 0; "a\b" has one separator and counts 2.
  if (!key || key->path.empty()) return 0;
  return 1 + static_cast<size_t>(std::count(key->path.begin(), key->path.end(), '\\'));
}

// Splits "a\b\c" into its parts; false for an empty part, a part too long or a control byte.
bool SplitPath(std::string_view path, std::vector<std::string_view>* parts) {
  parts->clear();
  // An empty path is valid and gives no parts: it stands for the parent key itself.
  if (path.empty()) return true;
  size_t start = 0;
  while (true) {
    size_t end = path.find('\\', start);
    // The parts are views into path, which has to outlive them. A leading, trailing or doubled
    // backslash produces an empty part and so fails.
    std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
    if (part.empty() || part.size() > kMaxKeyNameLength || HasControlByte(part)) return false;
    parts->push_back(part);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts->size() <= kMaxKeyDepth;
}

// Leaves out the separator when either side is empty, so "Software" below a root becomes
// "Software" and not "\Software".
std::string JoinPath(const std::string& parent, std::string_view subKey) {
  if (subKey.empty()) return parent;
  if (parent.empty()) return std::string(subKey);
  return parent + "\\" + std::string(subKey);
}

// The row of a part below parent, with the name as stored; 0 when there is none, -1 on a database
// failure.
int64_t FindChild(sqlite3* db, int64_t parent, std::string_view name, std::string* stored) {
  Statement find(db, "SELECT id, name FROM keys WHERE parent = ? AND name = ?");
  int code = find.bind(1, parent).bind(2, name).step();
  if (code == SQLITE_ROW) {
    *stored = find.columnText(1);
    return find.columnInt(0);
  }
  if (code == SQLITE_DONE) return 0;
  store::Fail(db, code, "finding a key");
  return -1;
}

// Walks the parts down from parent; the row of the last, 0 when one is missing, -1 on a failure.
// path receives the stored names joined.
int64_t FindPath(sqlite3* db, HKEY parent, const std::vector<std::string_view>& parts,
                 std::string* path) {
  // With no parts the loop does not run and the parent's own row is the answer.
  int64_t id = parent->id;
  *path = parent->path;
  std::string stored;
  for (std::string_view part : parts) {
    id = FindChild(db, id, part, &stored);
    // On a missing part or a failure, *path holds just the parts found before it.
    if (id <= 0) return id;
    *path = JoinPath(*path, stored);
  }
  return id;
}

// An existing key's row below parent: kOk, kNotFound when a part is missing, or the failure.
Result FindKey(HKEY parent, std::string_view subKey, sqlite3** db, int64_t* id, std::string* path) {
  std::vector<std::string_view> parts;
  if (!SplitPath(subKey, &parts)) return kInvalidParameter;
  // Has to pass before FindPath reads the parent's fields, and supplies the database for the walk.
  if (Result check = store::CheckKey(parent, db); check != kOk) return check;
  *id = FindPath(*db, parent, parts, path);
  if (*id < 0) return kStoreFailed;
  return *id == 0 ? kNotFound : kOk;
}

// The caller owns the new handle and gives it back with CloseKey. It takes the root id from its
// parent, which is how RootName later finds the root.
HKEY NewHandle(HKEY parent, int64_t id, std::string path) {
  return new KeyHandle{parent->rootId, id, store::Generation(), std::move(path)};
}

}  // namespace

const HKEY HKEY_CLASSES_ROOT = &classesRoot;
const HKEY HKEY_CURRENT_USER = &currentUser;
const HKEY HKEY_LOCAL_MACHINE = &localMachine;

// Walks subKey part by part, inserting the rows that are missing, and returns a handle to the last
// part. When every part exists already, or subKey is empty, nothing is inserted and *created stays
// false.
Result CreateKey(HKEY parent, std::string_view subKey, HKEY* result, bool* created) {
  if (!result) return kInvalidParameter;
  *result = nullptr;
  if (created) *created = false;
  std::lock_guard lock(store::Lock());
  std::vector<std::string_view> parts;
  // The limit counts from the root, not from parent: a parent at depth 510 accepts two more parts
  // but not three.
  if (!SplitPath(subKey, &parts) || Depth(parent) + parts.size() > kMaxKeyDepth) {
    return kInvalidParameter;
  }
  Transaction transaction;
  if (transaction.status() != kOk) return transaction.status();
  sqlite3* db = nullptr;
  if (Result check = store::CheckKey(parent, &db); check != kOk) return check;
  int64_t id = parent->id;
  std::string path = parent->path;
  std::string stored;
  bool made = false;
  for (std::string_view part : parts) {
    // Once a part has been inserted nothing can exist below it, so the remaining parts skip the
    // lookup and are inserted directly.
    int64_t child = made ? 0 : FindChild(db, id, part, &stored);
    if (child < 0) return kStoreFailed;
    if (child == 0) {
      Statement insert(db, "INSERT INTO keys(parent, name) VALUES(?, ?)");
      int code = insert.bind(1, id).bind(2, part).step();
      if (code != SQLITE_DONE) return store::Fail(db, code, "creating a key");
      child = sqlite3_last_insert_rowid(db);
      // A new key keeps the caller's spelling, while for an existing one FindChild has put the
      // stored spelling here.
      stored = part;
      made = true;
    }
    id = child;
    path = JoinPath(path, stored);
  }
  // The handle is made after the commit, so a failed commit leaves *result null and no handle to
  // free.
  if (Result commit = transaction.Commit(); commit != kOk) return commit;
  *result = NewHandle(parent, id, std::move(path));
  if (created) *created = made;
  return kOk;
}

// Creates nothing: a missing part gives kNotFound and a null *result. An empty subKey gives a
// second handle to the parent, which has to be closed on its own.
Result OpenKey(HKEY parent, std::string_view subKey, HKEY* result) {
  if (!result) return kInvalidParameter;
  *result = nullptr;
  std::lock_guard lock(store::Lock());
  sqlite3* db = nullptr;
  int64_t id = 0;
  std::string path;
  if (Result found = FindKey(parent, subKey, &db, &id, &path); found != kOk) return found;
  *result = NewHandle(parent, id, std::move(path));
  return kOk;
}

// Accepts roots as well as opened keys, so a caller need not know which it holds; a root is left
// as it is.
Result CloseKey(HKEY key) {
  if (!key) return kInvalidHandle;
  if (key->generation != 0) delete key;
  return kOk;
}

// Refuses an empty subKey, which would otherwise mean parent itself, even a root. Handles still
// open on the deleted keys are not freed here; their owners still have to close them.
Result DeleteTree(HKEY parent, std::string_view subKey) {
  if (subKey.empty()) return kInvalidParameter;
  std::lock_guard lock(store::Lock());
  sqlite3* db = nullptr;
  int64_t id = 0;
  std::string path;
  if (Result found = FindKey(parent, subKey, &db, &id, &path); found != kOk) return found;
  // One statement: the key and everything below it; their values go by the cascade.
  Statement erase(db,
                  "WITH RECURSIVE tree(id) AS (SELECT ? UNION ALL "
                  "SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) "
                  "DELETE FROM keys WHERE id IN tree");
  int code = erase.bind(1, id).step();
  if (code != SQLITE_DONE) return store::Fail(db, code, "deleting a key");
  return kOk;
}

Result FlushKey(HKEY key) {
  std::lock_guard lock(store::Lock());
  sqlite3* db = nullptr;
  if (Result check = store::CheckKey(key, &db); check != kOk) return check;
  // Inside a transaction there is nothing to fold yet; its commit makes it durable.
  if (!sqlite3_get_autocommit(db)) return kOk;
  // A passive checkpoint does not wait for other connections. Being busy is no failure: what could
  // not be folded stays in the write-ahead log.
  int code = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  if (code != SQLITE_OK && code != SQLITE_BUSY) return store::Fail(db, code, "flushing");
  return kOk;
}

// Lists the direct children only. After a failure partway, names holds the rows read so far.
Result EnumKeys(HKEY key, std::vector<std::string>* names) {
  if (!names) return kInvalidParameter;
  names->clear();
  std::lock_guard lock(store::Lock());
  sqlite3* db = nullptr;
  if (Result check = store::CheckKey(key, &db); check != kOk) return check;
  Statement list(db, "SELECT name FROM keys WHERE parent = ? ORDER BY name");
  list.bind(1, key->id);
  int code;
  while ((code = list.step()) == SQLITE_ROW) names->push_back(list.columnText(0));
  if (code != SQLITE_DONE) return store::Fail(db, code, "listing keys");
  return kOk;
}

std::string_view RootName(HKEY key) {
  if (!key) return {};
  for (const RootEntry& root : kRoots) {
    // Compares root ids rather than pointers, so that a handle to any key below a root finds that
    // root's entry.
    if (root.key->rootId == key->rootId) return root.name;
  }
  return {};
}

// The path is relative to the root and does not name it; it is empty for a root and for a null key
// alike.
std::string KeyPath(HKEY key) {
  return key ? key->path : std::string();
}

// Returns the static root handle, or null for an unknown name. Case is ignored, so "hkcu" matches;
// the size check keeps a mere prefix such as "HKC" from matching.
HKEY RootByName(std::string_view name) {
  for (const RootEntry& root : kRoots) {
    for (std::string_view known : {root.name, root.shortName}) {
      if (name.size() == known.size() && strncasecmp(name.data(), known.data(), name.size()) == 0) {
        return root.key;
      }
    }
  }
  return nullptr;
}

}  // namespace registry
