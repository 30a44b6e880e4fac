#pragma once
/// @file
/// The preference store: small typed settings (volume, progress counters, flags) kept in a
/// SQLite file in the user's data directory.
///
/// Durability: the file runs in WAL mode with `synchronous=NORMAL`, and every set is its own
/// transaction, committed before the call returns. A committed set survives the process being
/// killed at any moment (`kill -9`, a crash); after a power loss the file is still consistent,
/// but the last few sets before the loss may be missing. The file is never left torn.

#include <climits>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <set>
#include <string_view>
#include <utility>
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
/// write. A write that cannot reach the file now (disk full, I/O error, another program
/// holding the lock for longer than a few milliseconds) is kept in the copy, so it reads back
/// at once, and written with the next write that gets through or when the store is closed;
/// one error says so. Such a set returns false. A write SQLite refuses for good is logged and
/// leaves the stored value and the copy unchanged.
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
  /// - A file SQLite proves is not a usable store (not a SQLite database, damaged, failed
  ///   integrity check, foreign or unknown schema), or a folder in its place, is renamed aside to
  ///   `<file>.corrupt-<N>` (N the first free number, starting at 1; its `-wal` file goes
  ///   along as `<file>.corrupt-<N>-wal`), an error naming both paths is logged, and a fresh
  ///   empty store is created at `file`. The aside copy is never touched again.
  /// - A healthy file that cannot be written now (read-only file or folder, full disk, I/O
  ///   error, locked for longer than the wait) is left exactly as it is: one error says so,
  ///   and the run plays on with a copy of its values in memory, kept for this run only.
  /// - If no store can be made at `file` (folder not writable, rename refused), an error is
  ///   logged and the store lives in memory, empty, for this run only; see persistent().
  /// Two copies of the game opening the same new file at once both get the one store.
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

  /// Adds `delta` to the whole number under `key` and returns the result. The read and the
  /// write are one transaction, so two copies of the game adding at once both count. The sum
  /// saturates at `lo` and `hi` instead of wrapping; a stored value that is not a whole
  /// number in lo..hi (edited by hand, or left by an older bug) counts as `def`, with a warning.
  std::int64_t addInt(std::string_view key, std::int64_t delta, std::int64_t def = 0,
                      std::int64_t lo = INT64_MIN, std::int64_t hi = INT64_MAX);
  /// Raises the whole number under `key` to `value` (clamped to lo..hi) when it is below it, in
  /// one transaction, so it is never lowered, even by another copy of the game writing at the
  /// same time; a missing value, or one that is not a whole number in lo..hi, counts as below.
  /// Returns whether it was raised.
  bool raiseInt(std::string_view key, std::int64_t value, std::int64_t lo = INT64_MIN, std::int64_t hi = INT64_MAX);
  /// Keys written together with a change of a whole number, in the same transaction.
  using Marks = std::vector<std::pair<std::string, Value>>;
  /// addInt() that also writes `marks`, all in one commit: a kill leaves all of it or none.
  /// With `unlessKey` set, nothing changes when the file already holds that key (a reward paid
  /// once, even by another copy of the game). Returns whether the change was made.
  bool addIntWith(std::string_view key, std::int64_t delta, const Marks& marks, std::string_view unlessKey = {},
                  std::int64_t def = 0, std::int64_t lo = INT64_MIN, std::int64_t hi = INT64_MAX);
  /// Takes `amount` (at least 0) from the whole number under `key` and writes `marks`, in one
  /// transaction, only if the value in the file (`def` when missing or outside 0..INT64_MAX)
  /// covers it. Returns the value left, or nothing when it did not cover the amount or the file
  /// could not be written now; then nothing changed. A purchase is never kept for later.
  std::optional<std::int64_t> spendInt(std::string_view key, std::int64_t amount, const Marks& marks = {},
                                       std::int64_t def = 0);
  /// getInt() for a value that must lie in lo..hi: anything else (a real, a text, a number
  /// out of range) gives `def`, with one warning per key for the run.
  std::int64_t getIntInRange(std::string_view key, std::int64_t def, std::int64_t lo, std::int64_t hi) const;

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

  // One change to the store, as run on the file (and kept while the file cannot be written).
  struct Op {
    enum class Kind { Set, Delete, DeleteAll, Add } kind;
    std::string key;
    Value value;  // Set: the value; Add: the delta (with `raise`, the value raised to)
    std::int64_t def = 0, lo = 0, hi = 0;
    // Add only: keys written with the sum; no change at all when `unlessKey` is stored, or,
    // with `mustCover`, when the stored value is less than the amount taken.
    Marks marks;
    std::string unlessKey;
    bool mustCover = false;
    // Add as a raise: the stored value becomes `value` only when it is below it (or not a
    // whole number in lo..hi).
    bool raise = false;
    // Add: the sum of the delta and the stored value (`def` for none or one out of range).
    std::int64_t added(const Value* stored, bool& outOfRange) const;
    // Add: whether the change is made, given the stored value and whether `unlessKey` is stored.
    bool applies(const Value* stored, bool unlessStored) const;
  };
  bool write(std::string_view key, Value value);
  // Runs `op` on the file (or keeps it when the file cannot be written now) and on the copy.
  // An Add that was not made (see Op) leaves `applied` false.
  bool commit(Op op, bool* applied = nullptr, bool keepIfBusy = true);
  // Runs `op` on the file; returns SQLITE_DONE or the error. An Add's result goes to `sum`,
  // whether it was made to `applied`.
  int run(const Op& op, std::int64_t* sum = nullptr, bool* applied = nullptr);
  // Returns whether an Add was made.
  bool applyToCache(const Op& op);
  // Writes the kept changes in one transaction; true when none are left.
  bool flushPending();
  static std::string describe(const Value& value);
  // With CUPFUL_STORE_TRACE set, appends the committed state of a file store to that file as
  // one JSON line (the kill -9 harness compares it with what survives a kill).
  void traceCommitted() const;
  bool loadCache();
  // The cached value of `key` if it holds a T, else nullptr.
  template <class T> const T* stored(std::string_view key) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* deleteAll_ = nullptr;
  sqlite3_stmt* selectAll_ = nullptr;
  sqlite3_stmt* selectOne_ = nullptr;
  std::map<std::string, Value, std::less<>> cache_;
  std::vector<Op> pending_;  // changes not yet in the file, oldest first
  bool deferredLogged_ = false;
  mutable std::set<std::string, std::less<>> warnedKeys_;
  std::filesystem::path file_;
  std::filesystem::path setAside_;
  bool persistent_ = false;
};

}  // namespace engine
