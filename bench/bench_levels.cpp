// Levels and analytics: the cost of reaching a data asset through its singleton (which checks
// that the cached record is still the loaded one) against the raw data-asset lookup, and the
// cost of one analytics event in memory and with its line written to the file.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "levels/game_data.h"
#include "platform/data/data_assets.h"
#include "platform/log/log.h"
#include "platform/sdk/analytics.h"

namespace {

namespace fs = std::filesystem;

// A data folder with a LevelsData of `levels` entries, used while the fixture lives.
struct LevelsFolder {
  fs::path dir, previous = engine::DataAssets::directory();
  explicit LevelsFolder(int levels) {
    dir = fs::temp_directory_path() / ("cupful-bench-levels-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string text = "{\"levelsNumber\": " + std::to_string(levels) + ", \"levelDatas\": [";
    for (int i = 0; i < levels; ++i) text += (i ? ", " : "") + std::string("{\"completionReward\": ") + std::to_string(10 + i) + "}";
    std::ofstream(dir / "LevelsData.json") << text << "]}";
    engine::DataAssets::setDirectory(dir);
  }
  ~LevelsFolder() {
    engine::DataAssets::setDirectory(previous);
    cupful::LevelsData::ResetInstance();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Baseline: the platform's lookup of the parsed JSON record.
void BM_DataAssetsLoad(benchmark::State& state) {
  LevelsFolder folder(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(engine::DataAssets::load("LevelsData"));
}
BENCHMARK(BM_DataAssetsLoad)->Arg(5)->Arg(100);

// The singleton: the lookup, a comparison of the record with the parsed copy, the cached struct.
void BM_LevelsDataInstance(benchmark::State& state) {
  LevelsFolder folder(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(cupful::LevelsData::Instance());
}
BENCHMARK(BM_LevelsDataInstance)->Arg(5)->Arg(100);

// One win event with its six properties (as a level logs it), kept in memory only.
void logWin(engine::Analytics& a) {
  a.logEvent("Win level", {{"LevelNumber", 3}, {"Attempts", 1}, {"ElapsedTime", "12.5"}, {"Taps", 7},
                           {"SquareGained", 4.25}, {"Proportion", ".61"}});
}

void BM_AnalyticsEventInMemory(benchmark::State& state) {
  engine::Analytics a;
  a.initialize("0123456789abcdef0123456789abcdef");
  for (auto _ : state) logWin(a);
}
BENCHMARK(BM_AnalyticsEventInMemory)->Iterations(100000);

// The same, with its JSON line appended and flushed to a file.
void BM_AnalyticsEventToFile(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("cupful-bench-analytics-" + std::to_string(getpid()));
  fs::remove_all(dir);
  {
    engine::Analytics a(dir / "analytics.jsonl");
    a.initialize("0123456789abcdef0123456789abcdef");
    a.setSessionTracking(true);
    for (auto _ : state) logWin(a);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_AnalyticsEventToFile)->Iterations(100000);

}  // namespace
