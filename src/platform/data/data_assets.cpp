/*
 * Serves parsed JSON records by type name from one process-wide cache. load() checks the name,
 * looks in the cache and goes to disk through readAsset() on a miss, storing the outcome either
 * way. Changing the folder empties the cache, and each clearing raises the counter that holders of
 * the data can compare.
 */
#include "platform/data/data_assets.h"

#include <map>
#include <memory>
#include <string>

#include "platform/data/safe_io.h"
#include "platform/log/log.h"

#ifndef CUPFUL_ASSET_DIR
#define CUPFUL_ASSET_DIR "assets"
#endif

namespace engine {
namespace {

struct DataState {
  std::filesystem::path directory = std::filesystem::path(CUPFUL_ASSET_DIR) / "data";
  // nullptr marks a load that failed; the json objects never move while cached.
  std::map<std::string, std::unique_ptr<nlohmann::json>, std::less<>> cache;
  std::uint64_t generation = 0;
};

// Built on the first call, so code running during static initialisation in another source file can
// already use it.
DataState& state() {
  static DataState s;
  return s;
}

// Dots and slashes fail the test, so "../x" is refused at its first character; an empty name is
// refused too.
bool isPlainName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::unique_ptr<nlohmann::json> readAsset(const std::filesystem::path& file) {
  std::string text, why;
  if (!readTextFile(file, text, why)) {
    // Matches the exact text readTextFile() gives for a missing file; rewording it there would
    // turn this warning into an error.
    if (why == "does not exist") Log::warning("DataAssets: no data asset " + file.string());
    else Log::error("DataAssets: cannot read " + file.string() + ": it " + why);
    return nullptr;
  }
  auto json = std::make_unique<nlohmann::json>();
  if (!parseJson(text, *json, why)) {
    // The message carries the line and column of the error.
    Log::error("DataAssets: " + file.string() + " is not valid JSON: " + why);
    return nullptr;
  }
  if (!json->is_object()) {
    Log::error("DataAssets: " + file.string() + " holds a JSON " + json->type_name() + ", not an object");
    return nullptr;
  }
  return json;
}

}  // namespace

void DataAssets::setDirectory(const std::filesystem::path& directory) {
  state().directory = directory;
  // Cache keys are bare names without the folder, so entries from the old folder would otherwise
  // answer for the new one.
  clearCache();
}

const std::filesystem::path& DataAssets::directory() { return state().directory; }

std::filesystem::path DataAssets::fileOf(std::string_view typeName) {
  return state().directory / (std::string(typeName) + ".json");
}

const nlohmann::json* DataAssets::load(std::string_view typeName) {
  DataState& s = state();
  if (!isPlainName(typeName)) {
    Log::error("DataAssets: refused data asset name '" + std::string(typeName) +
               "' (only letters, digits and '_' are allowed)");
    return nullptr;
  }
  auto it = s.cache.find(typeName);
  if (it == s.cache.end()) {
    auto json = readAsset(fileOf(typeName));
    it = s.cache.emplace(std::string(typeName), std::move(json)).first;
  }
  return it->second.get();
}

void DataAssets::clearCache() {
  state().cache.clear();
  ++state().generation;
}

std::uint64_t DataAssets::generation() { return state().generation; }

}  // namespace engine
