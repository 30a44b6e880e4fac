// Costs of the scene runtime: per-frame component steps, events, find-by-type, scene loading.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "platform/data/scene_files.h"
#include "platform/scene/engine.h"
#include "platform/scene/event.h"
#include "platform/scene/registry.h"

namespace {

struct Empty : engine::Component {
  void update() override {}
};
struct Marker : engine::Component {
  float weight = 1;
};
struct Other : engine::Component {};

// Per-frame cost of N components whose update() does nothing (the whole frame, divided by N).
void BM_ComponentUpdate(benchmark::State& state) {
  engine::Engine eng;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) eng.scene().createObject("o").addComponent<Empty>();
  eng.frame();
  for (auto _ : state) eng.frame();
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ns_per_component"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ComponentUpdate)->Arg(10000);

// One raise of an event with 10 subscribers.
void BM_EventRaise(benchmark::State& state) {
  engine::Event<int> ev;
  int sum = 0;
  for (int i = 0; i < 10; ++i) ev.subscribe([&sum](int v) { sum += v; });
  for (auto _ : state) {
    ev.raise(1);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_EventRaise);

// Find the first component of a type that sits on the last of 1,000 objects.
void BM_FindByType(benchmark::State& state) {
  engine::Engine eng;
  for (int i = 0; i < 999; ++i) eng.scene().createObject("o").addComponent<Other>();
  eng.scene().createObject("target").addComponent<Marker>();
  for (auto _ : state) benchmark::DoNotOptimize(eng.scene().find<Marker>());
}
BENCHMARK(BM_FindByType);

// The same find right after the scene changed (an object was added), so it scans.
void BM_FindByTypeAfterChange(benchmark::State& state) {
  engine::Engine eng;
  for (int i = 0; i < 999; ++i) eng.scene().createObject("o").addComponent<Other>();
  eng.scene().createObject("target").addComponent<Marker>();
  for (auto _ : state) {
    eng.scene().structureChanged();
    benchmark::DoNotOptimize(eng.scene().find<Marker>());
  }
}
BENCHMARK(BM_FindByTypeAfterChange);

// Load a scene file of 500 objects (parse, build, awake) in place of the current scene.
void BM_SceneLoad500(benchmark::State& state) {
  static bool registered = false;
  if (!registered) {
    registered = true;
    engine::ComponentRegistry::global().add<Marker>("BenchMarker").field("weight", &Marker::weight);
  }
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("cupful-bench-scenes-" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  {
    nlohmann::json objects = nlohmann::json::array();
    for (int i = 0; i < 500; ++i) {
      nlohmann::json o = {{"id", "o" + std::to_string(i)},
                          {"position", {i % 20, i / 20, 0}},
                          {"components", {{{"type", "BenchMarker"}, {"weight", i * 0.5}}}}};
      if (i % 5) o["parent"] = "o" + std::to_string(i - i % 5);
      objects.push_back(o);
    }
    std::ofstream(dir / "scenes" / "Big.json") << nlohmann::json{{"objects", objects}}.dump();
  }
  engine::Engine eng;
  eng.setSceneSource(std::make_shared<engine::SceneFileSource>(dir));
  for (auto _ : state) {
    std::string err;
    if (!eng.loadSceneNow("Big", &err)) state.SkipWithError(err.c_str());
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_SceneLoad500)->Unit(benchmark::kMillisecond);

}  // namespace
