// Values: reading, writing, deleting and listing them. Names and data always travel as bound
// parameters.
#include <cstring>
#include <string>
#include <vector>

#include "registry/store.h"

namespace registry {
namespace {

// The limit counts bytes, so 16383 pass and 16384 do not. An empty name passes, as it names the
// default value.
bool ValidValueName(std::string_view name) {
  return name.size() <= kMaxValueNameLength && !HasControlByte(name);
}

}  // namespace

// A null size asks for the type alone. The type is stored before the buffer is measured, so a
// caller that gets kMoreData still learns both the type and the size it needs.
Result QueryValue(HKEY key, std::string_view name, uint32_t* type, void* data, uint32_t* size) {
  if (!ValidValueName(name) || (data && !size)) return kInvalidParameter;
  // Held from the key check to the last use of the row, so that CloseStore on another thread
  // cannot close the database in between.
  std::lock_guard lock(store::Lock());
  sqlite3* db = nullptr;
  if (Result check = store::CheckKey(key, &db); check != kOk) return check;
  Statement query(db, "SELECT type, data FROM key_values WHERE key = ? AND name = ?");
  int code = query.bind(1, key->id).bind(2, name).step();
  if (code == SQLITE_DONE) return kNotFound;
  if (code != SQLITE_ROW) return store::Fail(db, code, "reading a value");
  uint32_t stored = 0;
  // These bytes belong to the statement and last only while it stands on this row, so they are
  // copied out before query goes out of scope.
  const uint8_t* bytes = query.columnBlob(1, &stored);
  if (type) *type = static_cast<uint32_t>(query.columnInt(0));
  if (!size) return kOk;
  // The buffer's size is kept before *size is overwritten: with room for 4 and 10 bytes stored,
  // the caller gets kMoreData and *size 10.
  uint32_t room = *size;
  *size = stored;
  if (!data) return kOk;
  if (stored > room) return kMoreData;
  // SQLite gives a null pointer for an empty blob, which memcpy must not be handed even for zero
  // bytes.
  if (stored) std::memcpy(data, bytes, stored);
  return kOk;
}

// Null data is accepted only with size 0, which stores an empty value.
Result SetValue(HKEY key, std::string_view name, uint32_t type, const void* data, uint32_t size) {
  if (!ValidValueName(name) || size > kMaxValueSize || (size && !data)) return kInvalidParameter;
  std::lock_guard lock(store::Lock());
  sqlite3* db = nullptr;
  if (Result check = store::CheckKey(key, &db); check != kOk) return check;
  // An existing value keeps the case of its name.
  Statement write(
      db,
      "INSERT INTO key_values(key, name, type, data) VALUES(?, ?, ?, ?) "
      "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
  int code =
      write.bind(1, key->id).bind(2, name).bind(3, int64_t{type}).bindBlob(4, data, size).step();
  if (code != SQLITE_DONE) return store::Fail(db, code, "writing a value");
  return kOk;
}

// A string_view need not end in a zero, so the copy supplies one: "abc" is stored as 4 bytes,
// empty text as 1.
Result SetString(HKEY key, std::string_view name, std::string_view text) {
  std::string bytes(text);
  return SetValue(key, name, REG_SZ, bytes.c_str(), static_cast<uint32_t>(bytes.size() + 1));
}

Result SetDword(HKEY key, std::string_view name, uint32_t value) {
  // Shifting fixes the stored order whatever the host's: 0x01020304 becomes 04 03 02 01.
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return SetValue(key, name, REG_DWORD, bytes, sizeof bytes);
}

Result DeleteValue(HKEY key, std::string_view name) {
  if (!ValidValueName(name)) return kInvalidParameter;
  std::lock_guard lock(store::Lock());
  sqlite3* db = nullptr;
  if (Result check = store::CheckKey(key, &db); check != kOk) return check;
  Statement erase(db, "DELETE FROM key_values WHERE key = ? AND name = ?");
  int code = erase.bind(1, key->id).bind(2, name).step();
  if (code != SQLITE_DONE) return store::Fail(db, code, "deleting a value");
  // The delete succeeds even when no row matched, so the change count tells the cases apart. It
  // belongs to the connection's latest write and must be read before another one runs.
  return sqlite3_changes(db) ? kOk : kNotFound;
}

// The list is emptied before the key is checked, so a bad key leaves it empty; a failure midway
// leaves the values read so far.
Result EnumValues(HKEY key, std::vector<Value>* values) {
  if (!values) return kInvalidParameter;
  values->clear();
  std::lock_guard lock(store::Lock());
  sqlite3* db = nullptr;
  if (Result check = store::CheckKey(key, &db); check != kOk) return check;
  Statement list(db, "SELECT name, type, data FROM key_values WHERE key = ? ORDER BY name");
  list.bind(1, key->id);
  int code;
  while ((code = list.step()) == SQLITE_ROW) {
    uint32_t size = 0;
    const uint8_t* bytes = list.columnBlob(2, &size);
    Value value{list.columnText(0), static_cast<uint32_t>(list.columnInt(1)), {}};
    if (size) value.data.assign(bytes, bytes + size);
    values->push_back(std::move(value));
  }
  if (code != SQLITE_DONE) return store::Fail(db, code, "listing values");
  return kOk;
}

}  // namespace registry
