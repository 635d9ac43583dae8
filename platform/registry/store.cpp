// The database connection: where the file lives, opening it, mending a damaged one, transactions.
#include "registry/store.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace registry {
namespace {

constexpr int kBusyTimeoutMs = 10000;  // how long a write waits for another process's transaction

// Both tables live in one file; the roots are three fixed rows of the key tree.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  UNIQUE(parent, name));"
    "CREATE TABLE IF NOT EXISTS key_values("
    "  key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  PRIMARY KEY(key, name)) WITHOUT ROWID;"
    "INSERT OR IGNORE INTO keys(id, parent, name) VALUES"
    "  (1, NULL, 'HKEY_CLASSES_ROOT'), (2, NULL, 'HKEY_CURRENT_USER'),"
    "  (3, NULL, 'HKEY_LOCAL_MACHINE');";

struct State {
  std::recursive_mutex mutex;
  sqlite3* db = nullptr;
  uint64_t generation = 1;
  std::string lastError;
  int transactionDepth = 0;
};

State& TheState() {
  static State state;
  return state;
}

std::string ConfigFolder() {
  if (const char* dir = std::getenv("ZELKO_CONFIG_DIR"); dir && *dir) return dir;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    return std::string(xdg) + "/zelko";
  }
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const passwd* user = getpwuid(getuid());
    home = user ? user->pw_dir : "/tmp";
  }
  return std::string(home) + "/.config/zelko";
}

// mkdir -p, private to the user.
void MakeFolders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    std::string part = folder.substr(0, slash);
    if (!part.empty()) mkdir(part.c_str(), 0700);
    if (slash == std::string::npos) break;
  }
}

bool IsDamage(int code) {
  code &= 0xFF;
  return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

Result MapCode(int code) {
  switch (code & 0xFF) {
    case SQLITE_OK:
      return kOk;
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return kAccessDenied;
    default:
      return kStoreFailed;
  }
}

// Runs a step of opening. Switching a new file to WAL and the first reads while another process
// does so can report "locked" without waiting, so those are tried again up to the busy time.
int ExecRetrying(sqlite3* db, const char* sql, int (*row)(void*, int, char**, char**) = nullptr,
                 void* context = nullptr) {
  constexpr int kPauseMs = 5;
  for (int waited = 0;; waited += kPauseMs) {
    int code = sqlite3_exec(db, sql, row, context, nullptr);
    if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) || waited >= kBusyTimeoutMs) return code;
    usleep(kPauseMs * 1000);
  }
}

// Opens and prepares the database; on damage sets *damaged and leaves nothing open.
int OpenDatabase(const std::string& path, sqlite3** out, bool* damaged, std::string* message) {
  *damaged = false;
  sqlite3* db = nullptr;
  int code =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto failed = [&](int rc) {
    *message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    *damaged = IsDamage(rc);
    sqlite3_close(db);
    return rc;
  };
  if (code != SQLITE_OK) return failed(code);
  sqlite3_extended_result_codes(db, 0);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // WAL lets readers and one writer of several processes work at once; FULL makes each commit
  // durable; the foreign keys cascade deleting a key to its subkeys and values.
  for (const char* pragma :
       {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON"}) {
    code = ExecRetrying(db, pragma);
    if (code != SQLITE_OK) return failed(code);
  }
  std::string check;
  code = ExecRetrying(
      db, "PRAGMA quick_check",
      [](void* text, int, char** columns, char**) {
        if (columns[0]) *static_cast<std::string*>(text) += columns[0];
        return 0;
      },
      &check);
  if (code != SQLITE_OK) return failed(code);
  if (check != "ok") {
    *message = check;
    *damaged = true;
    sqlite3_close(db);
    return SQLITE_CORRUPT;
  }
  code = ExecRetrying(db, kSchema);
  if (code != SQLITE_OK) return failed(code);
  *out = db;
  return SQLITE_OK;
}

// The file's identity, to tell whether the file at a path is still the one that was opened.
ino_t FileId(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Moves a damaged database (and its log) aside so that a fresh one can take its place, unless
// another process has done so already (the file at the path is no longer the damaged one).
void MoveAside(const std::string& path, ino_t damagedFile, const std::string& why) {
  if (FileId(path) != damagedFile) return;
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string aside = path + ".damaged-" + stamp;
  for (int n = 2; access(aside.c_str(), F_OK) == 0; ++n) {
    aside = path + ".damaged-" + stamp + "-" + std::to_string(n);
  }
  if (std::rename(path.c_str(), aside.c_str()) != 0) return;
  std::rename((path + "-wal").c_str(), (aside + "-wal").c_str());
  std::remove((path + "-shm").c_str());
  std::fprintf(stderr,
               "zelko: the settings store %s is damaged (%s); it was moved to %s and a fresh "
               "store was created: the settings start from their defaults.\n",
               path.c_str(), why.c_str(), aside.c_str());
}

}  // namespace

namespace store {

std::recursive_mutex& Lock() {
  return TheState().mutex;
}

uint64_t Generation() {
  return TheState().generation;
}

sqlite3* Db(Result* result) {
  State& state = TheState();
  *result = kOk;
  if (state.db) return state.db;
  std::string folder = ConfigFolder();
  MakeFolders(folder);
  std::string path = folder + "/registry.db";
  bool damaged = false;
  std::string message;
  ino_t file = FileId(path);
  int code = OpenDatabase(path, &state.db, &damaged, &message);
  if (code != SQLITE_OK && damaged) {
    MoveAside(path, file, message);
    code = OpenDatabase(path, &state.db, &damaged, &message);
  }
  if (code != SQLITE_OK) {
    state.db = nullptr;
    state.lastError = path + ": " + message;
    *result = MapCode(code);
    return nullptr;
  }
  state.transactionDepth = 0;
  return state.db;
}

Result Fail(sqlite3* db, int code, std::string_view step) {
  TheState().lastError =
      std::string(step) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
  return MapCode(code);
}

Result CheckKey(HKEY key, sqlite3** db) {
  if (!key) return kInvalidHandle;
  if (key->generation != 0 && key->generation != TheState().generation) return kInvalidHandle;
  Result result;
  *db = Db(&result);
  if (!*db) return result;
  if (key->generation == 0) return kOk;
  Statement exists(*db, "SELECT 1 FROM keys WHERE id = ?");
  int code = exists.bind(1, key->id).step();
  if (code == SQLITE_ROW) return kOk;
  if (code == SQLITE_DONE) return kKeyDeleted;
  return Fail(*db, code, "checking a key");
}

}  // namespace store

std::string StorePath() {
  return ConfigFolder() + "/registry.db";
}

std::string LastStoreError() {
  std::lock_guard lock(store::Lock());
  return TheState().lastError;
}

void CloseStore() {
  std::lock_guard lock(store::Lock());
  State& state = TheState();
  if (state.db) sqlite3_close_v2(state.db);
  state.db = nullptr;
  state.transactionDepth = 0;
  ++state.generation;
}

Transaction::Transaction() {
  std::lock_guard lock(store::Lock());
  sqlite3* db = store::Db(&status_);
  if (!db) return;
  State& state = TheState();
  depth_ = state.transactionDepth + 1;
  // The outer transaction takes the write lock at once: a transaction that read first and wrote
  // later could find another process's commit in between and have to fail.
  std::string sql = depth_ == 1 ? "BEGIN IMMEDIATE" : "SAVEPOINT nested" + std::to_string(depth_);
  int code = Exec(db, sql.c_str());
  if (code != SQLITE_OK) {
    status_ = store::Fail(db, code, "starting a transaction");
    return;
  }
  state.transactionDepth = depth_;
  open_ = true;
}

Transaction::~Transaction() {
  if (!open_) return;
  std::lock_guard lock(store::Lock());
  State& state = TheState();
  if (state.db && state.transactionDepth == depth_) {
    if (depth_ == 1) {
      Exec(state.db, "ROLLBACK");
    } else {
      std::string name = "nested" + std::to_string(depth_);
      Exec(state.db, ("ROLLBACK TO " + name + "; RELEASE " + name).c_str());
    }
    state.transactionDepth = depth_ - 1;
  }
}

Result Transaction::Commit() {
  if (!open_) return status_ == kOk ? kInvalidHandle : status_;
  std::lock_guard lock(store::Lock());
  State& state = TheState();
  if (!state.db || state.transactionDepth != depth_) return kInvalidHandle;
  std::string sql = depth_ == 1 ? "COMMIT" : "RELEASE nested" + std::to_string(depth_);
  int code = Exec(state.db, sql.c_str());
  if (code != SQLITE_OK) return store::Fail(state.db, code, "committing");
  state.transactionDepth = depth_ - 1;
  open_ = false;
  return kOk;
}

Statement::Statement(sqlite3* db, const char* sql) {
  prepareCode_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
}

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, int64_t value) {
  if (stmt_) sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  if (stmt_)
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::bindBlob(int index, const void* data, uint32_t size) {
  // A zero-length blob, not NULL, for an empty value.
  if (stmt_)
    sqlite3_bind_blob(stmt_, index, size ? data : "", static_cast<int>(size), SQLITE_TRANSIENT);
  return *this;
}

int Statement::step() {
  return stmt_ ? sqlite3_step(stmt_) : prepareCode_;
}

int64_t Statement::columnInt(int column) {
  return sqlite3_column_int64(stmt_, column);
}

std::string Statement::columnText(int column) {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  int bytes = sqlite3_column_bytes(stmt_, column);
  return text ? std::string(reinterpret_cast<const char*>(text), bytes) : std::string();
}

const uint8_t* Statement::columnBlob(int column, uint32_t* size) {
  const void* data = sqlite3_column_blob(stmt_, column);
  *size = static_cast<uint32_t>(sqlite3_column_bytes(stmt_, column));
  return static_cast<const uint8_t*>(data);
}

int Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

}  // namespace registry
