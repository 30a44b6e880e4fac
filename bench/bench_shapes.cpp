// Costs of the shapes' components in a level frame, against the same physics world without
// them, and of the read-outs the cups make of every shape.

#include <benchmark/benchmark.h>

#include "core/game_state_machine.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/scene/engine.h"
#include "shapes/shape.h"
#include "shapes/spawn_starter.h"
#include "shapes/spawner.h"

namespace {

// A floor and `n` boxes on a grid above it, stepped until they have settled. With
// `gameComponents` every box is a thrown shape (Shape, ShapeGrow, PrecalculatedShapeSquare)
// and the scene has a state machine, a spawn starter with its spawner and the spawn provider.
struct Pile {
  engine::Engine eng;
  std::vector<cupful::Shape*> shapes;

  Pile(int n, bool gameComponents) {
    eng.emplace<engine::Input>();
    eng.emplace<engine::Physics2D>();
    engine::SceneObject& floor = eng.scene().createObject("floor");
    floor.transform().setPosition({0, -1, 0});
    floor.addComponent<engine::BoxCollider2D>().setSize({60, 1});
    if (gameComponents) {
      eng.scene().createObject("machine").addComponent<cupful::GameStateMachine>().CurrentState(cupful::GameState::Running);
      engine::SceneObject& s = eng.scene().createObject("spawner");
      s.addComponent<cupful::RandomObjectSpawner>();
      s.addComponent<cupful::ShapeSpawnStarter>();
      eng.scene().createObject("provider").addComponent<cupful::ShapeSpawnProvider>();
    }
    for (int i = 0; i < n; ++i) {
      engine::SceneObject& o = eng.scene().createObject("box");
      o.transform().setPosition({-25.0f + (i % 50), 0.5f + 1.1f * (i / 50), 0});
      o.transform().setLocalScale({0.8f, 0.8f, 1});
      o.addComponent<engine::Rigidbody2D>();
      o.addComponent<engine::BoxCollider2D>();
      if (gameComponents) {
        o.addComponent<cupful::PrecalculatedShapeSquare>();
        shapes.push_back(&o.addComponent<cupful::Shape>());
        o.addComponent<cupful::ShapeGrow>();
      }
    }
    for (int i = 0; i < 300; ++i) eng.frame();  // thrown on the second frame, then settle
  }
};

// Baseline: a frame of the settled pile with bodies and boxes only.
void BM_PileFramePhysicsOnly(benchmark::State& state) {
  Pile pile(static_cast<int>(state.range(0)), false);
  for (auto _ : state) pile.eng.frame();
}
BENCHMARK(BM_PileFramePhysicsOnly)->Arg(200);

// The same frame when every box is a thrown shape and the spawn input runs.
void BM_PileFrameWithShapes(benchmark::State& state) {
  Pile pile(static_cast<int>(state.range(0)), true);
  for (auto _ : state) pile.eng.frame();
}
BENCHMARK(BM_PileFrameWithShapes)->Arg(200);

// IsMoving and Area of every shape of the pile: what the cups read of the shapes they hold.
void BM_ShapeReadouts(benchmark::State& state) {
  Pile pile(static_cast<int>(state.range(0)), true);
  for (auto _ : state) {
    float area = 0;
    int moving = 0;
    for (const cupful::Shape* s : pile.shapes) {
      moving += s->IsMoving();
      area += s->Area();
    }
    benchmark::DoNotOptimize(area);
    benchmark::DoNotOptimize(moving);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ShapeReadouts)->Arg(200);

}  // namespace
