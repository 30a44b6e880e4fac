// The collider budget in time: how long a scene past it takes to be refused, and the worst the
// budget lets in (the first frame of a scene at its figures), beside an ordinary level-sized
// scene loaded the same way.
//
//   BM_BudgetLoadLevelSized       a scene of 20 walls side by side: load and first frame (baseline)
//   BM_BudgetRefuseWalls20000     20,000 walls on one spot: the load is refused
//   BM_BudgetLoadSpread4000       4,000 walls side by side (the most colliders allowed): load and
//                                 first frame
//   BM_BudgetLoadPile200          200 walls on one spot (19,900 pairs, just under the pair
//                                 budget): load and first frame
//   BM_BudgetDynamicPile200       200 dynamic boxes on one spot, 60 frames (their first second)

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/data/scene_files.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/engine.h"
#include "platform/time/clock.h"

namespace {

namespace fs = std::filesystem;

// A scene file of `n` walls (4 x 0.2), side by side with gaps or all on one spot.
fs::path wallScene(int n, bool spread, bool dynamic = false) {
  const fs::path dir = fs::temp_directory_path() / ("cupful-bench-budget-" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  nlohmann::json objects = nlohmann::json::array();
  for (int i = 0; i < n; ++i) {
    nlohmann::json components = nlohmann::json::array();
    if (dynamic) components.push_back({{"type", "Rigidbody2D"}, {"bodyType", "Dynamic"}});
    components.push_back({{"type", "BoxCollider2D"}, {"size", {4, 0.2}}});
    objects.push_back({{"id", "w" + std::to_string(i)}, {"position", {spread ? 5 * i : 0, 0, 0}}, {"components", components}});
  }
  std::ofstream(dir / "scenes" / "Walls.json") << nlohmann::json{{"objects", objects}}.dump();
  return dir;
}

// Loads the scene `frames` times over, running `frames` frames after each load.
void loadWalls(benchmark::State& state, int n, bool spread, bool refused, int frames = 1, bool dynamic = false) {
  engine::registerPhysicsComponents();
  const fs::path dir = wallScene(n, spread, dynamic);
  engine::Engine eng(std::make_unique<engine::FixedClock>(1.0 / 60));
  eng.emplace<engine::Physics2D>();
  eng.setSceneSource(std::make_shared<engine::SceneFileSource>(dir));
  for (auto _ : state) {
    std::string error;
    if (eng.loadSceneNow("Walls", &error) == refused) state.SkipWithError(refused ? "not refused" : error.c_str());
    for (int i = 0; i < frames; ++i) eng.frame();
  }
  fs::remove_all(dir);
}

void BM_BudgetLoadLevelSized(benchmark::State& state) { loadWalls(state, 20, true, false); }
BENCHMARK(BM_BudgetLoadLevelSized)->Unit(benchmark::kMillisecond);

void BM_BudgetRefuseWalls20000(benchmark::State& state) { loadWalls(state, 20000, false, true, 0); }
BENCHMARK(BM_BudgetRefuseWalls20000)->Unit(benchmark::kMillisecond);

void BM_BudgetLoadSpread4000(benchmark::State& state) { loadWalls(state, 4000, true, false); }
BENCHMARK(BM_BudgetLoadSpread4000)->Unit(benchmark::kMillisecond);

void BM_BudgetLoadPile200(benchmark::State& state) { loadWalls(state, 200, false, false); }
BENCHMARK(BM_BudgetLoadPile200)->Unit(benchmark::kMillisecond);

void BM_BudgetDynamicPile200(benchmark::State& state) { loadWalls(state, 200, false, false, 60, true); }
BENCHMARK(BM_BudgetDynamicPile200)->Unit(benchmark::kMillisecond);

}  // namespace
