// One physics step of a settled level: 200 dynamic shapes resting in 5 cups of static box walls,
// each cup with a trigger area inside. Stepped through the engine (components, trigger
// tracking, pose sync and write-back) and through Box2D alone, in the same run, so that the
// ratio engine / raw is the cost of our layer.
//
//   BM_PhysicsStepEngine            Engine::frame() with a fixed 1/60 s clock: one physics step
//                                   plus the frame's own passes over the components
//   BM_PhysicsStepEngineFixedStep   Physics2D::fixedStep(1/60) alone
//   BM_PhysicsStepEngineFixedStepOtherMove
//                                   the same while code moves one object without physics every
//                                   step (as a tween would): every body's transforms are looked at
//   BM_PhysicsStepEngineFixedStepListeners
//                                   the same world with a component on every shape and area that
//                                   counts its onTriggerStay calls (400 calls a step go out)
//   BM_PhysicsStepRawBox2D          b2World::Step on the same bodies and shapes, the cups'
//                                   areas as Box2D sensors (Box2D's own way to get triggers)
//   BM_PhysicsStepRawBox2DNoSensors the same without the sensor fixtures: the honest baseline,
//                                   since the engine's contact filter never lets its trigger
//                                   fixtures make contacts
//
// These settle the world for 10 simulated seconds before it is timed: every shape is asleep.
// The *Moving variants time the first second after the same shapes are dropped from 3 units
// above their resting places (every body awake, tumbling into the cups): one iteration is 60
// steps of a freshly built world (the building is not timed).

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <memory>
#include <vector>

#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/scene/engine.h"

namespace {

constexpr int kCups = 5;
constexpr int kShapesPerCup = 40;
constexpr int kSettleSteps = 600;
constexpr float kDt = 1.0f / 60.0f;

struct Box {
  float x, y, w, h;
};

// The level, as plain numbers both versions build from.
struct Level {
  std::vector<Box> walls, areas;
  struct Shape {
    float x, y;
    bool round;
  };
  std::vector<Shape> shapes;

  Level() {
    for (int c = 0; c < kCups; ++c) {
      const float cx = -8.0f + 4.0f * static_cast<float>(c);
      walls.push_back({cx, 0.0f, 3.2f, 0.2f});
      walls.push_back({cx - 1.5f, 2.0f, 0.2f, 4.0f});
      walls.push_back({cx + 1.5f, 2.0f, 0.2f, 4.0f});
      areas.push_back({cx, 2.0f, 2.8f, 3.8f});
      for (int i = 0; i < kShapesPerCup; ++i) {
        const float x = cx - 1.0f + 0.5f * static_cast<float>(i % 5);
        const float y = 0.5f + 0.45f * static_cast<float>(i / 5);
        shapes.push_back({x, y, i % 2 == 1});
      }
    }
  }
};

constexpr float kShapeHalf = 0.19f;

// Hears the stays a cup or a shape of the game would.
struct StayCounter : engine::Component {
  int stays = 0;
  void onTriggerStay(engine::Collider&) override { ++stays; }
};

constexpr float kDrop = 3.0f;  // height the moving variants drop the shapes from
constexpr int kMovingSteps = 60;

struct EngineWorld {
  engine::Engine eng;
  engine::Physics2D& physics = eng.emplace<engine::Physics2D>();
  std::vector<engine::Rigidbody2D*> bodies;

  explicit EngineWorld(bool listeners = false, bool moving = false) {
    Level level;
    auto place = [&](const char* name, float x, float y) -> engine::SceneObject& {
      engine::SceneObject& o = eng.scene().createObject(name);
      o.transform().setPosition({x, y, 0});
      return o;
    };
    for (const Box& b : level.walls) place("wall", b.x, b.y).addComponent<engine::BoxCollider2D>().setSize({b.w, b.h});
    for (const Box& b : level.areas) {
      engine::SceneObject& o = place("area", b.x, b.y);
      auto& area = o.addComponent<engine::BoxCollider2D>();
      area.setSize({b.w, b.h});
      area.setTrigger(true);
      if (listeners) o.addComponent<StayCounter>();
    }
    for (const Level::Shape& s : level.shapes) {
      engine::SceneObject& o = place("shape", s.x, s.y + (moving ? kDrop : 0.0f));
      bodies.push_back(&o.addComponent<engine::Rigidbody2D>());
      if (s.round) o.addComponent<engine::CircleCollider2D>().setRadius(kShapeHalf);
      else o.addComponent<engine::BoxCollider2D>().setSize({2 * kShapeHalf, 2 * kShapeHalf});
      if (listeners) o.addComponent<StayCounter>();
    }
    for (int i = 0; i < (moving ? 1 : kSettleSteps); ++i) eng.frame();  // one frame binds the bodies
  }
  int awake() const {
    int n = 0;
    for (auto* b : bodies) n += b->isAwake();
    return n;
  }
};

struct RawWorld {
  b2World world{b2Vec2(0.0f, -9.81f)};
  std::vector<b2Body*> bodies;

  explicit RawWorld(bool sensors, bool moving = false) {
    Level level;
    // Same creation order as the engine: rigid bodies when their component is enabled, then
    // every shape in collider order (a lone collider gets its static body as it is bound).
    for (const Level::Shape& s : level.shapes) {
      b2BodyDef def;
      def.type = b2_dynamicBody;
      def.position.Set(s.x, s.y + (moving ? kDrop : 0.0f));
      def.angularDamping = 0.05f;
      bodies.push_back(world.CreateBody(&def));
    }
    auto staticBox = [&](const Box& b, bool sensor) {
      b2BodyDef def;
      def.position.Set(b.x, b.y);
      b2Body* body = world.CreateBody(&def);
      b2PolygonShape shape;
      const b2Vec2 corners[4] = {{-b.w / 2, -b.h / 2}, {b.w / 2, -b.h / 2}, {b.w / 2, b.h / 2}, {-b.w / 2, b.h / 2}};
      shape.Set(corners, 4);
      b2FixtureDef fd;
      fd.shape = &shape;
      fd.density = 1;
      fd.friction = 0.4f;
      fd.isSensor = sensor;
      body->CreateFixture(&fd);
    };
    for (const Box& b : level.walls) staticBox(b, false);
    if (sensors)
      for (const Box& b : level.areas) staticBox(b, true);
    for (size_t i = 0; i < level.shapes.size(); ++i) {
      b2PolygonShape box;
      const float h = kShapeHalf;
      const b2Vec2 corners[4] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
      box.Set(corners, 4);
      b2CircleShape circle;
      circle.m_radius = kShapeHalf;
      b2FixtureDef fd;
      fd.shape = level.shapes[i].round ? static_cast<b2Shape*>(&circle) : &box;
      fd.density = 1;
      fd.friction = 0.4f;
      bodies[i]->CreateFixture(&fd);
    }
    for (int i = 0; i < (moving ? 1 : kSettleSteps); ++i) world.Step(kDt, 8, 3);
  }
  int awake() const {
    int n = 0;
    for (auto* b : bodies) n += b->IsAwake();
    return n;
  }
};

void BM_PhysicsStepEngine(benchmark::State& state) {
  engine::Log::setEcho(false);
  EngineWorld w;
  for (auto _ : state) w.eng.frame();
  state.counters["awake"] = w.awake();
}
BENCHMARK(BM_PhysicsStepEngine)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepEngineFixedStep(benchmark::State& state) {
  engine::Log::setEcho(false);
  EngineWorld w;
  for (auto _ : state) w.physics.fixedStep(kDt);
  state.counters["awake"] = w.awake();
}
BENCHMARK(BM_PhysicsStepEngineFixedStep)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepEngineFixedStepOtherMove(benchmark::State& state) {
  engine::Log::setEcho(false);
  EngineWorld w;
  engine::SceneObject& label = w.eng.scene().createObject("label");
  float x = 0;
  for (auto _ : state) {
    label.transform().setPosition({x += 0.01f, 0, 0});
    w.physics.fixedStep(kDt);
  }
  state.counters["awake"] = w.awake();
}
BENCHMARK(BM_PhysicsStepEngineFixedStepOtherMove)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepEngineFixedStepListeners(benchmark::State& state) {
  engine::Log::setEcho(false);
  EngineWorld w(true);
  for (auto _ : state) w.physics.fixedStep(kDt);
  state.counters["awake"] = w.awake();
}
BENCHMARK(BM_PhysicsStepEngineFixedStepListeners)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepRawBox2D(benchmark::State& state) {
  RawWorld w(true);
  for (auto _ : state) w.world.Step(kDt, 8, 3);
  state.counters["awake"] = w.awake();
}
BENCHMARK(BM_PhysicsStepRawBox2D)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepRawBox2DNoSensors(benchmark::State& state) {
  RawWorld w(false);
  for (auto _ : state) w.world.Step(kDt, 8, 3);
  state.counters["awake"] = w.awake();
}
BENCHMARK(BM_PhysicsStepRawBox2DNoSensors)->Unit(benchmark::kMicrosecond);

// One second of falling shapes in a freshly built world; only the steps are timed.
template <class World, class Make, class Step>
void movingSteps(benchmark::State& state, Make make, Step step) {
  engine::Log::setEcho(false);
  int awake = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      std::unique_ptr<World> w = make();
      state.ResumeTiming();
      for (int i = 0; i < kMovingSteps; ++i) step(*w);
      state.PauseTiming();
      awake = w->awake();
    }
    state.ResumeTiming();
  }
  state.counters["awake"] = awake;
}

void BM_PhysicsStepEngineMoving(benchmark::State& state) {
  movingSteps<EngineWorld>(
      state, [] { return std::make_unique<EngineWorld>(false, true); }, [](EngineWorld& w) { w.eng.frame(); });
}
BENCHMARK(BM_PhysicsStepEngineMoving)->Unit(benchmark::kMillisecond);

void BM_PhysicsStepEngineFixedStepMoving(benchmark::State& state) {
  movingSteps<EngineWorld>(
      state, [] { return std::make_unique<EngineWorld>(false, true); }, [](EngineWorld& w) { w.physics.fixedStep(kDt); });
}
BENCHMARK(BM_PhysicsStepEngineFixedStepMoving)->Unit(benchmark::kMillisecond);

void BM_PhysicsStepRawBox2DNoSensorsMoving(benchmark::State& state) {
  movingSteps<RawWorld>(
      state, [] { return std::make_unique<RawWorld>(false, true); }, [](RawWorld& w) { w.world.Step(kDt, 8, 3); });
}
BENCHMARK(BM_PhysicsStepRawBox2DNoSensorsMoving)->Unit(benchmark::kMillisecond);

}  // namespace
