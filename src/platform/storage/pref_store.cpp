#include "platform/storage/pref_store.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/log/log.h"
#include "platform/storage/sqlite_util.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using storage_detail::bindText;
using storage_detail::columnText;
using storage_detail::stepOnce;

// Written into the file header so a foreign or future file is recognised as such.
constexpr int kSchemaVersion = 1;
constexpr int kApplicationId = 0x43555046;  // "CUPF"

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
};

Failure classify(int rc) {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_FULL:
    case SQLITE_INTERRUPT:
      return Failure::Unavailable;
    default:
      return Failure::BadFile;
  }
}

Attempt fail(sqlite3* db, int rc, Failure failure, std::string reason) {
  if (reason.empty()) reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  sqlite3_close(db);
  return Attempt{nullptr, failure, std::move(reason)};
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
// half-way leaves a file that is still recognised as empty next time.
int createSchema(sqlite3* db, std::string& reason) {
  const std::string create = std::string("BEGIN IMMEDIATE;") + kPrefsTable + ";" + kSavesTable +
                             ";PRAGMA user_version=" + std::to_string(kSchemaVersion) +
                             ";PRAGMA application_id=" + std::to_string(kApplicationId) + ";COMMIT;";
  const int rc = sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    reason = sqlite3_errmsg(db);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  return rc;
}

// Opens `name` (a path or ":memory:") and makes sure it is a healthy store of ours. Nothing
// is written to a file until it has passed every check, so a file moved aside keeps its bytes.
Attempt openDatabase(const std::string& name) {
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
  if (sqlite3_db_readonly(db, "main") == 1) return fail(db, SQLITE_READONLY, Failure::BadFile, "the file is read-only");

  // The file is tiny, so the full check costs little and catches damaged pages at start-up
  // instead of in the middle of a game.
  auto check = queryText(db, "PRAGMA integrity_check(5)", rc);
  if (!check) return fail(db, rc);
  if (*check != "ok") return fail(db, SQLITE_CORRUPT, Failure::BadFile, "integrity check failed: " + *check);

  std::string reason;
  const Schema schema = inspectSchema(db, rc, reason);
  if (schema == Schema::Error) return fail(db, rc, classify(rc), reason);
  if (schema == Schema::Foreign) return fail(db, SQLITE_CORRUPT, Failure::BadFile, reason);

  // WAL with synchronous=NORMAL: each commit is appended to the -wal file without a sync, so
  // a set costs microseconds and a committed set survives a killed process; only a power loss
  // can drop the most recent commits, and it cannot tear the file.
  auto mode = queryText(db, "PRAGMA journal_mode=WAL", rc);
  if (!mode) return fail(db, rc);
  if (*mode != "wal" && *mode != "memory") {
    Log::warning("PrefStore: WAL is not available for " + name + " (journal mode " + *mode +
                 "); using a rollback journal");
  }
  rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(db, rc);

  if (schema == Schema::Empty) {
    rc = createSchema(db, reason);
    if (rc != SQLITE_OK) return fail(db, rc, classify(rc), reason);
  }
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return Attempt{db, Failure::None, {}};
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
  Attempt attempt = openDatabase(file.string());
  if (attempt.failure == Failure::BadFile && existed) {
    std::string error;
    aside = moveAside(file, attempt.reason, error);
    if (aside.empty()) return fallback("not a usable preference file: " + attempt.reason + "; " + error);
    attempt = openDatabase(file.string());
  }
  if (attempt.failure != Failure::None) return fallback(attempt.reason);

  auto store = std::unique_ptr<PrefStore>(new PrefStore);
  store->db_ = attempt.db;
  store->file_ = file;
  store->setAside_ = aside;
  store->persistent_ = true;
  if (!store->loadCache()) return fallback("cannot read its preferences");
  return store;
}

PrefStore::~PrefStore() {
  sqlite3_finalize(upsert_);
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

bool PrefStore::write(std::string_view key, Value value) {
  if (!upsert_) return false;
  bindText(upsert_, 1, key);
  if (const auto* i = std::get_if<std::int64_t>(&value)) {
    sqlite3_bind_int64(upsert_, 2, *i);
  } else if (const auto* d = std::get_if<double>(&value)) {
    sqlite3_bind_double(upsert_, 2, *d);
  } else {
    bindText(upsert_, 2, std::get<std::string>(value));
  }
  if (stepOnce(upsert_) != SQLITE_DONE) {
    Log::error("PrefStore: could not store '" + std::string(key) + "': " + sqlite3_errmsg(db_));
    return false;
  }
  auto it = cache_.find(key);
  if (it != cache_.end()) {
    it->second = std::move(value);
  } else {
    cache_.emplace(std::string(key), std::move(value));
  }
  return true;
}

void PrefStore::deleteKey(std::string_view key) {
  if (!delete_) return;
  bindText(delete_, 1, key);
  if (stepOnce(delete_) != SQLITE_DONE) {
    Log::error("PrefStore: could not delete '" + std::string(key) + "': " + sqlite3_errmsg(db_));
    return;
  }
  auto it = cache_.find(key);
  if (it != cache_.end()) cache_.erase(it);
}

void PrefStore::deleteAll() {
  if (!deleteAll_) return;
  if (stepOnce(deleteAll_) != SQLITE_DONE) {
    Log::error(std::string("PrefStore: could not delete the preferences: ") + sqlite3_errmsg(db_));
    return;
  }
  cache_.clear();
}

std::vector<PrefStore::Entry> PrefStore::entries() const {
  std::vector<Entry> out;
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
