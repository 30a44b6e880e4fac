// The preference store's reading of stored values: rows of any type and content, as an edit
// by hand or another program could leave them, read at open and through every getter, the
// counters and the save records.
#include <sqlite3.h>

#include <filesystem>
#include <algorithm>
#include <cstring>
#include <limits>

#include "fuzz_support.h"
#include "platform/storage/pref_store.h"
#include "platform/storage/save_store.h"

namespace fs = std::filesystem;

namespace {

// Splits the input into rows: a type byte, a key and a value, each ended by a 0xFF byte.
void insertRows(sqlite3* db, std::string_view in) {
  sqlite3_stmt* prefs = nullptr;
  sqlite3_stmt* saves = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs (key, value) VALUES (?1, ?2)", -1, &prefs, nullptr);
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO saves (key, record) VALUES (?1, ?2)", -1, &saves, nullptr);
  auto field = [&in]() {
    const size_t end = in.find('\xff');
    std::string_view f = in.substr(0, end);
    in.remove_prefix(end == std::string_view::npos ? in.size() : end + 1);
    return f;
  };
  while (!in.empty()) {
    const char type = in.front();
    in.remove_prefix(1);
    const std::string_view key = field(), value = field();
    sqlite3_stmt* stmt = (type & 7) == 5 ? saves : prefs;
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    std::int64_t whole = 0;
    double real = 0;
    std::memcpy(&whole, value.data(), std::min(value.size(), sizeof whole));
    std::memcpy(&real, value.data(), std::min(value.size(), sizeof real));
    switch (type & 7) {
      case 0: sqlite3_bind_int64(stmt, 2, whole); break;
      case 1: sqlite3_bind_double(stmt, 2, real); break;
      case 2: sqlite3_bind_blob(stmt, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT); break;
      case 3: sqlite3_bind_null(stmt, 2); break;
      default: sqlite3_bind_text(stmt, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT); break;
    }
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(prefs);
  sqlite3_finalize(saves);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::setUpOnce();
  const fs::path file = fuzz_support::workDir() / "prefs.sqlite";
  fs::remove(file);
  engine::PrefStore::open(file).reset();  // a fresh store of ours
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) insertRows(db, fuzz_support::text(data, size));
  sqlite3_close(db);

  auto store = engine::PrefStore::open(file);
  engine::SaveStore saves(*store);
  for (const auto& entry : store->entries()) {
    (void)store->getInt(entry.key);
    (void)store->getReal(entry.key);
    (void)store->getText(entry.key);
    (void)store->getIntInRange(entry.key, 0, 0, std::numeric_limits<int>::max());
    store->addInt(entry.key, 1, 0, 0, std::numeric_limits<std::int64_t>::max());
    (void)saves.load(entry.key);
  }
  (void)store->entriesJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return 0;
}
