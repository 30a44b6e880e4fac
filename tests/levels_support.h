#pragma once
// Shared by the levels, windows and analytics tests: a folder of data assets made for one test
// and cup totals the test chooses.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "levels/level_seams.h"
#include "platform/data/data_assets.h"
#include "platform/log/log.h"
#include "platform/scene/component.h"

namespace testing_levels {

namespace fs = std::filesystem;

constexpr const char* kGameData = R"({"mainMenuSceneName": "MainMenu", "levelScenePrefix": "Level",
  "infinityModeSceneName": "Endless", "infinityModeActualSceneName": "EndlessPlay"})";
constexpr const char* kLevelsData = R"({"levelsNumber": 5, "levelDatas": [{"completionReward": 10},
  {"completionReward": 15}, {"completionReward": 20}, {"completionReward": 25}, {"completionReward": 30}]})";

/// A folder of data assets for one test; the previous folder is restored afterwards.
struct DataFolder {
  fs::path dir;
  fs::path previous = engine::DataAssets::directory();
  DataFolder() {
    static int n = 0;
    dir = fs::temp_directory_path() / ("cupful-levels-" + std::to_string(getpid()) + "-" + std::to_string(n++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    write("GameData", kGameData);
    write("LevelsData", kLevelsData);
    engine::DataAssets::setDirectory(dir);
  }
  ~DataFolder() {
    engine::DataAssets::setDirectory(previous);
    fs::remove_all(dir);
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / (name + ".json")) << text;
    engine::DataAssets::clearCache();
  }
  void remove(const std::string& name) {
    fs::remove(dir / (name + ".json"));
    engine::DataAssets::clearCache();
  }
};

/// Cup totals the test chooses.
struct FakeCups : engine::Component, cupful::ICupTotals {
  float square = 0;
  float CupsSquare() const override { return square; }
};

/// Whether a development log line of this run contains `part` (and how many do).
inline bool logged(const std::string& part) {
  for (const auto& l : engine::Log::lines())
    if (l.text.find(part) != std::string::npos) return true;
  return false;
}

inline int loggedCount(const std::string& part) {
  int n = 0;
  for (const auto& l : engine::Log::lines()) n += l.text.find(part) != std::string::npos;
  return n;
}

}  // namespace testing_levels
