#pragma once
/// @file
/// The save-game store: whole JSON records under text keys, kept in the preference file.

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "platform/storage/pref_store.h"

namespace engine {

/// JSON records (one per save slot, progress record…) in the `saves` table of the same
/// SQLite file as a PrefStore, with the same durability: each save is one transaction,
/// committed before save() returns, and survives a killed process.
///
/// The store uses the PrefStore's connection: the PrefStore must outlive it. When the
/// PrefStore fell back to memory, so do the records. Single-threaded.
class SaveStore {
 public:
  /// Prepares its statements on `prefs`'s connection; `prefs` is borrowed, not owned.
  explicit SaveStore(PrefStore& prefs);
  ~SaveStore();
  SaveStore(const SaveStore&) = delete;
  SaveStore& operator=(const SaveStore&) = delete;

  /// Whether a record is stored under `key` (even one that no longer parses).
  bool exists(std::string_view key) const;

  /// The record under `key`, or nullopt when there is none. A stored record that is not
  /// valid JSON is logged as an error and reported as nullopt; its bytes stay in the file
  /// until a save() under the same key replaces them.
  std::optional<nlohmann::json> load(std::string_view key) const;

  /// Stores `record` under `key`, replacing any older one, and commits at once. Returns false
  /// with a logged error when the record cannot be written (text that is not UTF-8, disk
  /// full); the old record then stays.
  bool save(std::string_view key, const nlohmann::json& record);

  /// Deletes the record under `key` if there is one; committed at once.
  bool remove(std::string_view key);

 private:
  PrefStore& prefs_;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* exists_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
};

}  // namespace engine
