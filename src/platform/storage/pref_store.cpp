#include "platform/storage/pref_store.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "platform/log/log.h"
#include "platform/storage/sqlite_util.h"

namespace engine {
namespace {

// With CUPFUL_STORE_KILL set to "during N" or "after N", the process kills itself with SIGKILL
// inside the Nth commit of the file (before SQLite completes it) or right after the Nth commit
// has been traced: a development aid by which the kill harness stops a run at every commit in
// turn. Nothing else reads it.
enum class KillPoint { During, After };
void killIfAsked(KillPoint point) {
  static const auto asked = [] {
    std::pair<KillPoint, long> a{KillPoint::During, 0};
    const char* v = std::getenv("CUPFUL_STORE_KILL");
    if (!v) return a;
    const std::string text(v);
    const bool after = text.rfind("after ", 0) == 0;
    if (!after && text.rfind("during ", 0) != 0) return a;
    a = {after ? KillPoint::After : KillPoint::During, std::strtol(text.c_str() + (after ? 6 : 7), nullptr, 10)};
    return a;
  }();
  static long seen[2] = {0, 0};
  if (asked.second > 0 && asked.first == point && ++seen[static_cast<int>(point)] == asked.second) ::raise(SIGKILL);
}

#ifdef __EMSCRIPTEN__
// In a browser the file lives in memory and the page copies the data folder to IndexedDB on
// request: every commit asks for that copy (it starts once the game's code has returned, in the
// same browser task as the commit). A rollback journal keeps the database in one file between
// copies.
constexpr const char* kJournalMode = "PRAGMA journal_mode=DELETE";
constexpr const char* kExpectedJournal = "delete";
int committed(void*) {
  EM_ASM(if (Module["cupfulPersist"]) Module["cupfulPersist"]());
  return 0;  // let the commit go on
}
#else
constexpr const char* kJournalMode = "PRAGMA journal_mode=WAL";
constexpr const char* kExpectedJournal = "wal";
int committed(void*) {
  killIfAsked(KillPoint::During);
  return 0;  // let the commit go on
}
#endif


namespace fs = std::filesystem;
using storage_detail::bindText;
using storage_detail::columnText;
using storage_detail::stepOnce;

// Written into the file header so a foreign or future file is recognised as such.
constexpr int kSchemaVersion = 1;
constexpr int kApplicationId = 0x43555046;  // "CUPF"
// How long a write during play waits for a lock held by another copy of the game.
constexpr int kWriteWaitMs = 20;

// The value column has no declared type on purpose: SQLite then keeps each value in the
// storage class it was bound with, so a text "12" stays text and a real 2.0 stays real.
constexpr const char* kPrefsTable =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
constexpr const char* kSavesTable =
    "CREATE TABLE saves (key TEXT PRIMARY KEY NOT NULL, record TEXT NOT NULL) WITHOUT ROWID";

// What went wrong when opening: a bad file is moved aside; an unavailable one is left alone
// (it may be fine and merely locked, or the disk may be full) and the run goes on in memory.
enum class Failure { None, BadFile, Unavailable };

struct Attempt {
  sqlite3* db = nullptr;
  Failure failure = Failure::None;
  std::string reason;
  int rc = SQLITE_OK;
};

// Only SQLite's own verdict on the bytes makes a file bad. Anything else (a full disk, an I/O
// error, a lock, no permission) may happen to a healthy file, which must then stay where it is.
Failure classify(int rc) {
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return Failure::BadFile;
    default:
      return Failure::Unavailable;
  }
}

Attempt fail(sqlite3* db, int rc, Failure failure, std::string reason) {
  if (reason.empty()) reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  sqlite3_close(db);
  return Attempt{nullptr, failure, std::move(reason), rc};
}

Attempt fail(sqlite3* db, int rc) { return fail(db, rc, classify(rc), {}); }

// Runs a statement that yields at most one row and returns its first column as text.
// On error returns nullopt with the SQLite code in `rc`.
std::optional<std::string> queryText(sqlite3* db, const char* sql, int& rc) {
  sqlite3_stmt* stmt = nullptr;
  rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return std::nullopt;
  std::string out;
  rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    out = columnText(stmt, 0);
    rc = SQLITE_OK;
  } else if (rc == SQLITE_DONE) {
    rc = SQLITE_OK;
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_OK) return std::nullopt;
  return out;
}

// What the tables and header marks of an opened file say about it.
enum class Schema { Empty, Ours, Foreign, Error };

// Reads the file's schema without writing anything; `reason` tells why it is not ours.
Schema inspectSchema(sqlite3* db, int& rc, std::string& reason) {
  auto version = queryText(db, "PRAGMA user_version", rc);
  auto appId = version ? queryText(db, "PRAGMA application_id", rc) : std::nullopt;
  auto objects = appId ? queryText(db,
                                   "SELECT count(*) FROM sqlite_schema "
                                   "WHERE name NOT LIKE 'sqlite_autoindex_%'",
                                   rc)
                       : std::nullopt;
  auto prefs = objects ? queryText(db, "SELECT sql FROM sqlite_schema WHERE type='table' AND name='prefs'", rc)
                       : std::nullopt;
  auto saves = prefs ? queryText(db, "SELECT sql FROM sqlite_schema WHERE type='table' AND name='saves'", rc)
                     : std::nullopt;
  if (!saves) {
    reason = sqlite3_errmsg(db);
    return Schema::Error;
  }
  const std::string ourId = std::to_string(kApplicationId);
  if (*objects == "0" && *version == "0" && (*appId == "0" || *appId == ourId)) return Schema::Empty;
  if (*appId != ourId) {
    reason = "not a cupful preference file (application id " + *appId + ")";
  } else if (*version != std::to_string(kSchemaVersion)) {
    reason = "unknown schema version " + *version;
  } else if (*objects != "2" || *prefs != kPrefsTable || *saves != kSavesTable) {
    reason = "unexpected tables";
  } else {
    return Schema::Ours;
  }
  return Schema::Foreign;
}

// Creates the tables and header marks in an empty file, in one transaction, so a kill
// half-way leaves a file that is still recognised as empty next time. The schema is looked at
// again under the write lock: another copy of the game started at the same moment may have
// created it since the first look, and then there is nothing left to do.
int createSchema(sqlite3* db, std::string& reason, Failure& failure) {
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    reason = sqlite3_errmsg(db);
    failure = classify(rc);
    return rc;
  }
  const Schema schema = inspectSchema(db, rc, reason);
  if (schema == Schema::Empty) {
    const std::string create = std::string(kPrefsTable) + ";" + kSavesTable +
                               ";PRAGMA user_version=" + std::to_string(kSchemaVersion) +
                               ";PRAGMA application_id=" + std::to_string(kApplicationId) + ";";
    rc = sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) reason = sqlite3_errmsg(db);
    failure = classify(rc);
  } else if (schema == Schema::Foreign) {
    rc = SQLITE_CORRUPT;
    failure = Failure::BadFile;
  } else if (schema == Schema::Error) {
    failure = classify(rc);
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    if (reason.empty()) reason = sqlite3_errmsg(db);
    if (failure == Failure::None) failure = classify(rc);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  return rc;
}

// Opens `name` (a path or ":memory:") and makes sure it is a healthy store of ours. Nothing
// is written to a file until it has passed every check, so a file moved aside keeps its bytes.
Attempt openDatabase(const std::string& name) {
  // A preference file is a few pages: SQLite's page cache then grows page by page instead of
  // setting aside (and touching) room for 20 pages on the first read. Only possible before
  // SQLite's first use in the process; later calls change nothing.
  static const bool smallCache = sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0) == SQLITE_OK;
  (void)smallCache;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return fail(db, rc);
  // Another copy of the game may hold a write lock for a moment; wait rather than fail.
  sqlite3_busy_timeout(db, 2000);
  // Until the file has passed its checks, closing must not checkpoint: that would fold the
  // -wal into a file about to be moved aside, or delete the -wal of a file SQLite rejected.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  // The first read of the header: fails here for a file that is not a database.
  if (!queryText(db, "SELECT count(*) FROM sqlite_schema", rc)) return fail(db, rc);
  if (sqlite3_db_readonly(db, "main") == 1) return fail(db, SQLITE_READONLY, Failure::Unavailable, "the file is read-only");

  // The file is tiny, so the full check costs little and catches damaged pages at start-up
  // instead of in the middle of a game.
  auto check = queryText(db, "PRAGMA integrity_check(5)", rc);
  if (!check) return fail(db, rc);
  if (*check != "ok") return fail(db, SQLITE_CORRUPT, Failure::BadFile, "integrity check failed: " + *check);

  // One read transaction, so every mark is read from the same state of the file even while
  // another copy of the game creates the schema.
  std::string reason;
  rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(db, rc);
  const Schema schema = inspectSchema(db, rc, reason);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (schema == Schema::Error) return fail(db, rc, classify(rc), reason);
  if (schema == Schema::Foreign) return fail(db, SQLITE_CORRUPT, Failure::BadFile, reason);

  // WAL with synchronous=NORMAL: each commit is appended to the -wal file without a sync, so
  // a set costs microseconds and a committed set survives a killed process; only a power loss
  // can drop the most recent commits, and it cannot tear the file.
  auto mode = queryText(db, kJournalMode, rc);
  if (!mode) return fail(db, rc);
  if (*mode != kExpectedJournal && *mode != "memory") {
    Log::warning("PrefStore: WAL is not available for " + name + " (journal mode " + *mode +
                 "); using a rollback journal");
  }
  rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(db, rc);

  if (schema == Schema::Empty) {
    Failure failure = Failure::None;
    rc = createSchema(db, reason, failure);
    if (rc != SQLITE_OK) return fail(db, rc, failure, reason);
  }
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  sqlite3_commit_hook(db, committed, nullptr);
  return Attempt{db, Failure::None, {}};
}

// A file name as a URI path: everything but unreserved characters and '/' percent-encoded.
std::string uriPath(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Copies a store that cannot be opened for writing into a new memory database, after the
// same checks a writable file gets. Tried read-only first; then as immutable, which needs
// neither a lock nor the -shm file a read-only or full folder cannot create (and reads the
// main file without its -wal). Returns nullptr with `reason` when neither works.
sqlite3* copyIntoMemory(const fs::path& file, std::string& reason) {
  sqlite3* disk = nullptr;
  const std::string names[] = {file.string(), "file:" + uriPath(fs::absolute(file).string()) + "?immutable=1"};
  for (const std::string& name : names) {
    int rc = sqlite3_open_v2(name.c_str(), &disk, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc == SQLITE_OK && queryText(disk, "SELECT count(*) FROM sqlite_schema", rc)) break;
    reason = disk ? sqlite3_errmsg(disk) : sqlite3_errstr(rc);
    sqlite3_close(disk);
    disk = nullptr;
  }
  if (!disk) return nullptr;
  sqlite3* memory = nullptr;
  int rc = sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_backup* backup = rc == SQLITE_OK ? sqlite3_backup_init(memory, "main", disk, "main") : nullptr;
  if (backup) {
    sqlite3_backup_step(backup, -1);
    rc = sqlite3_backup_finish(backup);
  } else if (rc == SQLITE_OK) {
    rc = sqlite3_errcode(memory);
  }
  sqlite3_close(disk);
  std::string why;
  const auto check = rc == SQLITE_OK ? queryText(memory, "PRAGMA integrity_check(5)", rc) : std::nullopt;
  const Schema schema = check && *check == "ok" ? inspectSchema(memory, rc, why) : Schema::Error;
  Failure failure = Failure::None;
  if (schema == Schema::Ours || (schema == Schema::Empty && createSchema(memory, why, failure) == SQLITE_OK))
    return memory;
  reason = "its copy in memory failed: " + (why.empty() ? std::string(sqlite3_errmsg(memory)) : why);
  sqlite3_close(memory);
  return nullptr;
}

// The path with `suffix` appended to its file name.
fs::path withSuffix(const fs::path& file, std::string_view suffix) {
  fs::path out = file;
  out += std::string(suffix);
  return out;
}

bool existsNoFollow(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// Renames a bad file (with its journal files) to the first free `<file>.corrupt-<N>` and
// logs both paths. Returns the new path, or empty with the reason in `error`.
fs::path moveAside(const fs::path& file, const std::string& reason, std::string& error) {
  fs::path aside;
  for (int n = 1; n <= 100000 && aside.empty(); ++n) {
    fs::path candidate = withSuffix(file, ".corrupt-" + std::to_string(n));
    if (!existsNoFollow(candidate) && !existsNoFollow(withSuffix(candidate, "-wal")) &&
        !existsNoFollow(withSuffix(candidate, "-journal"))) {
      aside = candidate;
    }
  }
  if (aside.empty()) {
    error = "no free name to move it aside";
    return {};
  }
  std::error_code ec;
  fs::rename(file, aside, ec);
  if (ec) {
    error = "could not move it aside to " + aside.string() + ": " + ec.message();
    return {};
  }
  // A journal of the old file holds part of its data: it goes along with the file (and must
  // not meet the new one). An empty journal holds nothing. The shared-memory index is
  // rebuilt by SQLite, so it can go.
  for (const char* journal : {"-wal", "-journal"}) {
    fs::path from = withSuffix(file, journal);
    if (!existsNoFollow(from)) continue;
    if (fs::is_regular_file(from, ec) && fs::file_size(from, ec) == 0 && !ec) {
      fs::remove(from, ec);
      if (!ec) continue;
    }
    fs::rename(from, withSuffix(aside, journal), ec);
    if (ec) {
      error = "moved it aside to " + aside.string() + " but not its " + journal + " file: " + ec.message();
      return {};
    }
  }
  fs::remove(withSuffix(file, "-shm"), ec);
  Log::error("PrefStore: " + file.string() + " is not a usable preference file (" + reason +
             "); moved it aside to " + aside.string() + " and started from defaults");
  return aside;
}

// Reads every row of the prefs table in key order. A value of a type the store never writes
// (NULL or BLOB, from an edit by hand) is skipped with a warning.
bool readAll(sqlite3* db, sqlite3_stmt* stmt, std::vector<PrefStore::Entry>& out) {
  sqlite3_reset(stmt);
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    PrefStore::Entry entry{columnText(stmt, 0), std::int64_t{0}};
    switch (sqlite3_column_type(stmt, 1)) {
      case SQLITE_INTEGER: entry.value = static_cast<std::int64_t>(sqlite3_column_int64(stmt, 1)); break;
      case SQLITE_FLOAT: entry.value = sqlite3_column_double(stmt, 1); break;
      case SQLITE_TEXT: entry.value = columnText(stmt, 1); break;
      default:
        Log::warning("PrefStore: ignoring key '" + entry.key + "' with a value that is not a number or text");
        continue;
    }
    out.push_back(std::move(entry));
  }
  sqlite3_reset(stmt);
  if (rc != SQLITE_DONE) {
    Log::error(std::string("PrefStore: could not read the preferences: ") + sqlite3_errmsg(db));
    return false;
  }
  return true;
}

}  // namespace

fs::path defaultDataDirectory() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Relative values are invalid for XDG variables and are ignored.
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "cupful";
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const passwd* pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  // With no home folder at all, keep the files beside the working directory.
  if (!home || !*home) return fs::path("cupful-data");
  return fs::path(home) / ".local" / "share" / "cupful";
}

std::unique_ptr<PrefStore> PrefStore::openInMemory() {
  auto store = std::unique_ptr<PrefStore>(new PrefStore);
  Attempt attempt = openDatabase(":memory:");
  if (attempt.failure != Failure::None) {
    Log::error("PrefStore: could not create a memory store (" + attempt.reason + "); nothing will be kept");
    return store;  // every set fails and every get returns its default
  }
  store->db_ = attempt.db;
  if (!store->loadCache()) Log::error("PrefStore: could not prepare the memory store; nothing will be kept");
  return store;
}

std::unique_ptr<PrefStore> PrefStore::open(const fs::path& file) {
  fs::path aside;  // where a bad file went, once it has been moved
  auto fallback = [&](const std::string& why) {
    Log::error("PrefStore: cannot use " + file.string() + " (" + why +
               "); preferences live in memory for this run and will not be kept");
    auto memory = openInMemory();
    memory->setAside_ = aside;
    return memory;
  };

  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  if (ec) return fallback("cannot create its folder: " + ec.message());

  const bool existed = existsNoFollow(file);
  Attempt attempt = fs::is_directory(fs::symlink_status(file, ec))
                        ? Attempt{nullptr, Failure::BadFile, "a folder is in its place"}
                        : openDatabase(file.string());
  // Another copy of the game opening the same file at this moment holds locks for which
  // SQLite does not always wait (switching a new file to WAL, for one): try again shortly.
  for (int retry = 0; retry < 100 && (attempt.rc & 0xff) == SQLITE_BUSY; ++retry) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    attempt = openDatabase(file.string());
  }
  if (attempt.failure == Failure::BadFile && existed) {
    std::string error;
    aside = moveAside(file, attempt.reason, error);
    if (aside.empty()) return fallback("not a usable preference file: " + attempt.reason + "; " + error);
    attempt = openDatabase(file.string());
  }
  if (attempt.failure == Failure::Unavailable && existed && aside.empty()) {
    // A healthy file that cannot be written now (full disk, read-only, locked): it stays as it
    // is, and the run plays on with a copy of its values in memory.
    std::string why;
    if (sqlite3* copy = copyIntoMemory(file, why)) {
      Log::error("PrefStore: cannot write to " + file.string() + " (" + attempt.reason +
                 "); it is left as it is, and this run plays on with its values in memory (nothing will be kept)");
      auto store = std::unique_ptr<PrefStore>(new PrefStore);
      store->db_ = copy;
      if (store->loadCache()) return store;
    }
    return fallback(attempt.reason + "; it is left as it is");
  }
  if (attempt.failure != Failure::None) return fallback(attempt.reason);

  auto store = std::unique_ptr<PrefStore>(new PrefStore);
  store->db_ = attempt.db;
  store->file_ = file;
  store->setAside_ = aside;
  store->persistent_ = true;
  if (!store->loadCache()) return fallback("cannot read its preferences");
  store->traceCommitted();
  // Opening may wait for another copy of the game; a write during play may not stall the
  // frame, so it waits briefly and is kept for later if the lock is still held.
  sqlite3_busy_timeout(store->db_, kWriteWaitMs);
  return store;
}

PrefStore::~PrefStore() {
  if (!pending_.empty()) {
    // The last chance for changes kept while the file could not be written: wait longer.
    sqlite3_busy_timeout(db_, 2000);
    if (!flushPending())
      Log::error("PrefStore: " + std::to_string(pending_.size()) + " change(s) could not be written to " +
                 file_.string() + " and are lost: " + sqlite3_errmsg(db_));
  }
  sqlite3_finalize(upsert_);
  sqlite3_finalize(selectOne_);
  sqlite3_finalize(delete_);
  sqlite3_finalize(deleteAll_);
  sqlite3_finalize(selectAll_);
  // close_v2 defers the close until any statement still open (a SaveStore's) is finalized.
  sqlite3_close_v2(db_);
}

bool PrefStore::loadCache() {
  const auto prepare = [&](const char* sql, sqlite3_stmt** stmt) {
    return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) == SQLITE_OK;
  };
  if (!prepare("INSERT INTO prefs (key, value) VALUES (?1, ?2) "
               "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
               &upsert_) ||
      !prepare("DELETE FROM prefs WHERE key = ?1", &delete_) || !prepare("DELETE FROM prefs", &deleteAll_) ||
      !prepare("SELECT value FROM prefs WHERE key = ?1", &selectOne_) ||
      !prepare("SELECT key, value FROM prefs ORDER BY key", &selectAll_)) {
    return false;
  }
  std::vector<Entry> all;
  if (!readAll(db_, selectAll_, all)) return false;
  cache_.clear();
  for (auto& entry : all) cache_.emplace(std::move(entry.key), std::move(entry.value));
  return true;
}

template <class T>
const T* PrefStore::stored(std::string_view key) const {
  auto it = cache_.find(key);
  return it == cache_.end() ? nullptr : std::get_if<T>(&it->second);
}

std::int64_t PrefStore::getInt(std::string_view key, std::int64_t def) const {
  const auto* v = stored<std::int64_t>(key);
  return v ? *v : def;
}

double PrefStore::getReal(std::string_view key, double def) const {
  const auto* v = stored<double>(key);
  return v ? *v : def;
}

std::string PrefStore::getText(std::string_view key, std::string_view def) const {
  const auto* v = stored<std::string>(key);
  return v ? *v : std::string(def);
}

bool PrefStore::hasKey(std::string_view key) const { return cache_.find(key) != cache_.end(); }

bool PrefStore::setInt(std::string_view key, std::int64_t value) { return write(key, value); }

bool PrefStore::setReal(std::string_view key, double value) {
  if (std::isnan(value)) {
    Log::error("PrefStore: refused to store NaN under '" + std::string(key) + "'");
    return false;
  }
  return write(key, value);
}

bool PrefStore::setText(std::string_view key, std::string_view value) { return write(key, std::string(value)); }

bool PrefStore::write(std::string_view key, Value value) { return commit({Op::Kind::Set, std::string(key), std::move(value)}); }

void PrefStore::deleteKey(std::string_view key) { commit({Op::Kind::Delete, std::string(key), std::int64_t{0}}); }

void PrefStore::deleteAll() { commit({Op::Kind::DeleteAll, {}, std::int64_t{0}}); }

std::int64_t PrefStore::addInt(std::string_view key, std::int64_t delta, std::int64_t def, std::int64_t lo,
                               std::int64_t hi) {
  if (lo > hi) std::swap(lo, hi);
  def = std::clamp(def, lo, hi);
  Op op{Op::Kind::Add, std::string(key), delta, def, lo, hi};
  commit(op);
  return getInt(key, def);
}

bool PrefStore::addIntWith(std::string_view key, std::int64_t delta, const Marks& marks, std::string_view unlessKey,
                           std::int64_t def, std::int64_t lo, std::int64_t hi) {
  if (lo > hi) std::swap(lo, hi);
  def = std::clamp(def, lo, hi);
  Op op{Op::Kind::Add, std::string(key), delta, def, lo, hi, marks, std::string(unlessKey)};
  bool applied = false;
  return commit(std::move(op), &applied) && applied;
}

bool PrefStore::raiseInt(std::string_view key, std::int64_t value, std::int64_t lo, std::int64_t hi) {
  if (lo > hi) std::swap(lo, hi);
  Op op{Op::Kind::Add, std::string(key), std::clamp(value, lo, hi), lo, lo, hi};
  op.raise = true;
  bool applied = false;
  return commit(std::move(op), &applied) && applied;
}

std::optional<std::int64_t> PrefStore::spendInt(std::string_view key, std::int64_t amount, const Marks& marks,
                                                std::int64_t def) {
  if (amount < 0) return std::nullopt;
  // Changes kept from earlier go first, so the check sees the file as this copy left it.
  if (!flushPending()) return std::nullopt;
  def = std::max<std::int64_t>(def, 0);
  Op op{Op::Kind::Add, std::string(key), -amount, def, 0, INT64_MAX, marks, {}, true};
  // A purchase follows a click, not a frame: it may wait longer for another copy's lock.
  if (persistent_) sqlite3_busy_timeout(db_, 500);
  bool applied = false;
  const bool done = commit(std::move(op), &applied, false);
  if (persistent_) sqlite3_busy_timeout(db_, kWriteWaitMs);
  if (!done || !applied) return std::nullopt;
  return getInt(key, def);
}

std::int64_t PrefStore::getIntInRange(std::string_view key, std::int64_t def, std::int64_t lo, std::int64_t hi) const {
  auto it = cache_.find(key);
  if (it == cache_.end()) return def;
  const auto* v = std::get_if<std::int64_t>(&it->second);
  if (v && *v >= lo && *v <= hi) return *v;
  if (warnedKeys_.insert(std::string(key)).second) {
    Log::warning("PrefStore: '" + std::string(key) + "' holds " + describe(it->second) + ", outside " +
                 std::to_string(lo) + ".." + std::to_string(hi) + "; " + std::to_string(def) + " is used instead");
  }
  return def;
}

std::string PrefStore::describe(const Value& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&value)) return "the real " + std::to_string(*d);
  return "a text";
}

std::int64_t PrefStore::Op::added(const Value* stored, bool& outOfRange) const {
  const std::int64_t delta = std::get<std::int64_t>(value);
  const auto* v = stored ? std::get_if<std::int64_t>(stored) : nullptr;
  outOfRange = stored && (!v || *v < lo || *v > hi);
  const std::int64_t from = v && !outOfRange ? *v : def;
  if (raise) return std::max(from, delta);
  // Saturating: the sum never leaves lo..hi, nor wraps.
  if (delta > 0) return from > hi - delta ? hi : from + delta;
  if (delta < 0) return from < lo - delta ? lo : from + delta;
  return from;
}

bool PrefStore::Op::applies(const Value* stored, bool unlessStored) const {
  if (unlessStored) return false;
  const auto* v = stored ? std::get_if<std::int64_t>(stored) : nullptr;
  if (raise) return !(v && *v >= lo && *v <= hi && *v >= std::get<std::int64_t>(value));
  if (!mustCover) return true;
  const std::int64_t from = v && *v >= lo && *v <= hi ? *v : def;
  return from >= -std::get<std::int64_t>(value);
}

int PrefStore::run(const Op& op, std::int64_t* sumOut, bool* appliedOut) {
  switch (op.kind) {
    case Op::Kind::Set: {
      bindText(upsert_, 1, op.key);
      if (const auto* i = std::get_if<std::int64_t>(&op.value)) {
        sqlite3_bind_int64(upsert_, 2, *i);
      } else if (const auto* d = std::get_if<double>(&op.value)) {
        sqlite3_bind_double(upsert_, 2, *d);
      } else {
        bindText(upsert_, 2, std::get<std::string>(op.value));
      }
      return stepOnce(upsert_);
    }
    case Op::Kind::Delete:
      bindText(delete_, 1, op.key);
      return stepOnce(delete_);
    case Op::Kind::DeleteAll:
      return stepOnce(deleteAll_);
    case Op::Kind::Add: {
      // Read and write under one write lock, so a second copy of the game adding at the same
      // time is counted too.
      // Alone, it takes the write lock before reading (a read lock upgraded later could meet
      // another copy's commit in between); inside a larger transaction it nests.
      const bool alone = sqlite3_get_autocommit(db_) != 0;
      int rc = sqlite3_exec(db_, alone ? "BEGIN IMMEDIATE" : "SAVEPOINT add_int", nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) return rc;
      std::optional<Value> stored;
      bindText(selectOne_, 1, op.key);
      rc = sqlite3_step(selectOne_);
      if (rc == SQLITE_ROW) {
        switch (sqlite3_column_type(selectOne_, 0)) {
          case SQLITE_INTEGER: stored = Value(std::int64_t{sqlite3_column_int64(selectOne_, 0)}); break;
          case SQLITE_FLOAT: stored = Value(sqlite3_column_double(selectOne_, 0)); break;
          default: stored = Value(columnText(selectOne_, 0)); break;
        }
        rc = SQLITE_DONE;
      }
      sqlite3_reset(selectOne_);
      sqlite3_clear_bindings(selectOne_);
      bool unlessStored = false;
      if (rc == SQLITE_DONE && !op.unlessKey.empty()) {
        bindText(selectOne_, 1, op.unlessKey);
        rc = sqlite3_step(selectOne_);
        unlessStored = rc == SQLITE_ROW;
        if (rc == SQLITE_ROW) rc = SQLITE_DONE;
        sqlite3_reset(selectOne_);
        sqlite3_clear_bindings(selectOne_);
      }
      if (rc == SQLITE_DONE && !op.applies(stored ? &*stored : nullptr, unlessStored)) {
        // Nothing to change: the transaction ends without a write.
        rc = sqlite3_exec(db_, alone ? "COMMIT" : "RELEASE add_int", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
          // A raise not made: the file holds as much or more, which the copy takes.
          if (op.raise && sumOut) *sumOut = std::get<std::int64_t>(*stored);
          if (appliedOut) *appliedOut = false;
          return SQLITE_DONE;
        }
      } else if (rc == SQLITE_DONE) {
        bool outOfRange = false;
        const std::int64_t sum = op.added(stored ? &*stored : nullptr, outOfRange);
        if (outOfRange)
          Log::warning("PrefStore: '" + op.key + "' held " + describe(*stored) + ", outside " + std::to_string(op.lo) +
                       ".." + std::to_string(op.hi) + (op.raise ? "; replaced" : "; counting on from " + std::to_string(op.def)));
        rc = run({Op::Kind::Set, op.key, sum});
        for (size_t i = 0; rc == SQLITE_DONE && i < op.marks.size(); ++i)
          rc = run({Op::Kind::Set, op.marks[i].first, op.marks[i].second});
        if (rc == SQLITE_DONE) rc = sqlite3_exec(db_, alone ? "COMMIT" : "RELEASE add_int", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
          if (sumOut) *sumOut = sum;
          if (appliedOut) *appliedOut = true;
          return SQLITE_DONE;
        }
      }
      if (!alone) sqlite3_exec(db_, "ROLLBACK TO add_int; RELEASE add_int", nullptr, nullptr, nullptr);
      else if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return rc;
    }
  }
  return SQLITE_MISUSE;
}

bool PrefStore::applyToCache(const Op& op) {
  switch (op.kind) {
    case Op::Kind::Set: cache_[op.key] = op.value; break;
    case Op::Kind::Delete: cache_.erase(op.key); break;
    case Op::Kind::DeleteAll: cache_.clear(); break;
    case Op::Kind::Add: {
      auto it = cache_.find(op.key);
      const Value* stored = it == cache_.end() ? nullptr : &it->second;
      if (!op.applies(stored, !op.unlessKey.empty() && hasKey(op.unlessKey))) return false;
      bool outOfRange = false;
      cache_[op.key] = op.added(stored, outOfRange);
      for (const auto& [key, value] : op.marks) cache_[key] = value;
      break;
    }
  }
  return true;
}

namespace {

// Failures that come and go with the disk or another program, after which the same write
// may well succeed: the write is kept and tried again.
bool transient(int rc) {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_PROTOCOL:
      return true;
    default:
      return false;
  }
}

}  // namespace

void PrefStore::traceCommitted() const {
  // The trace file, opened once per process: CUPFUL_STORE_TRACE names it; unset, no trace.
  static const int fd = [] {
    const char* path = std::getenv("CUPFUL_STORE_TRACE");
    return path && *path ? ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }();
  if (fd < 0 || !persistent_) return;
  const std::string line = entriesJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // One write() per line, so a killed process leaves whole lines only.
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
  killIfAsked(KillPoint::After);
}

bool PrefStore::commit(Op op, bool* appliedOut, bool keepIfBusy) {
  if (!upsert_) return false;
  if (pending_.empty()) {
    std::int64_t sum = 0;
    bool applied = true;
    const int rc = run(op, &sum, &applied);
    if (rc == SQLITE_DONE) {
      // An addition's result is the file's, which may include another copy's additions.
      if (op.kind == Op::Kind::Add) {
        if (applied) {
          cache_[op.key] = sum;
          for (auto& [key, value] : op.marks) cache_[key] = value;
        } else if (op.raise) {
          cache_[op.key] = sum;
        }
        if (appliedOut) *appliedOut = applied;
      } else {
        applyToCache(op);
      }
      if (applied) traceCommitted();
      return true;
    }
    if (!keepIfBusy) {
      Log::error("PrefStore: could not store '" + op.key + "' now (" + sqlite3_errmsg(db_) + "); nothing was changed");
      return false;
    }
    if (!transient(rc)) {
      Log::error("PrefStore: could not " + std::string(op.kind == Op::Kind::Delete || op.kind == Op::Kind::DeleteAll
                                                            ? "delete"
                                                            : "store") +
                 " '" + op.key + "': " + sqlite3_errmsg(db_));
      return false;
    }
    if (!deferredLogged_) {
      Log::error("PrefStore: cannot write to " + file_.string() + " now (" + sqlite3_errmsg(db_) +
                 "); changes are kept in memory and written when it can be written again");
      deferredLogged_ = true;
    }
  }
  if (!keepIfBusy) return false;
  const bool applied = applyToCache(op);
  if (appliedOut) *appliedOut = applied;
  if (applied) pending_.push_back(std::move(op));
  return flushPending();
}

bool PrefStore::flushPending() {
  if (pending_.empty()) return true;
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  for (size_t i = 0; rc == SQLITE_OK && i < pending_.size(); ++i) {
    rc = run(pending_[i]);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  Log::info("PrefStore: " + std::to_string(pending_.size()) + " kept change(s) written to " + file_.string());
  pending_.clear();
  deferredLogged_ = false;
  // The file now holds these changes and whatever another copy wrote meanwhile.
  std::vector<Entry> all;
  if (readAll(db_, selectAll_, all)) {
    cache_.clear();
    for (auto& entry : all) cache_.emplace(std::move(entry.key), std::move(entry.value));
  }
  traceCommitted();
  return true;
}

std::vector<PrefStore::Entry> PrefStore::entries() const {
  std::vector<Entry> out;
  if (!pending_.empty()) {
    // Some changes are not in the file yet: the copy in memory is the whole truth.
    for (auto& [key, value] : cache_) out.push_back({key, value});
    return out;
  }
  if (selectAll_) readAll(db_, selectAll_, out);
  return out;
}

nlohmann::json PrefStore::entriesJson() const {
  nlohmann::json out = nlohmann::json::object();
  for (auto& entry : entries()) {
    std::visit([&](auto& v) { out[entry.key] = v; }, entry.value);
  }
  return out;
}

bool PrefStore::checkIntegrity() const {
  if (!db_) return false;
  int rc = SQLITE_OK;
  auto check = queryText(db_, "PRAGMA integrity_check(5)", rc);
  return check && *check == "ok";
}

}  // namespace engine
