#pragma once
/// @file
/// The game's authored data assets (assets/data/*.json) and the singleton lookup through which
/// the whole game reaches them: GameData (scene names, physics step lengths, the buy-level
/// template) and LevelsData (the number of levels and one LevelData per level).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/data/data_assets.h"
#include "platform/log/log.h"
#include "platform/scene/authored.h"

namespace cupful {

/// The one asset of type T, loaded from the data asset named T::AssetName and parsed by
/// T::Parse(json, out, error) -> bool. The parsed value is cached for the application's life;
/// a missing or refused asset yields none and is looked up again at the next call. When the
/// data folder's contents are reloaded (DataAssets::clearCache or setDirectory, in tools and
/// tests) the cache notices the new record and parses it again.
template <class T>
class SingletonDataAsset {
 public:
  /// The asset, or nullptr when it is missing or malformed (an error naming the field is
  /// logged once per loaded record). The pointer stays valid until the record changes.
  static const T* Instance() {
    const nlohmann::json* record = engine::DataAssets::load(T::AssetName);
    State& s = state();
    if (!record) {
      s = State{};
      return nullptr;
    }
    // Same record as parsed last time: answer from the cache. A reloaded record may reuse the
    // old one's address, so the cache's generation tells them apart.
    const std::uint64_t generation = engine::DataAssets::generation();
    if (s.source == record && s.generation == generation) return s.instance ? &*s.instance : nullptr;
    s.source = record;
    s.generation = generation;
    s.instance.reset();
    T parsed;
    std::string error;
    if (T::Parse(*record, parsed, error)) s.instance = std::move(parsed);
    else engine::Log::error(engine::DataAssets::fileOf(T::AssetName).string() + ": " + error + "; the asset is not used");
    return s.instance ? &*s.instance : nullptr;
  }

  /// Forgets the cached asset (tests).
  static void ResetInstance() { state() = State{}; }

 private:
  struct State {
    std::optional<T> instance;
    const nlohmann::json* source = nullptr;
    std::uint64_t generation = 0;
  };
  static State& state() {
    static State s;
    return s;
  }
};

/// Scene names and physics step lengths (assets/data/GameData.json).
struct GameData : SingletonDataAsset<GameData> {
  static constexpr const char* AssetName = "GameData";

  /// Physics step length (seconds) while the clock speed factor is 1.
  double defaultFixedDeltaTime = 1.0 / 60.0;
  /// Physics step length (seconds) per unit of clock speed factor while the factor is not 1.
  double fixedDeltaTime = 0.5;
  /// Name of the main-menu scene.
  std::string mainMenuSceneName;
  /// Name of the endless-mode entry scene.
  std::string infinityModeSceneName;
  /// Name of the endless-mode play scene.
  std::string infinityModeActualSceneName;
  /// Level scene names are this prefix followed by the level number in decimal.
  std::string levelScenePrefix;
  /// The buy-level form's object template (assets/templates/NAME.json).
  engine::TemplateRef buyLevelTemplate;

  /// Reads the fields present in `j` (absent ones keep their defaults). A field of the wrong
  /// type, a step outside (0, 1] seconds, or a template name that is not a plain name, fails
  /// with `error` naming it; an unknown field is logged as a warning and skipped.
  static bool Parse(const nlohmann::json& j, GameData& out, std::string& error);
};

/// One level's record.
struct LevelData {
  /// Money paid the first time the level is won.
  int completionReward = 0;
  /// The fewest presses of the level's proven wins (the level tool records it); a win at or
  /// under it earns three stars. 0: no par, no stars.
  int par = 0;
};

/// The levels (assets/data/LevelsData.json).
struct LevelsData : SingletonDataAsset<LevelsData> {
  static constexpr const char* AssetName = "LevelsData";

  /// Number of levels, which is also the number of the last level.
  int levelsNumber = 0;
  /// Entry k describes level k + 1.
  std::vector<LevelData> levelDatas;

  /// The entry of level `levelNumber` (from 1), or nullptr when there is none.
  const LevelData* ForLevel(int levelNumber) const {
    if (levelNumber < 1 || static_cast<size_t>(levelNumber) > levelDatas.size()) return nullptr;
    return &levelDatas[static_cast<size_t>(levelNumber - 1)];
  }

  /// As GameData::Parse; also refuses a levelsNumber outside 0..10000, a completionReward
  /// outside 0..1000000 or a par outside 0..1000, and warns when levelDatas holds fewer entries than levelsNumber.
  static bool Parse(const nlohmann::json& j, LevelsData& out, std::string& error);
};

}  // namespace cupful
