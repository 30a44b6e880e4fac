// Whole levels, headless: a playthrough of level 1 by its win script, and the frame cost of a
// level full of resting shapes.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/run.h"
#include "core/game_state_machine.h"
#include "platform/data/data_assets.h"
#include "platform/math/random.h"
#include "platform/platform.h"
#include "platform/scene/engine.h"
#include "platform/storage/pref_store.h"
#include "platform/storage/save_store.h"

namespace {

namespace fs = std::filesystem;

// An engine as the program makes it headless, with the preference store in memory.
std::unique_ptr<engine::Engine> makeEngine(const std::string& script) {
  cupful::app::registerAllComponents();
  engine::DataAssets::setDirectory(fs::path(CUPFUL_ASSET_DIR) / "data");
  auto eng = std::make_unique<engine::Engine>(std::make_unique<engine::FixedClock>(1.0 / 60.0));
  engine::Random::seed(0);
  auto& prefs = eng->add(engine::PrefStore::openInMemory());
  eng->emplace<engine::SaveStore>(prefs);
  engine::PlatformConfig config;
  config.scriptFile = script;
  std::string error;
  if (!engine::installPlatform(*eng, config, error)) return nullptr;
  return eng;
}

// Level 1 from loading to the win by tests/levels/Level1.win.json, no frame drawn. Reports
// simulated frames per second of wall time.
void BM_PlayLevel1(benchmark::State& state) {
  const std::string script = std::string(CUPFUL_SOURCE_DIR) + "/tests/levels/Level1.win.json";
  int64_t frames = 0;
  bool won = true;
  for (auto _ : state) {
    auto eng = makeEngine(script);
    std::string error;
    if (!eng || !eng->loadSceneNow("Level1", &error)) {
      state.SkipWithError("could not start level 1");
      return;
    }
    auto* machine = eng->scene().find<cupful::GameStateMachine>();
    int i = 0;
    for (; i < 1200 && machine->CurrentState() != cupful::GameState::Win; ++i) eng->frame(false);
    won = won && machine->CurrentState() == cupful::GameState::Win;
    frames += i;
  }
  if (!won) state.SkipWithError("the script did not win level 1");
  state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["times_real_time"] =
      benchmark::Counter(static_cast<double>(frames) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayLevel1)->Unit(benchmark::kMillisecond);

// One frame of level 1 holding 300 shapes that have come to rest (most asleep), after they
// settled. Baseline in the same run: the same level with no shapes.
void levelFrame(benchmark::State& state, int shapes) {
  auto eng = makeEngine("");
  std::string error;
  if (!eng || !eng->loadSceneNow("Level1", &error)) {
    state.SkipWithError("could not start level 1");
    return;
  }
  const char* kinds[] = {"ShapeSquare", "ShapeCircle", "ShapeTriangle"};
  for (int i = 0; i < shapes; ++i) {
    engine::SceneObject* s = eng->instantiate(kinds[i % 3]);
    s->transform().setPosition({-2.4f + 0.32f * (i % 16), -4.2f + 0.34f * (i / 16), 0});
    s->transform().setLocalScale({0.3f, 0.3f, 1});
  }
  for (int i = 0; i < 900; ++i) eng->frame(false);  // thrown on their second frame, then settle
  for (auto _ : state) eng->frame(false);
  state.counters["shapes"] = shapes;
}
void BM_LevelFrame300Shapes(benchmark::State& state) { levelFrame(state, 300); }
void BM_LevelFrameNoShapes(benchmark::State& state) { levelFrame(state, 0); }
BENCHMARK(BM_LevelFrameNoShapes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelFrame300Shapes)->Unit(benchmark::kMicrosecond);

}  // namespace
