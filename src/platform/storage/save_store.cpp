#include "platform/storage/save_store.h"

#include <sqlite3.h>

#include <string>

#include "platform/log/log.h"

namespace engine {
namespace {

void bindKey(sqlite3_stmt* stmt, std::string_view key) {
  // A null data pointer would bind SQL NULL; an empty view must bind an empty text.
  sqlite3_bind_text64(stmt, 1, key.data() ? key.data() : "", key.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// Steps a statement once and leaves it ready for the next use.
int stepOnce(sqlite3_stmt* stmt) {
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return rc;
}

}  // namespace

SaveStore::SaveStore(PrefStore& prefs) : prefs_(prefs) {
  sqlite3* db = prefs_.db_;
  if (!db) return;  // a store that could not be made at all: every call fails quietly
  const auto prepare = [&](const char* sql, sqlite3_stmt** stmt) {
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

SaveStore::~SaveStore() {
  sqlite3_finalize(select_);
  sqlite3_finalize(exists_);
  sqlite3_finalize(upsert_);
  sqlite3_finalize(delete_);
}

bool SaveStore::exists(std::string_view key) const {
  if (!exists_) return false;
  bindKey(exists_, key);
  return stepOnce(exists_) == SQLITE_ROW;
}

std::optional<nlohmann::json> SaveStore::load(std::string_view key) const {
  if (!select_) return std::nullopt;
  bindKey(select_, key);
  const int rc = sqlite3_step(select_);
  std::string text;
  if (rc == SQLITE_ROW) {
    const auto* data = sqlite3_column_text(select_, 0);
    if (data) text.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(sqlite3_column_bytes(select_, 0)));
  }
  sqlite3_reset(select_);
  sqlite3_clear_bindings(select_);
  if (rc != SQLITE_ROW) {
    if (rc != SQLITE_DONE) {
      Log::error("SaveStore: could not read record '" + std::string(key) + "': " + sqlite3_errmsg(prefs_.db_));
    }
    return std::nullopt;
  }
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    Log::error("SaveStore: record '" + std::string(key) + "' is not valid JSON and was not loaded (" + e.what() +
               "); it is kept unchanged");
    return std::nullopt;
  }
}

bool SaveStore::save(std::string_view key, const nlohmann::json& record) {
  if (!upsert_) return false;
  std::string text;
  try {
    text = record.dump();
  } catch (const nlohmann::json::exception& e) {
    Log::error("SaveStore: record '" + std::string(key) + "' cannot be written (" + e.what() + ")");
    return false;
  }
  bindKey(upsert_, key);
  sqlite3_bind_text64(upsert_, 2, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
  if (stepOnce(upsert_) != SQLITE_DONE) {
    Log::error("SaveStore: could not store record '" + std::string(key) + "': " + sqlite3_errmsg(prefs_.db_));
    return false;
  }
  return true;
}

bool SaveStore::remove(std::string_view key) {
  if (!delete_) return false;
  bindKey(delete_, key);
  if (stepOnce(delete_) != SQLITE_DONE) {
    Log::error("SaveStore: could not delete record '" + std::string(key) + "': " + sqlite3_errmsg(prefs_.db_));
    return false;
  }
  return true;
}

}  // namespace engine
