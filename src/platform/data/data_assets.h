#pragma once
/// @file
/// Data assets: JSON records of tuning data (GameData, LevelsData…) loaded by type name.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

namespace engine {

/// Loads `<directory>/<TypeName>.json` on first request and keeps it for the rest of the run.
/// The default directory is `CUPFUL_ASSET_DIR/data`. Single-threaded.
class DataAssets {
 public:
  /// Sets the folder that holds the data files. Clears the cache, so every pointer returned
  /// before becomes invalid: call it at start-up, before the first load().
  static void setDirectory(const std::filesystem::path& directory);
  static const std::filesystem::path& directory();
  /// The file the data asset `typeName` is read from, for messages about its fields.
  static std::filesystem::path fileOf(std::string_view typeName);

  /// The data asset of type `typeName`, parsed once and owned by DataAssets: the pointer
  /// stays valid until clearCache() or setDirectory(). Returns nullptr when
  /// - the name is not a plain name (only letters, digits and '_'): refused with an error,
  ///   so a name can never reach outside the folder;
  /// - the file is missing: one warning;
  /// - the file cannot be read, is not valid JSON (the error gives the file and the parse
  ///   position), is nested too deeply or holds a number too large for a double, is not a
  ///   regular file or is too large, or is not a JSON object: one error.
  /// A failed load is remembered too, so asking again neither re-reads the disk nor logs again.
  static const nlohmann::json* load(std::string_view typeName);

  /// Forgets every loaded asset (and every remembered failure); for tests and tools.
  static void clearCache();

  /// A number that changes whenever the cache is cleared (clearCache, setDirectory), so a
  /// holder of a parsed form can tell a reloaded record from the one it parsed.
  static std::uint64_t generation();
};

}  // namespace engine
