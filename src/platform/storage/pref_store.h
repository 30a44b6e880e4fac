#pragma once
/// @file
/// The preference store: small typed settings (volume, progress counters, flags) kept in a
/// SQLite file in the user's data directory.
///
/// Durability: the file runs in WAL mode with `synchronous=NORMAL`, and every set is its own
/// transaction, committed before the call returns. A committed set survives the process being
/// killed at any moment (`kill -9`, a crash); after a power loss the file is still consistent,
/// but the last few sets before the loss may be missing. The file is never left torn.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

/// The folder for the game's own files: `$XDG_DATA_HOME/cupful` when that variable holds an
/// absolute path, otherwise `$HOME/.local/share/cupful` (the home folder from the password
/// database when `HOME` is unset). Only computes the path; creates nothing.
std::filesystem::path defaultDataDirectory();

/// Typed key/value preferences backed by one SQLite file (table `prefs`).
///
/// A key holds one value of one type at a time: integer, real or text. Setting a key with
/// another type replaces the old value and its type. Getting a key with a type other than the
/// stored one returns the default, exactly as for a missing key; nothing is converted
/// (a text "12" is not the integer 12).
///
/// The database is the truth: every set writes through and is committed before it returns;
/// gets are answered from an in-memory copy loaded at open and kept in step with every
/// successful write. A write that SQLite refuses (disk full, I/O error) is logged and leaves
/// the stored value and the copy unchanged.
///
/// Single-threaded, like the rest of the engine. Not copyable or movable: a SaveStore holds a
/// reference to it and must be destroyed first.
class PrefStore {
 public:
  enum class Type { Int, Real, Text };
  /// A stored value; the alternative index follows Type (0 Int, 1 Real, 2 Text).
  using Value = std::variant<std::int64_t, double, std::string>;
  /// One stored key with its value, as listed by entries().
  struct Entry {
    std::string key;
    Value value;
    Type type() const { return static_cast<Type>(value.index()); }
  };

  /// Opens the preference file, creating it and its parent folders if missing. Never fails:
  /// - A file that is not a usable store (not a SQLite database, failed integrity check,
  ///   foreign or unknown schema, unreadable or read-only) is renamed aside to
  ///   `<file>.corrupt-<N>` (N the first free number, starting at 1; its `-wal` file goes
  ///   along as `<file>.corrupt-<N>-wal`), an error naming both paths is logged, and a fresh
  ///   empty store is created at `file`. The aside copy is never touched again.
  /// - If no store can be made at `file` (folder not writable, file locked by another running
  ///   copy of the game, rename refused), an error is logged and the store lives in memory
  ///   for this run only; see persistent().
  /// The caller owns the returned store; the file is closed when it is destroyed.
  static std::unique_ptr<PrefStore> open(const std::filesystem::path& file);

  /// Opens a store that lives in memory only and is lost when destroyed (for tools and tests).
  static std::unique_ptr<PrefStore> openInMemory();

  ~PrefStore();
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  /// The stored value of `key`, or `def` when the key is missing or holds another type.
  std::int64_t getInt(std::string_view key, std::int64_t def = 0) const;
  double getReal(std::string_view key, double def = 0.0) const;
  std::string getText(std::string_view key, std::string_view def = {}) const;

  /// Stores `value` under `key`, replacing any value of any type, and commits at once.
  /// Returns false (with a logged error) when the write failed; the old value then stays.
  /// setReal refuses NaN, which SQLite cannot store as a number.
  bool setInt(std::string_view key, std::int64_t value);
  bool setReal(std::string_view key, double value);
  bool setText(std::string_view key, std::string_view value);

  /// Whether `key` holds a value of any type.
  bool hasKey(std::string_view key) const;
  /// Removes `key` (nothing happens if it is missing); committed at once.
  void deleteKey(std::string_view key);
  /// Removes every preference (not the save records); committed at once.
  void deleteAll();

  /// Every stored key with its type and value, sorted by key (byte order), read from the file.
  std::vector<Entry> entries() const;
  /// entries() as one JSON object, key → number or string (for the run report).
  nlohmann::json entriesJson() const;

  /// Runs SQLite's full integrity check on the open file; true when it reports no problem.
  bool checkIntegrity() const;

  /// False when open() fell back to a memory-only store (nothing will be kept after the run).
  bool persistent() const { return persistent_; }
  /// The file this store writes to (empty for a memory-only store).
  const std::filesystem::path& file() const { return file_; }
  /// Where open() moved a corrupt file this run, or empty if it moved none.
  const std::filesystem::path& setAsidePath() const { return setAside_; }

 private:
  friend class SaveStore;
  PrefStore() = default;

  bool write(std::string_view key, Value value);
  bool loadCache();
  // The cached value of `key` if it holds a T, else nullptr.
  template <class T> const T* stored(std::string_view key) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* deleteAll_ = nullptr;
  sqlite3_stmt* selectAll_ = nullptr;
  std::map<std::string, Value, std::less<>> cache_;
  std::filesystem::path file_;
  std::filesystem::path setAside_;
  bool persistent_ = false;
};

}  // namespace engine
