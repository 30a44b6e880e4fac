#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>

#include "core/game_state_machine.h"
#include "platform/input/input.h"
#include "platform/math/random.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/physics/rigidbody3d.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/engine.h"
#include "platform/tween/tween_list.h"
#include "platform/tween/tweens.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "shapes/shape.h"
#include "shapes/spawn_modifiers.h"
#include "shapes/spawn_seams.h"
#include "shapes/spawn_starter.h"
#include "shapes/spawner.h"
#include "economy/suggestions.h"
#include "test_support.h"

using cupful::GameState;
using engine::InputEvent;
using engine::SceneObject;
using testing::ElementsAre;
using testing_support::stage;

namespace {

// A fill line and an advertisement whose state the test sets.
struct FakeFillLine : engine::Component, cupful::IFillLineState {
  int shapes = 0;
  int ShapesNumber() const override { return shapes; }
};
struct FakeAd : engine::Component, cupful::IAdState {
  bool showing = false;
  bool AdStarted() const override { return showing; }
};

// A level's play field: a 540 × 960 window seen by a camera at the origin (half-height 5, so
// 96 pixels per unit), input from a queue, physics, a state machine, and templates built in
// code: "Dot" (an empty object) and "Box" (a held shape: kinematic body, box, area, growth).
struct ShapesTest : ::testing::Test {
  std::shared_ptr<testing_support::CodeSceneSource> source = std::make_shared<testing_support::CodeSceneSource>();
  engine::Engine eng{std::make_unique<engine::FixedClock>(0.02)};
  engine::Screen& screen = eng.emplace<engine::Screen>(540, 960);
  engine::Input& input = eng.emplace<engine::Input>();
  engine::Physics2D& physics = eng.emplace<engine::Physics2D>();
  engine::QueuedInputBackend* queue = nullptr;
  cupful::GameStateMachine& machine = eng.scene().createObject("machine").addComponent<cupful::GameStateMachine>();
  engine::Camera& camera = eng.scene().createObject("camera").addComponent<engine::Camera>();

  // Shape template settings.
  glm::vec3 boxScale{1.0f};
  std::optional<engine::SpriteShape> boxLook;  // drawn as this, 1 x 1, when set
  float growSpeed = 1, rotSpeed = 90;
  bool randomize = false;

  // Every spawn: which spawner, which object.
  std::vector<std::pair<std::string, SceneObject*>> spawned;

  ShapesTest() {
    eng.setSceneSource(source);
    auto q = std::make_unique<engine::QueuedInputBackend>();
    queue = q.get();
    input.setBackend(std::move(q));
    source->templates["Dot"] = [](engine::StagedObjects& s) { stage(s, "Dot"); };
    source->templates["Pushed"] = [](engine::StagedObjects& s) {
      stage(s, "Pushed").addComponent<engine::Rigidbody3D>().useGravity = false;
    };
    source->templates["Box"] = [this](engine::StagedObjects& s) {
      SceneObject& o = stage(s, "Box");
      o.transform().setLocalScale(boxScale);
      o.addComponent<engine::Rigidbody2D>().setBodyType(engine::BodyType::Kinematic);
      o.addComponent<engine::BoxCollider2D>();
      if (boxLook) o.addComponent<engine::SpriteRenderer>().shape = *boxLook;
      o.addComponent<cupful::PrecalculatedShapeSquare>();
      o.addComponent<cupful::Shape>();
      auto& g = o.addComponent<cupful::ShapeGrow>();
      g.growSpeed = growSpeed;
      g.rotSpeed = rotSpeed;
      g.randomizeDirection = randomize;
    };
  }

  glm::vec2 px(glm::vec2 world) const { return camera.worldToScreen(glm::vec3(world, 0.0f)); }

  // A spawner object: a RandomObjectSpawner of `tmpl` and, with `starter`, a ShapeSpawnStarter.
  SceneObject& spawner(const std::string& name, glm::vec3 pos, float radius = 1, const char* tmpl = "Dot",
                       bool starter = true) {
    SceneObject& o = eng.scene().createObject(name);
    o.transform().setPosition(pos);
    o.setActive(false);
    auto& sp = o.addComponent<cupful::RandomObjectSpawner>();
    sp.templates = {engine::TemplateRef{tmpl}};
    if (starter) {
      auto& st = o.addComponent<cupful::ShapeSpawnStarter>();
      st.spawnerRadius = radius;
      st.delayToNextSpawn = 0.1f;
    }
    o.setActive(true);
    sp.ObjectSpawned.subscribe([this, name](SceneObject* s) { spawned.emplace_back(name, s); });
    return o;
  }
  cupful::ShapeSpawnStarter& starterOf(SceneObject& o) { return *o.getComponent<cupful::ShapeSpawnStarter>(); }
  // Made after the starters: it lists the ones that exist when it is created.
  cupful::ShapeSpawnProvider& provider() {
    return eng.scene().createObject("provider").addComponent<cupful::ShapeSpawnProvider>();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) eng.frame();
  }
  // A one-frame click of the mouse at a world point (press in one frame, release in the next).
  void click(glm::vec2 world) {
    queue->press(px(world));
    eng.frame();
    queue->release(px(world));
    eng.frame();
  }
  std::vector<std::string> spawnerNames() const {
    std::vector<std::string> out;
    for (auto& [n, o] : spawned) out.push_back(n);
    return out;
  }
};

// A fresh field for tests that need one per case.
struct Field : ShapesTest {
  void TestBody() override {}
};

}  // namespace

// ---------------------------------------------------------------- spawners and modifiers

TEST_F(ShapesTest, ASpawnerWithoutModifiersPlacesTheObjectAtItsOwnPose) {
  SceneObject& s = spawner("s", {1.5f, -2, 0.5f}, 1, "Dot", false);
  s.transform().setEulerAngles({0, 0, 30});
  auto* sp = s.getComponent<cupful::RandomObjectSpawner>();
  for (int i = 0; i < 3; ++i) sp->SpawnObject();  // one template: always that one
  ASSERT_EQ(spawned.size(), 3u);
  for (auto& [n, o] : spawned) {
    EXPECT_EQ(o->name(), "Dot");
    EXPECT_EQ(o->transform().position(), glm::vec3(1.5f, -2, 0.5f));
    EXPECT_NEAR(o->transform().eulerAngles().z, 30, 1e-3);
    EXPECT_EQ(o->transform().parent(), nullptr);
  }
}

// A hint's ghost shows the outline of the kind of shape a spawner has just made, from whichever
// spawner; all of them before the first, and for a kind it has no outline of.
TEST_F(ShapesTest, AHintGhostShowsTheOutlineOfTheShapeInHand) {
  for (const char* kind : {"Square", "Circle", "Triangle"})
    source->templates[kind] = [kind](engine::StagedObjects& s) { stage(s, kind); };
  SceneObject& a = spawner("a", {-1, 0, 0}, 1, "Triangle", false);
  SceneObject& b = spawner("b", {1, 0, 0}, 1, "Circle", false);
  SceneObject& ghost = eng.scene().createObject("ghost");
  ghost.setActive(false);
  auto& follows = ghost.addComponent<cupful::GhostFollowsShape>();
  SceneObject* outlines[3];
  for (int i = 0; i < 3; ++i) {
    outlines[i] = &eng.scene().createObject("outline" + std::to_string(i));
    outlines[i]->transform().setParent(&ghost, false);
  }
  follows.square = outlines[0];
  follows.circle = outlines[1];
  follows.triangle = outlines[2];
  ghost.setActive(true);
  auto shown = [&] {
    std::string out;
    for (SceneObject* o : outlines) out += o->activeSelf() ? '1' : '0';
    return out;
  };
  EXPECT_EQ(shown(), "111");
  a.getComponent<cupful::RandomObjectSpawner>()->SpawnObject();
  EXPECT_EQ(shown(), "001");
  b.getComponent<cupful::RandomObjectSpawner>()->SpawnObject();
  EXPECT_EQ(shown(), "010");
  a.getComponent<cupful::RandomObjectSpawner>()->templates = {engine::TemplateRef{"Dot"}};
  a.getComponent<cupful::RandomObjectSpawner>()->SpawnObject();
  EXPECT_EQ(shown(), "111");
  // Switched off, it stops listening.
  ghost.setActive(false);
  b.getComponent<cupful::RandomObjectSpawner>()->templates = {engine::TemplateRef{"Square"}};
  b.getComponent<cupful::RandomObjectSpawner>()->SpawnObject();
  EXPECT_EQ(shown(), "111");
}

TEST_F(ShapesTest, ARandomSpawnerPicksEveryTemplateOverTime) {
  SceneObject& s = spawner("s", {0, 0, 0}, 1, "Dot", false);
  auto* sp = s.getComponent<cupful::RandomObjectSpawner>();
  sp->templates = {engine::TemplateRef{"Dot"}, engine::TemplateRef{"Pushed"}};
  std::set<std::string> names;
  for (int i = 0; i < 40; ++i) {  // the tick counter moves 20 ms a frame
    sp->SpawnObject();
    eng.frame();
  }
  for (auto& [n, o] : spawned) names.insert(o->name());
  EXPECT_THAT(names, ElementsAre("Dot", "Pushed"));
}

TEST_F(ShapesTest, TouchPositionModifierMovesTheObjectUnderTheFingerOnlyInsideTheRadius) {
  struct Case {
    glm::vec2 press;
    glm::vec3 expected;
  };
  const Case cases[] = {{{0.5f, 1.5f}, {0.5f, 1.5f, 0}},   // inside the radius: under the finger, depth 0
                        {{2.5f, -3.0f}, {0, 1, 0.25f}}};  // outside: stays at the spawner
  for (const Case& c : cases) {
    spawned.clear();
    SceneObject& s = spawner("s", {0, 1, 0.25f}, 1.5f, "Dot", false);
    s.setActive(false);
    s.addComponent<cupful::ShapeSpawnStarter>().spawnerRadius = 1.5f;
    s.addComponent<cupful::TouchPositionModifier>();
    s.setActive(true);
    queue->move(px(c.press));
    eng.frame();
    s.getComponent<cupful::RandomObjectSpawner>()->SpawnObject();
    ASSERT_EQ(spawned.size(), 1u);
    const glm::vec3 p = spawned[0].second->transform().position();
    EXPECT_NEAR(p.x, c.expected.x, 1e-4);
    EXPECT_NEAR(p.y, c.expected.y, 1e-4);
    EXPECT_NEAR(p.z, c.expected.z, 1e-4);
    eng.destroy(s);
    eng.frame();
  }
}

TEST_F(ShapesTest, TheModifierEnabledLaterActsLaterAndWinsOnPosition) {
  SceneObject& a = eng.scene().createObject("a");
  a.transform().setPosition({3, 0, 0});
  SceneObject& b = eng.scene().createObject("b");
  b.transform().setPosition({0, 3, 0});
  b.transform().setEulerAngles({0, 0, 45});
  SceneObject& s = spawner("s", {0, 0, 0}, 1, "Dot", false);
  auto& toA = s.addComponent<cupful::PositionSpawnModifier>();
  toA.swift = &a;
  auto& toB = s.addComponent<cupful::PositionSpawnModifier>();
  toB.swift = &b;
  auto* sp = s.getComponent<cupful::RandomObjectSpawner>();
  sp->SpawnObject();
  EXPECT_EQ(spawned.back().second->transform().position(), glm::vec3(0, 3, 0));
  EXPECT_NEAR(spawned.back().second->transform().eulerAngles().z, 45, 1e-3);
  toA.setEnabled(false);  // re-enabled: now it is the later one
  toA.setEnabled(true);
  sp->SpawnObject();
  EXPECT_EQ(spawned.back().second->transform().position(), glm::vec3(3, 0, 0));
  toA.setEnabled(false);
  toB.setEnabled(false);  // a disabled modifier does nothing
  sp->SpawnObject();
  EXPECT_EQ(spawned.back().second->transform().position(), glm::vec3(0, 0, 0));
}

TEST_F(ShapesTest, AnObjectPoolHandsOutItsCopiesInTurnForEver) {
  SceneObject& o = eng.scene().createObject("pool");
  o.transform().setPosition({0, 2, 0});
  o.setActive(false);
  auto& pool = o.addComponent<cupful::ObjectPool>();
  pool.template_ = {"Dot"};
  pool.size = 3;
  o.setActive(true);
  pool.ObjectSpawned.subscribe([this](SceneObject* s) { spawned.emplace_back("pool", s); });
  ASSERT_EQ(pool.reservedObjects().size(), 3u);
  std::vector<SceneObject*> copies;
  for (auto& r : pool.reservedObjects()) {
    EXPECT_FALSE(r->activeSelf());
    copies.push_back(r.get());
  }
  for (int i = 0; i < 7; ++i) pool.SpawnObject();
  std::vector<SceneObject*> order;
  for (auto& [n, s] : spawned) order.push_back(s);
  EXPECT_THAT(order, ElementsAre(copies[0], copies[1], copies[2], copies[0], copies[1], copies[2], copies[0]));
  copies[1]->transform().setPosition({9, 9, 0});  // in use and moved away: handed out again anyway
  pool.SpawnObject();
  EXPECT_EQ(spawned.back().second, copies[1]);
  EXPECT_TRUE(copies[1]->activeSelf());
  EXPECT_EQ(copies[1]->transform().position(), glm::vec3(0, 2, 0));

  // A copy destroyed by something else drops out of the ring instead of breaking it.
  eng.destroy(*copies[2]);
  eng.frame();
  spawned.clear();
  pool.SpawnObject();
  pool.SpawnObject();
  EXPECT_EQ(spawned[0].second, copies[0]);
  EXPECT_EQ(spawned[1].second, copies[1]);
}

TEST_F(ShapesTest, PhysicsSpawnModifierPushesThreeDimensionalBodiesOnly) {
  SceneObject& s = spawner("s", {0, 0, 0}, 1, "Pushed", false);
  auto& push = s.addComponent<cupful::PhysicsSpawnModifier>();
  push.force = {60, 0, 0};
  push.torque = {0, 0, 6};
  auto* sp = s.getComponent<cupful::RandomObjectSpawner>();
  sp->SpawnObject();
  sp->templates = {engine::TemplateRef{"Dot"}};
  sp->SpawnObject();  // no 3D body: skipped
  eng.frame();  // one physics step of 1/60 s (the frame is 0.02 s)
  auto* body = spawned[0].second->getComponent<engine::Rigidbody3D>();
  EXPECT_NEAR(body->velocity().x, 1.0f, 1e-4);  // 60 N / 1 kg for 1/60 s
  EXPECT_GT(body->angularVelocity().z, 0);
  const glm::vec3 v = body->velocity();
  eng.frame();
  eng.frame();
  EXPECT_EQ(body->velocity(), v);  // the push lasts one step only
}

// ---------------------------------------------------------------- spawn input

TEST_F(ShapesTest, OneStarterAcceptsAPressAnywhereSeveralOnlyWithinTheirRadius) {
  // One starter: a press far away still spawns.
  SceneObject& only = spawner("only", {0, 0, 0}, 0.5f);
  provider();
  frames(5);
  click({2, -4});
  EXPECT_THAT(spawnerNames(), ElementsAre("only"));
  EXPECT_EQ(starterOf(only).CountOfTaps(), 1);

  // Two starters: only presses within a radius count; one inside both spawns from both. A
  // press exactly on the radius counts as inside.
  spawned.clear();
  eng.destroy(only);
  spawner("left", {-1, 0, 0}, 1);
  spawner("right", {1, 0, 0}, 1);
  frames(5);
  struct Case {
    glm::vec2 press;
    std::vector<std::string> from;
  };
  const Case cases[] = {{{-1.5f, 0}, {"left"}}, {{1.5f, 0.5f}, {"right"}}, {{0, 0}, {"left", "right"}},
                        {{0, 3}, {}}, {{-2, 0}, {"left"}}};
  for (const Case& c : cases) {
    spawned.clear();
    click(c.press);
    frames(6);
    EXPECT_EQ(spawnerNames(), c.from) << c.press.x << "," << c.press.y;
  }
}

TEST_F(ShapesTest, AStarterAtADepthCountsThatDepthInItsRadius) {
  SceneObject& a = spawner("a", {0, 0, 0.8f}, 1);
  spawner("b", {3, 0, 0}, 1);
  frames(5);
  queue->move(px({0.5f, 0}));
  eng.frame();
  EXPECT_TRUE(starterOf(a).IsClickInsideSpawner());  // √(0.25 + 0.64) < 1
  queue->move(px({0.7f, 0}));
  eng.frame();
  EXPECT_FALSE(starterOf(a).IsClickInsideSpawner());  // √(0.49 + 0.64) > 1
}

TEST(ShapesFieldTest, PressesAreDroppedWhileAnythingHoldsSpawningBack) {
  struct Case {
    const char* name;
    std::function<void(Field&)> hold;
  };
  const Case cases[] = {
      {"fill line holds a shape", [](Field& t) { t.eng.scene().findObject("line")->getComponent<FakeFillLine>()->shapes = 1; }},
      {"advertisement showing", [](Field& t) { t.eng.scene().findObject("ad")->getComponent<FakeAd>()->showing = true; }},
      {"spawning switched off", [](Field& t) { t.eng.scene().findObject("provider")->getComponent<cupful::ShapeSpawnProvider>()->CanSpawn(false); }},
      {"level won", [](Field& t) { t.machine.CurrentState(GameState::Win); }},
      {"level lost", [](Field& t) { t.machine.CurrentState(GameState::Lose); }},
  };
  for (const Case& c : cases) {
    Field t;
    t.eng.scene().createObject("line").addComponent<FakeFillLine>();
    t.eng.scene().createObject("ad").addComponent<FakeAd>();
    SceneObject& s = t.spawner("s", {0, 0, 0});
    t.provider();
    t.frames(5);
    c.hold(t);
    t.queue->press(t.px({0, 0}));
    t.frames(20);  // the press and its holds
    t.queue->release(t.px({0, 0}));
    t.frames(2);
    EXPECT_TRUE(t.spawned.empty()) << c.name;
    EXPECT_EQ(t.starterOf(s).CountOfTaps(), 0) << c.name;
    EXPECT_EQ(t.starterOf(s).CountOfHolds(), 0) << c.name;
  }
}

TEST_F(ShapesTest, PressesStillSpawnInPauseAndBeforePlayButNotInTheFirstMoment) {
  SceneObject& s = spawner("s", {0, 0, 0});
  // First frame of the starter is frame 1 (t = 0.02): a press in frame 3 (t = 0.06) is too soon.
  frames(2);
  click({0, 0});
  EXPECT_TRUE(spawned.empty());
  click({0, 0});  // frame 5, t = 0.10
  EXPECT_EQ(spawned.size(), 1u);  // in Pregame
  machine.CurrentState(GameState::Running);
  machine.CurrentState(GameState::Pause);
  click({0, 0});
  EXPECT_EQ(spawned.size(), 2u);
  EXPECT_EQ(starterOf(s).CountOfTaps(), 2);
}

TEST_F(ShapesTest, PressesOverTheUserInterfaceNeverSpawn) {
  eng.emplace<engine::UISystem>(eng);
  SceneObject& canvas = eng.scene().createObject("Canvas");
  canvas.addComponent<engine::Canvas>();
  SceneObject& panel = eng.scene().createObject("panel", &canvas);
  auto& rt = panel.addComponent<engine::RectTransform>();
  rt.sizeDelta = {400, 400};  // reference units around the view's centre
  panel.addComponent<engine::Image>();
  spawner("s", {0, 0, 0});
  frames(5);
  click({0, 0});  // on the panel
  EXPECT_TRUE(spawned.empty());
  click({0, 3});  // on the field
  EXPECT_EQ(spawned.size(), 1u);
}

TEST_F(ShapesTest, HoldingCountsAHoldEveryDelayAndTheLiftOfTheOnlyFingerCountsATap) {
  SceneObject& s = spawner("s", {0, 0, 0});
  frames(5);  // t = 0.10
  queue->press(px({0, 0}));
  frames(1);  // tap at t = 0.12; next hold after 0.22
  EXPECT_EQ(starterOf(s).CountOfTaps(), 1);
  frames(10);  // t = 0.32: holds at 0.24 (> 0.22) … and none before the next delay
  EXPECT_EQ(starterOf(s).CountOfHolds(), 1);
  frames(6);  // t = 0.44: one more hold at 0.36
  EXPECT_EQ(starterOf(s).CountOfHolds(), 2);
  queue->release(px({0, 0}));
  frames(3);
  EXPECT_EQ(starterOf(s).CountOfHolds(), 2);

  // A finger: going down counts a tap (the mouse step sees it as the primary button), being
  // lifted counts another (the touch step).
  queue->push({InputEvent::Kind::TouchDown, px({0, 0}), 3});
  frames(1);
  EXPECT_EQ(starterOf(s).CountOfTaps(), 2);
  queue->push({InputEvent::Kind::TouchUp, px({0, 0}), 3});
  frames(1);
  EXPECT_EQ(starterOf(s).CountOfTaps(), 3);
  EXPECT_EQ(spawned.size(), 5u);
}

TEST_F(ShapesTest, TheProviderSwitchesAndCountsTheStartersThatExistedWhenItWasMade) {
  SceneObject& a = spawner("a", {-1, 0, 0}, 1);
  SceneObject& b = spawner("b", {1, 0, 0}, 1);
  cupful::ShapeSpawnProvider& p = provider();
  SceneObject& late = spawner("late", {0, 3, 0}, 1);
  frames(5);
  click({-1, 0});
  click({-1, 0});
  click({1, 0});
  click({0, 3});
  EXPECT_EQ(p.CountOfTaps(), 3);  // the late starter's tap is not counted
  EXPECT_EQ(p.CountOfHolds(), 0);
  p.CanSpawn(false);
  EXPECT_FALSE(starterOf(a).canSpawn);
  EXPECT_FALSE(starterOf(b).canSpawn);
  EXPECT_TRUE(starterOf(late).canSpawn);  // not switched either
}

TEST(ShapesFieldTest, AutoSpawnerSpawnsOnItsTimerAndStopsAtItsNumber) {
  struct Case {
    int number;
    std::vector<uint64_t> frames;  // frames (0.02 s each) with a spawn, within 40 frames
  };
  // First frame: frame 1 (t = 0.02). Delay 0.1 s: first spawn in the first frame later than
  // t = 0.12, i.e. frame 7 (t = 0.14), then every 6 frames.
  const Case cases[] = {{3, {7, 13, 19}}, {-1, {7, 13, 19, 25, 31, 37}}};
  for (const Case& c : cases) {
    Field t;
    SceneObject& o = t.spawner("auto", {0, 0, 0}, 1, "Dot", false);
    o.setActive(false);
    auto& a = o.addComponent<cupful::AutoSpawner>();
    a.spawnsNumber = c.number;
    a.delayBetweenSpawns = 0.1f;
    o.setActive(true);
    t.machine.CurrentState(GameState::Lose);  // ignored
    std::vector<uint64_t> at;
    for (int i = 0; i < 40; ++i) {
      size_t before = t.spawned.size();
      t.eng.frame();
      if (t.spawned.size() > before) at.push_back(t.eng.time().frameCount());
    }
    EXPECT_EQ(at, c.frames) << c.number;
  }
}

// ---------------------------------------------------------------- growth and throw

namespace {
// The shape spawned by the only starter on a press in the frame after the start delay.
struct GrowTest : ShapesTest {
  cupful::ShapeSpawnProvider* spawnProvider = nullptr;
  SceneObject* starterObject = nullptr;
  void setUpField() {
    starterObject = &spawner("s", {0, 2, 0}, 1, "Box");
    spawnProvider = &provider();
    frames(5);
  }
  SceneObject* press() {
    queue->press(px({0, 2}));
    eng.frame();
    return spawned.empty() ? nullptr : spawned.back().second;
  }
  void release() { queue->release(px({0, 2})); }
};
}  // namespace

TEST_F(GrowTest, AShapeReleasedBeforeItsSecondFrameIsThrownAtItsTemplateSize) {
  boxScale = {0.5f, 1, 1};
  setUpField();
  SceneObject* shape = press();
  ASSERT_NE(shape, nullptr);
  auto* grow = shape->getComponent<cupful::ShapeGrow>();
  int thrown = 0;
  grow->Thrown.subscribe([&] { ++thrown; });
  release();
  eng.frame();  // the shape's first frame: nothing happens
  EXPECT_FALSE(grow->IsThrown());
  eng.frame();
  EXPECT_TRUE(grow->IsThrown());
  EXPECT_EQ(thrown, 1);
  EXPECT_EQ(shape->transform().localScale(), glm::vec3(0.5f, 1, 1));
  EXPECT_FALSE(shape->getComponent<engine::Rigidbody2D>()->isKinematic());
  frames(10);
  EXPECT_EQ(thrown, 1);
  EXPECT_LT(shape->transform().position().y, 2.0f);  // falling
}

TEST_F(GrowTest, AHeldShapeGrowsLinearlySpinsAndKeepsSpawningOff) {
  boxScale = {0.5f, 1, 1};
  growSpeed = 2;
  rotSpeed = -90;
  setUpField();
  SceneObject* shape = press();
  ASSERT_NE(shape, nullptr);
  eng.frame();  // its first frame
  EXPECT_EQ(shape->transform().localScale(), glm::vec3(0.5f, 1, 1));
  eng.frame();  // growth: 2 × 0.02 on x and y
  const glm::vec3 s = shape->transform().localScale();
  EXPECT_NEAR(s.x, 0.54f, 1e-5);
  EXPECT_NEAR(s.y, 1.04f, 1e-5);
  EXPECT_EQ(s.z, 1);
  EXPECT_NEAR(shape->transform().eulerAngles().z, 360 - 1.8f, 1e-3);  // clockwise
  EXPECT_FALSE(starterOf(*starterObject).canSpawn);
  frames(20);
  EXPECT_EQ(spawned.size(), 1u);  // the holds of the same press were refused
  EXPECT_EQ(starterOf(*starterObject).CountOfHolds(), 0);
  EXPECT_TRUE(shape->getComponent<cupful::Shape>()->IsMoving());  // held: moving even at rest
  release();
  eng.frame();
  EXPECT_TRUE(starterOf(*starterObject).canSpawn);
  EXPECT_TRUE(shape->getComponent<cupful::ShapeGrow>()->IsThrown());
}

TEST_F(GrowTest, TheScaleLimitStopsGrowthOneFrameAfterItIsPassed) {
  eng.scene().createObject("limit").addComponent<cupful::ShapeScaleLimiter>().maxShapeScale = 3;
  boxScale = {2.99f, 2.99f, 1};
  growSpeed = 1;
  setUpField();
  SceneObject* shape = press();
  frames(2);  // first frame, then one growth to 3.01
  EXPECT_NEAR(shape->transform().localScale().x, 3.01f, 1e-5);
  const float angle = shape->transform().eulerAngles().z;
  frames(3);
  EXPECT_NEAR(shape->transform().localScale().x, 3.01f, 1e-5);
  EXPECT_NE(shape->transform().eulerAngles().z, angle);  // still spinning
}

// Held at y = 2 under a play field ending at y = 3, a shape grows until one more step would let
// its outline's farthest point (a square's corner, a ball's rim) reach above 3, then only spins.
struct CeilingTest : GrowTest {
  void expectGrowthStops(engine::SpriteShape look, float reach) {
    eng.scene().createObject("ceiling").addComponent<cupful::ShapeGrowthCeiling>().top = 3;
    boxLook = look;
    growSpeed = 1;
    setUpField();
    SceneObject* shape = press();
    frames(150);
    const float scale = shape->transform().localScale().x;
    EXPECT_LE(2 + reach * scale, 3.0f + 1e-5f);
    EXPECT_GT(2 + reach * (scale + 1.0f / 60), 3.0f - 1e-5f) << "it grew as far as it could";
    const float angle = shape->transform().eulerAngles().z;
    frames(3);
    EXPECT_EQ(shape->transform().localScale().x, scale);
    EXPECT_NE(shape->transform().eulerAngles().z, angle);  // still spinning
  }
};

TEST_F(CeilingTest, AHeldSquareStopsBeforeItsCornersCouldReachTheTop) { expectGrowthStops(engine::SpriteShape::RoundedBox, 0.7071f); }
TEST_F(CeilingTest, AHeldBallStopsWhenItsRimWouldReachTheTop) { expectGrowthStops(engine::SpriteShape::Circle, 0.5f); }

TEST(ShapesFieldTest, TheSpinFollowsTheSignOfRotSpeedUnlessRandomized) {
  auto spinOfNewShape = [](bool random, uint32_t seed) {
    Field t;
    t.randomize = random;
    t.rotSpeed = 90;
    engine::Random::seed(seed);
    t.spawner("s", {0, 2, 0}, 1, "Box");
    t.provider();
    t.frames(5);
    t.queue->press(t.px({0, 2}));
    t.frames(3);
    const float z = t.spawned.at(0).second->transform().eulerAngles().z;
    return z < 180 ? 1 : -1;
  };
  std::set<int> fixed, randomSigns;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    fixed.insert(spinOfNewShape(false, seed));
    randomSigns.insert(spinOfNewShape(true, seed));
  }
  EXPECT_THAT(fixed, ElementsAre(1));
  EXPECT_THAT(randomSigns, ElementsAre(-1, 1));
}

TEST_F(GrowTest, MultiplyGrowSpeedScalesTheGrowthRate) {
  growSpeed = 1;
  setUpField();
  SceneObject* shape = press();
  shape->getComponent<cupful::ShapeGrow>()->MultiplyGrowSpeed(2.5f);  // before its first frame
  frames(2);
  EXPECT_NEAR(shape->transform().localScale().x, 1.05f, 1e-5);
}

// ---------------------------------------------------------------- area and movement

TEST(ShapeAreaTest, AreaFollowsTheLocalScale) {
  struct Case {
    float perUnit;
    glm::vec2 scale;
    float area;
  };
  const Case cases[] = {
      {1, {1, 1}, 0.7f},                 // small: 70 %
      {1, {1.2f, 1.2f}, 1.44f},          // between 1.3 and 1.5: raw
      {1, {2, 2}, 4 * 1.5f / std::sqrt(2.0f)},
      {1, {3, 3}, 9 * 1.5f / std::sqrt(3.0f)},
      {1.4f, {1, 1}, 1.4f},              // raw 1.4: neither reduced nor rescaled
      {1, {4, 0.25f}, 0.7f},             // only the product counts for the reduction
      {1, {1, 2}, 3.0f},                 // the rescale divides by √x alone: 2 × 1.5 / √1
  };
  engine::Engine eng;
  for (const Case& c : cases) {
    SceneObject& o = eng.scene().createObject("shape");
    o.transform().setLocalScale({c.scale, 1});
    auto& sq = o.addComponent<cupful::PrecalculatedShapeSquare>();
    sq.precalculatedScalePerUnit = c.perUnit;
    auto& shape = o.addComponent<cupful::Shape>();
    EXPECT_NEAR(shape.Area(), c.area, 1e-3) << c.perUnit << " at " << c.scale.x << "×" << c.scale.y;
  }
}

TEST_F(ShapesTest, AThrownShapeMovesOnlyByItsSpeed) {
  SceneObject& floor = eng.scene().createObject("floor");
  floor.transform().setPosition({0, -3, 0});
  floor.addComponent<engine::BoxCollider2D>().setSize({10, 1});
  SceneObject& s = spawner("s", {0, -2, 0}, 1, "Box", false);
  s.getComponent<cupful::RandomObjectSpawner>()->SpawnObject();
  SceneObject* shapeObject = spawned.at(0).second;
  auto* shape = shapeObject->getComponent<cupful::Shape>();
  eng.frame();
  EXPECT_TRUE(shape->IsMoving());  // not thrown yet
  eng.frame();                     // nothing pressed: thrown
  frames(90);                      // falls onto the floor and comes to rest
  EXPECT_LT(shapeObject->getComponent<engine::Rigidbody2D>()->speed(), 0.1f);
  EXPECT_FALSE(shape->IsMoving());
  shapeObject->getComponent<engine::Rigidbody2D>()->setVelocity({0, 0.5f});
  EXPECT_TRUE(shape->IsMoving());

  // Without a ShapeGrow only the speed counts.
  SceneObject& bare = eng.scene().createObject("bare");
  bare.addComponent<engine::Rigidbody2D>().setBodyType(engine::BodyType::Kinematic);
  EXPECT_FALSE(bare.addComponent<cupful::Shape>().IsMoving());
}

// ---------------------------------------------------------------- zones

TEST_F(ShapesTest, AShapeRestingInAKinematicZoneFreezesAndIsNoLongerPushed) {
  SceneObject& floor = eng.scene().createObject("floor");
  floor.transform().setPosition({0, -3, 0});
  floor.addComponent<engine::BoxCollider2D>().setSize({10, 1});
  SceneObject& zone = eng.scene().createObject("zone");
  zone.transform().setPosition({0, -2, 0});
  auto& area = zone.addComponent<engine::BoxCollider2D>();
  area.setSize({3, 1.5f});
  area.setTrigger(true);
  zone.addComponent<cupful::ShapeKinematicZone>();
  SceneObject& s = spawner("s", {0, -2, 0}, 1, "Box", false);
  auto* sp = s.getComponent<cupful::RandomObjectSpawner>();
  sp->SpawnObject();
  SceneObject* first = spawned.at(0).second;
  auto* body = first->getComponent<engine::Rigidbody2D>();
  frames(2);   // thrown
  frames(60);  // lands and rests inside the zone
  EXPECT_TRUE(body->isKinematic());
  const glm::vec3 restingAt = first->transform().position();

  // A later shape falls onto it: the frozen shape does not move.
  s.transform().setPosition({0.3f, 1, 0});
  sp->SpawnObject();
  frames(90);
  EXPECT_NEAR(first->transform().position().x, restingAt.x, 1e-4);
  EXPECT_NEAR(first->transform().position().y, restingAt.y, 1e-4);
  EXPECT_GT(spawned.at(1).second->transform().position().y, restingAt.y);  // came to rest on top
}

TEST_F(ShapesTest, CupParentingAdoptsEnteringShapesAndCarriesThem) {
  SceneObject& cup = eng.scene().createObject("cup");
  cup.transform().setPosition({0, -2, 0});
  auto& area = cup.addComponent<engine::BoxCollider2D>();
  area.setSize({3, 2});
  area.setTrigger(true);
  cup.addComponent<cupful::CupParenting>();
  SceneObject& notAShape = eng.scene().createObject("rock");
  notAShape.transform().setPosition({1, -2, 0});
  notAShape.addComponent<engine::Rigidbody2D>().setBodyType(engine::BodyType::Kinematic);
  notAShape.addComponent<engine::CircleCollider2D>().setRadius(0.2f);
  SceneObject& s = spawner("s", {0, -2, 0}, 1, "Box", false);
  s.getComponent<cupful::RandomObjectSpawner>()->SpawnObject();
  SceneObject* shape = spawned.at(0).second;
  const glm::vec3 world = shape->transform().position();
  eng.frame();
  EXPECT_EQ(shape->transform().parent(), &cup);
  EXPECT_EQ(notAShape.transform().parent(), nullptr);
  EXPECT_NEAR(glm::distance(shape->transform().position(), world), 0, 1e-4);  // world pose kept
  cup.transform().setPosition({2, -2, 0});
  EXPECT_NEAR(shape->transform().position().x, world.x + 2, 1e-4);
}

TEST_F(ShapesTest, TheHintHidesOnceTheFieldIsPressed) {
  eng.emplace<engine::Tweens>(eng);
  SceneObject& hint = eng.scene().createObject("hint");
  hint.addComponent<engine::SpriteRenderer>();
  auto& anim = hint.addComponent<engine::TweenList>();
  engine::TweenSpec bob;
  bob.id = "Bob";
  bob.kind = engine::TweenSpec::Kind::Move;
  bob.loops = -1;
  engine::TweenSpec hide;
  hide.id = "Hide";
  hide.kind = engine::TweenSpec::Kind::Fade;
  hide.to = glm::vec4(0);
  hide.autoplay = false;
  anim.tweens = {bob, hide};
  SceneObject& text = eng.scene().createObject("text");
  auto& h = eng.scene().createObject("hinter").addComponent<cupful::SpawnerHint>();
  h.hideAnim = &anim;
  h.hintText = &text.addComponent<engine::SpriteRenderer>();
  frames(3);
  EXPECT_TRUE(anim.find("Bob").isPlaying());
  EXPECT_FALSE(anim.find("Hide").isPlaying());
  EXPECT_TRUE(text.activeSelf());
  queue->push({InputEvent::Kind::TouchDown, px({1, 1}), 0});
  eng.frame();
  EXPECT_FALSE(anim.find("Bob").isPlaying());
  EXPECT_TRUE(anim.find("Hide").isPlaying());
  EXPECT_FALSE(text.activeSelf());
}
