/*
 * Stores JSON records as text rows in the `saves` table, through four statements prepared once on
 * the PrefStore's connection and reused by later calls. Each operation binds its key, steps once
 * and resets, so the statement is ready for its next use. A save turns the record into text before
 * touching the database, and a load parses the text only after the row is released. A statement
 * left null by a missing database or a failed prepare makes its method return false or nullopt.
 */
#include "platform/storage/save_store.h"

#include <sqlite3.h>

#include <string>

#include "platform/data/safe_io.h"
#include "platform/log/log.h"
#include "platform/storage/sqlite_util.h"

namespace engine {

using storage_detail::bindText;
using storage_detail::columnText;
using storage_detail::stepOnce;

SaveStore::SaveStore(PrefStore& prefs) : prefs_(prefs) {
  sqlite3* db = prefs_.db_;
  if (!db) return;  // a store that could not be made at all: every call fails quietly
  const auto prepare = [&](const char* sql, sqlite3_stmt** stmt) {
    // The persistent flag tells SQLite the statement will be kept for long. On failure SQLite sets
    // `*stmt` to null, which the guards in the methods test.
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) != SQLITE_OK) {
      Log::error(std::string("SaveStore: could not prepare a statement: ") + sqlite3_errmsg(db));
    }
  };
  prepare("SELECT record FROM saves WHERE key = ?1", &select_);
  prepare("SELECT 1 FROM saves WHERE key = ?1", &exists_);
  prepare("INSERT INTO saves (key, record) VALUES (?1, ?2) "
          "ON CONFLICT (key) DO UPDATE SET record = excluded.record",
          &upsert_);
  prepare("DELETE FROM saves WHERE key = ?1", &delete_);
}

// Finalizing a null statement does nothing, so a partly prepared store needs no checks here.
SaveStore::~SaveStore() {
  sqlite3_finalize(select_);
  sqlite3_finalize(exists_);
  sqlite3_finalize(upsert_);
  sqlite3_finalize(delete_);
}

bool SaveStore::exists(std::string_view key) const {
  if (!exists_) return false;
  bindText(exists_, 1, key);
  return stepOnce(exists_) == SQLITE_ROW;
}

std::optional<nlohmann::json> SaveStore::load(std::string_view key) const {
  if (!select_) return std::nullopt;
  bindText(select_, 1, key);
  const int rc = sqlite3_step(select_);
  // stepOnce() does not fit here: its reset would end the row, so the text is copied out first.
  const std::string text = rc == SQLITE_ROW ? columnText(select_, 0) : std::string();
  sqlite3_reset(select_);
  sqlite3_clear_bindings(select_);
  if (rc != SQLITE_ROW) {
    if (rc != SQLITE_DONE) {
      Log::error("SaveStore: could not read record '" + std::string(key) + "': " + sqlite3_errmsg(prefs_.db_));
    }
    return std::nullopt;
  }
  nlohmann::json record;
  std::string why;
  if (!parseJson(text, record, why)) {
    Log::error("SaveStore: record '" + std::string(key) + "' is not valid JSON and was not loaded (" + why +
               "); it is kept unchanged");
    return std::nullopt;
  }
  return record;
}

bool SaveStore::save(std::string_view key, const nlohmann::json& record) {
  if (!upsert_) return false;
  std::string text;
  try {
    // dump() throws on a string that is not valid UTF-8; nothing is bound yet, so the stored
    // record is untouched.
    text = record.dump();
  } catch (const nlohmann::json::exception& e) {
    Log::error("SaveStore: record '" + std::string(key) + "' cannot be written (" + e.what() + ")");
    return false;
  }
  bindText(upsert_, 1, key);
  bindText(upsert_, 2, text);
  if (stepOnce(upsert_) != SQLITE_DONE) {
    Log::error("SaveStore: could not store record '" + std::string(key) + "': " + sqlite3_errmsg(prefs_.db_));
    return false;
  }
  return true;
}

bool SaveStore::remove(std::string_view key) {
  if (!delete_) return false;
  bindText(delete_, 1, key);
  // Deleting a missing key also ends in SQLITE_DONE, so true means "no such record now", not "one
  // was removed".
  if (stepOnce(delete_) != SQLITE_DONE) {
    Log::error("SaveStore: could not delete record '" + std::string(key) + "': " + sqlite3_errmsg(prefs_.db_));
    return false;
  }
  return true;
}

}  // namespace engine
