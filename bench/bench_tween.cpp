// Tween library: cost of one frame's step per live tween, against a baseline in which every tween
// is its own heap object driven through std::function (the usual shape of a tween in a managed
// engine); and the cost of making and completing many short tweens, with a count of the heap
// allocations made while doing it.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "platform/scene/engine.h"
#include "platform/tween/tweens.h"

// Counts every operator new of the program, so the churn benchmark can report allocations per
// frame. The count is only read by BM_TweenChurn.
namespace {
size_t g_allocations = 0;
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Nanoseconds per tween and frame, for `n` tweens stepped once per iteration.
benchmark::Counter nsPerTween(const benchmark::State& state, int n) {
  return benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()) * 1e-9,
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct World {
  engine::Engine eng;
  engine::Tweens& tweens = eng.emplace<engine::Tweens>(eng);
  std::vector<engine::SceneObject*> objects;
  explicit World(int n) {
    objects.reserve(n);
    for (int i = 0; i < n; ++i) {
      engine::SceneObject& o = eng.scene().createObject("o");
      o.transform().setPosition({static_cast<float>(i % 100), static_cast<float>(i / 100), 0});
      objects.push_back(&o);
    }
  }
};

// Our library: one endless back-and-forth position tween per object, default ease.
void BM_TweenUpdate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  World w(n);
  for (engine::SceneObject* o : w.objects)
    w.tweens.move(o->transform(), o->transform().position() + glm::vec3(3, 1, 0), 0.5f + (o->creationIndex() % 7) * 0.1f)
        .setLoops(-1, engine::LoopKind::BackAndForth);
  w.tweens.advance(0);
  for (auto _ : state) {
    w.tweens.advance(kFrame);
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_tween"] = nsPerTween(state, n);
  benchmark::DoNotOptimize(w.objects.back()->transform().position());
}
BENCHMARK(BM_TweenUpdate)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Baseline: the same tweens, each a separately allocated object holding std::function callbacks
// (its step and its setter), driven through a list of std::function, with the same checked
// reference to its target and the same ease.
struct HeapTween {
  engine::Ref<engine::SceneObject> target;
  glm::vec3 start, change;
  float duration, elapsed = 0;
  bool back = false;
  std::function<void(const glm::vec3&)> setter;
};

void BM_TweenUpdateBaseline(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  World w(n);
  std::vector<std::unique_ptr<HeapTween>> owned;
  std::vector<std::function<void(float)>> drivers;
  for (engine::SceneObject* o : w.objects) {
    auto t = std::make_unique<HeapTween>();
    t->target = engine::Ref<engine::SceneObject>(o);
    t->start = o->transform().position();
    t->change = glm::vec3(3, 1, 0);
    t->duration = 0.5f + (o->creationIndex() % 7) * 0.1f;
    engine::Transform* tr = &o->transform();
    t->setter = [tr](const glm::vec3& p) { tr->setPosition(p); };
    HeapTween* raw = t.get();
    drivers.emplace_back([raw](float dt) {
      if (!raw->target) return;
      raw->elapsed += dt;
      while (raw->elapsed >= raw->duration) {
        raw->elapsed -= raw->duration;
        raw->back = !raw->back;
      }
      float u = raw->elapsed / raw->duration;
      if (raw->back) u = 1 - u;
      raw->setter(raw->start + raw->change * engine::evaluateEase(engine::kDefaultEase, u, {0, 0}));
    });
    owned.push_back(std::move(t));
  }
  for (auto _ : state) {
    for (auto& d : drivers) d(kFrame);
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_tween"] = nsPerTween(state, n);
}
BENCHMARK(BM_TweenUpdateBaseline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One frame of a heavy fire-and-forget load: 10,000 tweens made and completed (they last one
// frame), with the pool warmed up first. Reports heap allocations per frame and pool growth.
void BM_TweenChurn(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  World w(1000);
  auto frame = [&] {
    for (int i = 0; i < n; ++i)
      w.tweens.move(w.objects[i % w.objects.size()]->transform(), {1, 2, 0}, kFrame).setAutoKill();
    w.tweens.advance(kFrame);
  };
  for (int i = 0; i < 5; ++i) frame();  // warm-up: the pool reaches its size
  const size_t capacity = w.tweens.capacity();
  const size_t allocationsBefore = g_allocations;
  for (auto _ : state) frame();
  state.counters["allocs_per_frame"] =
      static_cast<double>(g_allocations - allocationsBefore) / static_cast<double>(state.iterations());
  state.counters["pool_growth"] = static_cast<double>(w.tweens.capacity() - capacity);
  state.counters["ns_per_tween"] = nsPerTween(state, n);
  if (w.tweens.liveCount() != 0) state.SkipWithError("tweens were left alive");
}
BENCHMARK(BM_TweenChurn)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
