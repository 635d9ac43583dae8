// Inside the registry: the process's one database connection and small helpers around SQLite
// statements. Every registry operation holds the store's lock while it runs.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "registry/registry.h"

namespace registry {

struct KeyHandle {
  int64_t rootId;       // row of the root the key lies under
  int64_t id;           // row of the key itself
  uint64_t generation;  // the store's generation when opened; 0 for the roots (always valid)
  std::string path;     // below the root, as it was asked for
};

// Fixed rows of the three roots.
enum RootId : int64_t { kClassesRootId = 1, kCurrentUserId = 2, kLocalMachineId = 3 };

namespace store {

std::recursive_mutex& Lock();
// The open database, opening (and if need be mending) it first; null with *result set on failure.
sqlite3* Db(Result* result);
uint64_t Generation();
// Records the database's message for the failed step and maps the SQLite code to a Result.
Result Fail(sqlite3* db, int code, std::string_view step);

// Checks a handle: kOk, kInvalidHandle (null, or opened before the store was closed), or
// kKeyDeleted (its row is gone). On kOk *db is the open database.
Result CheckKey(HKEY key, sqlite3** db);

}  // namespace store

// One prepared statement, finalised at scope's end. Binding indexes count from 1.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  int prepareCode() const { return prepareCode_; }
  Statement& bind(int index, int64_t value);
  Statement& bind(int index, std::string_view text);
  Statement& bindBlob(int index, const void* data, uint32_t size);
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  int64_t columnInt(int column);
  std::string columnText(int column);
  const uint8_t* columnBlob(int column, uint32_t* size);

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int prepareCode_;
};

// Names hold no control bytes (0x00..0x1F), so that every name fits on a line of the text format.
inline bool HasControlByte(std::string_view name) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) return true;
  }
  return false;
}

// Runs SQL without results; the SQLite code.
int Exec(sqlite3* db, const char* sql);

}  // namespace registry
