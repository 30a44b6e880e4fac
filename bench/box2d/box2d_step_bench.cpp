// Box2D's own step on one world, built twice: cupful_box2d_bench links the Box2D the game uses
// (scripts/native-libs: Debian's source without the profile timers, the game's float functions)
// and cupful_box2d_bench_debian links Debian's shared libbox2d. bench/box2d/compare runs both in
// one go and prints the ratios.
//
// The world: 5 cups of static box walls with 40 shapes each (boxes and circles, as a level's).
//   BM_Box2DStepMoving   the first second after the shapes are dropped from 3 units above their
//                        resting places (every body awake): 60 steps of a freshly built world
//   BM_Box2DStepAtRest   one step of the same world settled for 10 s (every body asleep)
// cupful_box2d_bench also times the float functions against the C library's (BM_Float*).

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <memory>
#include <vector>

#ifdef CUPFUL_OWN_BOX2D
#include "platform/math/float_math.h"
#endif

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kHalf = 0.19f;

struct World {
  b2World world{b2Vec2(0.0f, -9.81f)};

  explicit World(bool dropped) {
    auto box = [&](float x, float y, float w, float h) {
      b2BodyDef def;
      def.position.Set(x, y);
      b2PolygonShape shape;
      shape.SetAsBox(w / 2, h / 2);
      world.CreateBody(&def)->CreateFixture(&shape, 1.0f);
    };
    for (int c = 0; c < 5; ++c) {
      const float cx = -8.0f + 4.0f * static_cast<float>(c);
      box(cx, 0.0f, 3.2f, 0.2f);
      box(cx - 1.5f, 2.0f, 0.2f, 4.0f);
      box(cx + 1.5f, 2.0f, 0.2f, 4.0f);
      for (int i = 0; i < 40; ++i) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(cx - 1.0f + 0.5f * static_cast<float>(i % 5),
                         0.5f + 0.45f * static_cast<float>(i / 5) + (dropped ? 3.0f : 0.0f));
        def.angularDamping = 0.05f;
        b2Body* body = world.CreateBody(&def);
        b2PolygonShape square;
        square.SetAsBox(kHalf, kHalf);
        b2CircleShape circle;
        circle.m_radius = kHalf;
        b2FixtureDef fd;
        fd.shape = i % 2 ? static_cast<b2Shape*>(&circle) : &square;
        fd.density = 1;
        fd.friction = 0.4f;
        body->CreateFixture(&fd);
      }
    }
  }
  void step() { world.Step(kDt, 8, 3); }
};

void BM_Box2DStepMoving(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<World>(true);
    state.ResumeTiming();
    for (int i = 0; i < 60; ++i) w->step();
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Box2DStepMoving)->Unit(benchmark::kMillisecond);

void BM_Box2DStepAtRest(benchmark::State& state) {
  World w(false);
  for (int i = 0; i < 600; ++i) w.step();
  for (auto _ : state) w.step();
}
BENCHMARK(BM_Box2DStepAtRest)->Unit(benchmark::kMicrosecond);

#ifdef CUPFUL_OWN_BOX2D
// 1024 angles of play's range per iteration, through the game's functions and the C library's
// (std::sin and std::atan2 of a float call it; box2d_math.h renames only the C names).
template <class F>
void floats(benchmark::State& state, F f) {
  std::vector<float> in(1024);
  for (size_t i = 0; i < in.size(); ++i) in[i] = -10.0f + 20.0f * static_cast<float>(i) / 1024.0f;
  for (auto _ : state) {
    float sum = 0;
    for (float x : in) sum += f(x);
    benchmark::DoNotOptimize(sum);
  }
}
void BM_FloatSinOurs(benchmark::State& s) { floats(s, [](float x) { return engine::fmath::sin(x); }); }
void BM_FloatSinLibrary(benchmark::State& s) { floats(s, [](float x) { return std::sin(x); }); }
void BM_FloatAtan2Ours(benchmark::State& s) { floats(s, [](float x) { return engine::fmath::atan2(x, 1.5f); }); }
void BM_FloatAtan2Library(benchmark::State& s) { floats(s, [](float x) { return std::atan2(x, 1.5f); }); }
BENCHMARK(BM_FloatSinOurs);
BENCHMARK(BM_FloatSinLibrary);
BENCHMARK(BM_FloatAtan2Ours);
BENCHMARK(BM_FloatAtan2Library);
#endif

}  // namespace
