// One engine frame of a settled level: 5 cups of static walls with a trigger inside, 40 resting
// shapes in each (dynamic bodies with Shape and PrecalculatedShapeSquare), so 200 in all.
//
//   BM_CupLevelFramePhysicsOnly  (baseline) the world and the shapes, no cup component
//   BM_CupLevelFrameWithCups     the same with a CupSquareCalculator on each cup (its full
//                                check every frame, which stops at the area: these cups never
//                                fill), an empty fill line, the win rule, the cup totals, the
//                                fill bar and the points text
//   BM_CupLevelFrameOpenCup      the baseline plus one open cup that lists all 200 shapes and
//                                recounts them every 0.1 s (one frame in six)
//
// Every variant settles for 10 simulated seconds before it is timed; the ratio against the
// baseline is the cost of the cup components.

#include <benchmark/benchmark.h>

#include "cups/cup_calculators.h"
#include "cups/fill_feedback.h"
#include "cups/win_rules.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/scene/engine.h"
#include "platform/ui/graphic.h"
#include "shapes/shape.h"

namespace {

constexpr int kCups = 5;
constexpr int kShapesPerCup = 40;
constexpr int kSettleFrames = 600;

enum class Variant { PhysicsOnly, WithCups, OpenCup };

struct CupLevel {
  engine::Engine eng;
  std::vector<cupful::Shape*> shapes;

  explicit CupLevel(Variant v) {
    engine::Log::setEcho(false);
    eng.emplace<engine::Physics2D>();
    engine::Scene& scene = eng.scene();
    scene.createObject("machine").addComponent<cupful::GameStateMachine>();
    if (v == Variant::WithCups) {
      engine::SceneObject& line = scene.createObject("line");
      line.transform().setPosition({0, 6, 0});
      auto& box = line.addComponent<engine::BoxCollider2D>();
      box.setTrigger(true);
      box.setSize({20, 0.6f});
      line.addComponent<cupful::CheckFullLine>();
    }
    for (int c = 0; c < kCups; ++c) {
      const float cx = -8.0f + 4.0f * static_cast<float>(c);
      engine::SceneObject& cup = scene.createObject("cup");
      cup.transform().setPosition({cx, 0, 0});
      auto wall = [&](float x, float y, float w, float h) {
        engine::SceneObject& o = scene.createObject("wall", &cup);
        o.transform().setLocalPosition({x, y, 0});
        o.addComponent<engine::BoxCollider2D>().setSize({w, h});
      };
      wall(0, 0, 3.2f, 0.2f);
      wall(-1.5f, 2, 0.2f, 4);
      wall(1.5f, 2, 0.2f, 4);
      auto& inside = cup.addComponent<engine::BoxCollider2D>();
      inside.setTrigger(true);
      inside.setSize({2.8f, 3.8f});
      inside.setOffset({0, 2});
      if (v == Variant::WithCups) cup.addComponent<cupful::CupSquareCalculator>().precalculatedCupSquare = 1000;
      for (int i = 0; i < kShapesPerCup; ++i) {
        engine::SceneObject& s = scene.createObject("shape");
        s.setActive(false);
        s.transform().setPosition({cx - 1.0f + 0.5f * static_cast<float>(i % 5), 0.5f + 0.45f * static_cast<float>(i / 5), 0});
        s.transform().setLocalScale({0.4f, 0.4f, 1});
        s.addComponent<engine::Rigidbody2D>();
        s.addComponent<engine::BoxCollider2D>();
        s.addComponent<cupful::PrecalculatedShapeSquare>();
        shapes.push_back(&s.addComponent<cupful::Shape>());
        s.setActive(true);
      }
    }
    if (v == Variant::WithCups) {
      scene.createObject("win").addComponent<cupful::FillAllCupsToWin>();
      scene.createObject("totals").addComponent<cupful::CupSquareCalculatorProvider>();
      engine::SceneObject& fill = scene.createObject("fill");
      scene.createObject("bar").addComponent<cupful::SquareBar>().barFill = &fill;
      engine::SceneObject& points = scene.createObject("points");
      points.addComponent<engine::Text>();
      points.addComponent<cupful::ShapePointsText>();
    }
    if (v == Variant::OpenCup) {
      auto& open = scene.createObject("open").addComponent<cupful::CupExpandedSquareCalculator>();
      open.precalculatedCupSquare = 1000;
      for (cupful::Shape* s : shapes) open.AddShape(&s->gameObject());
    }
    for (int i = 0; i < kSettleFrames; ++i) eng.frame();
  }
};

void runFrames(benchmark::State& state, Variant v) {
  CupLevel level(v);
  for (auto _ : state) level.eng.frame();
  state.SetItemsProcessed(state.iterations());
}

void BM_CupLevelFramePhysicsOnly(benchmark::State& state) { runFrames(state, Variant::PhysicsOnly); }
void BM_CupLevelFrameWithCups(benchmark::State& state) { runFrames(state, Variant::WithCups); }
void BM_CupLevelFrameOpenCup(benchmark::State& state) { runFrames(state, Variant::OpenCup); }

}  // namespace

BENCHMARK(BM_CupLevelFramePhysicsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CupLevelFrameWithCups)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CupLevelFrameOpenCup)->Unit(benchmark::kMicrosecond);
