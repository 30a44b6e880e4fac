// 2D physics: trigger pairs (enter / stay / exit, also for kinematic bodies and after resizes,
// type switches and removals), contacts, pose sync and write-back, refused shapes, the 3D
// stand-in, scene-file fields, and bodies moved by code (carried riders, move velocities).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/data/scene_files.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/physics/rigidbody3d.h"
#include "platform/scene/engine.h"
#include "platform/tween/tweens.h"

#include "../docs/examples/launch_pad.h"  // docs/physics.md

using engine::BodyType;
using engine::BoxCollider2D;
using engine::CircleCollider2D;
using engine::Collider;
using engine::Collision;
using engine::Engine;
using engine::Physics2D;
using engine::PolygonCollider2D;
using engine::Rigidbody2D;
using engine::SceneObject;

namespace {

// One journal entry: which object heard the call, what kind of call it was, the object on the
// other side, and the world's step count at that moment. The step lets a test prove that no step
// of an overlap went unreported.
struct Note {
  std::string on, what, other;
  uint64_t step;
};

// Writes every trigger and contact call its object gets into a shared journal.
struct Listener : engine::Component {
  // Both pointers start null and note() dereferences them unchecked, so they have to be set before
  // the first step that can reach this listener. make() does it for its objects; tests that attach
  // a Listener by hand set them right after addComponent.
  std::vector<Note>* journal = nullptr;
  Physics2D* physics = nullptr;
  // Copies taken during onContact, so a test can still read normal, point and velocity after the
  // frame that reported them.
  std::vector<Collision> contacts;
  void note(const char* what, Collider& other) {
    journal->push_back({gameObject().name(), what, other.gameObject().name(), physics->stepCount()});
  }
  void onTriggerEnter(Collider& o) override { note("enter", o); }
  void onTriggerStay(Collider& o) override { note("stay", o); }
  void onTriggerExit(Collider& o) override { note("exit", o); }
  void onContact(Collision& c) override {
    note("contact", *c.collider);
    contacts.push_back(c);
  }
};

// Common ground for the tests: one engine with a Physics2D in it and one journal shared by all
// listeners, so the journal also shows the order of calls across objects. The tests build objects
// with make(), body() and box(), advance with run(), then read the journal through callsOn() and
// count().
struct PhysicsTest : ::testing::Test {
  Engine engine;
  // Initialised from engine, so it must stay declared after it: members are constructed in
  // declaration order.
  Physics2D& physics = engine.emplace<Physics2D>();
  std::vector<Note> journal;

  // The log is reached through static calls and outlives a single test, so lines left by an
  // earlier test would otherwise satisfy or spoil the checks made with logged().
  PhysicsTest() { engine::Log::clear(); }

  // Creates an object that already carries a wired Listener. The position is in world space even
  // when a parent is given: a lid made at y 5.75 under a crate at y 5 ends up 0.75 above it. Tests
  // that need an object without listeners call createObject directly instead.
  SceneObject& make(const std::string& name, glm::vec2 pos, SceneObject* parent = nullptr) {
    SceneObject& o = engine.scene().createObject(name, parent);
    o.transform().setPosition(glm::vec3(pos, 0.0f));
    Listener& l = o.addComponent<Listener>();
    l.journal = &journal;
    l.physics = &physics;
    return o;
  }
  static Rigidbody2D& body(SceneObject& o, BodyType type) {
    Rigidbody2D& rb = o.addComponent<Rigidbody2D>();
    rb.setBodyType(type);
    return rb;
  }
  static BoxCollider2D& box(SceneObject& o, glm::vec2 size, bool trigger = false) {
    BoxCollider2D& b = o.addComponent<BoxCollider2D>();
    b.setSize(size);
    b.setTrigger(trigger);
    return b;
  }
  // Each frame here amounts to one physics step of 1/60 s, which is what lets the tests predict
  // call counts and distances: run(3) inside an overlap gives one enter and two stays.
  void run(int frames) {
    for (int i = 0; i < frames; ++i) engine.frame();
  }
  // The calls that reached `on`, as "what:other".
  std::vector<std::string> callsOn(const std::string& on) const {
    std::vector<std::string> out;
    for (const Note& n : journal)
      if (n.on == on) out.push_back(n.what + ":" + n.other);
    return out;
  }
  int count(const std::string& on, const std::string& what) const {
    int n = 0;
    // The comparison yields a bool that is added as 0 or 1.
    for (const Note& x : journal) n += x.on == on && x.what == what;
    return n;
  }
  // Both fragments must occur in the same log line, so a name from one message and a reason from
  // another do not add up to a match.
  bool logged(const std::string& a, const std::string& b) const {
    for (const auto& l : engine::Log::lines())
      if (l.text.find(a) != std::string::npos && l.text.find(b) != std::string::npos) return true;
    return false;
  }
  // One enter, a stay on every later step of the overlap, one exit, all with `other`.
  void expectWholePass(const std::string& on, const std::string& other) {
    std::vector<Note> mine;
    for (const Note& n : journal)
      if (n.on == on) mine.push_back(n);
    // A fatal assertion ends just this helper, which is enough to keep front() and back() below
    // from running on an empty list. Three entries are the least that can hold an enter, a stay
    // and an exit.
    ASSERT_GE(mine.size(), 3u) << on;
    EXPECT_EQ(mine.front().what, "enter") << on;
    EXPECT_EQ(mine.back().what, "exit") << on;
    for (size_t i = 0; i < mine.size(); ++i) {
      EXPECT_EQ(mine[i].other, other) << on;
      // Consecutive step numbers rule out both a missed step and two calls in the same step, for
      // example an exit and a new enter caused by rebuilding a shape.
      if (i > 0) { EXPECT_EQ(mine[i].step, mine[i - 1].step + 1) << on << ": a step without a call"; }
      if (i > 0 && i + 1 < mine.size()) { EXPECT_EQ(mine[i].what, "stay") << on; }
    }
  }
};

bool has(const std::vector<Collider*>& v, const Collider* c) { return std::find(v.begin(), v.end(), c) != v.end(); }

}  // namespace

// ---------------------------------------------------------------- triggers

enum class Mover { Dynamic, Kinematic, LoneCollider };

// Sends a shape through a trigger for each combination of mover and area. A pair is reported as
// soon as either side has a rigid body, kinematic included; two lone colliders stay silent even
// though one of them is moved through the other.
TEST_F(PhysicsTest, TriggerPairsByBodyKind) {
  struct Case {
    const char* name;
    Mover mover;
    bool triggerHasBody;  // kinematic rigid body under the trigger, else a lone static area
    bool reported;
  };
  const Case cases[] = {
      {"dynamic into static area", Mover::Dynamic, false, true},
      {"dynamic into kinematic area", Mover::Dynamic, true, true},
      {"kinematic into static area", Mover::Kinematic, false, true},
      {"kinematic into kinematic area", Mover::Kinematic, true, true},
      {"lone collider into kinematic area", Mover::LoneCollider, true, true},
      {"lone collider into static area", Mover::LoneCollider, false, false},
  };
  // Without gravity a dynamic shape keeps its straight path along x, so the three kinds of mover
  // cover the same distance.
  physics.setGravity({0, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    journal.clear();
    SceneObject& area = make("area", {0, 0});
    if (c.triggerHasBody) body(area, BodyType::Kinematic);
    box(area, {2, 2}, true);
    SceneObject& shape = make("shape", {-3, 0});
    box(shape, {0.5f, 0.5f});
    // At 6 units/s the shape advances 0.1 per step, the same as the transform write below gives a
    // lone collider. Sixty steps take it from -3 to about 3.
    if (c.mover != Mover::LoneCollider)
      body(shape, c.mover == Mover::Dynamic ? BodyType::Dynamic : BodyType::Kinematic).setVelocity({6, 0});
    for (int i = 0; i < 60; ++i) {
      if (c.mover == Mover::LoneCollider) shape.transform().setPosition(shape.transform().position() + glm::vec3(0.1f, 0, 0));
      engine.frame();
    }
    EXPECT_GT(shape.transform().position().x, 2.5f);  // it went all the way through
    if (c.reported) {
      expectWholePass("area", "shape");
      expectWholePass("shape", "area");
      // The area reaches 1 unit from its centre and the shape 0.25, so they overlap for 2.5 units
      // of travel, roughly 25 steps. Fifteen leaves a margin while still proving a long run of
      // stays.
      EXPECT_GE(count("area", "stay"), 15);
    } else {
      EXPECT_TRUE(journal.empty());
    }
    // The names are reused by the next case, so the old objects go now and a frame is run to carry
    // the removal out. Calls made during that frame are dropped by the journal.clear() at the top
    // of the loop.
    engine.destroy(area);
    engine.destroy(shape);
    engine.frame();
  }
}

// Grows a shape a little each frame while it sits in a trigger. Changing the size must not surface
// as an exit followed by an enter, neither for a kinematic body nor for a dynamic one that had
// gone to sleep.
TEST_F(PhysicsTest, ResizingInsideATriggerIsNotALeave) {
  struct Case {
    const char* name;
    BodyType type;
  };
  for (const Case& c : {Case{"held kinematic shape", BodyType::Kinematic}, Case{"dynamic shape asleep on the floor", BodyType::Dynamic}}) {
    SCOPED_TRACE(c.name);
    journal.clear();
    SceneObject& floor = make("floor", {0, -0.5f});
    box(floor, {10, 1});
    SceneObject& area = make("area", {0, 1});
    box(area, {4, 2}, true);
    // The dynamic shape starts 0.01 above the floor (half-size 0.25, floor top at 0), so it
    // settles at once. The area spans y 0 to 2, and both starting heights lie inside it.
    SceneObject& shape = make("shape", {0, c.type == BodyType::Dynamic ? 0.26f : 1.0f});
    Rigidbody2D& rb = body(shape, c.type);
    box(shape, {0.5f, 0.5f});
    if (c.type == BodyType::Dynamic) {
      // Waits for sleep rather than a fixed time, with a cap of 300 frames (5 s) so that a body
      // that stays awake fails the assertion below instead of hanging the test.
      for (int i = 0; i < 300 && rb.isAwake(); ++i) engine.frame();
      ASSERT_FALSE(rb.isAwake()) << "the resting body never went to sleep";
    } else {
      run(10);
    }
    ASSERT_EQ(count("area", "enter"), 1);
    const size_t before = journal.size();
    for (int i = 0; i < 30; ++i) {
      // Thirty increments of 0.02 take the scale from 1 to 1.6, and with it the box from 0.5 to
      // 0.8 units wide.
      shape.transform().setLocalScale(shape.transform().localScale() + glm::vec3(0.02f, 0.02f, 0));
      engine.frame();
      // The very first resize has to wake the sleeping body; left asleep, it could not be pushed
      // up as it grows into the floor.
      if (i == 0) { EXPECT_TRUE(rb.isAwake()); }
    }
    // From the first resize on, the journal may hold nothing but stays. This also catches a second
    // contact call with the floor, not just a false exit or enter.
    for (size_t i = before; i < journal.size(); ++i) EXPECT_EQ(journal[i].what, "stay") << journal[i].on;
    EXPECT_EQ(count("area", "stay"), count("shape", "stay"));
    // The shape really grew: a point outside the old half-size 0.25 but inside the new 0.4 hits it.
    const glm::vec3 p = shape.transform().position();
    EXPECT_TRUE(has(physics.collidersAtPoint({p.x + 0.35f, p.y}), shape.getComponent<BoxCollider2D>()));
    if (c.type == BodyType::Dynamic) { EXPECT_GT(p.y, 0.35f); }  // it grew up out of the floor, not into it
    engine.destroy(floor);
    engine.destroy(area);
    engine.destroy(shape);
    engine.frame();
  }
}

// Changes the body type three times inside an area and checks two things: the trigger pair
// survives each switch, and the body still collides with the floor afterwards.
TEST_F(PhysicsTest, SwitchingKinematicAndDynamicInsideATriggerKeepsThePairAndTheFloor) {
  SceneObject& floor = make("floor", {0, -0.5f});
  box(floor, {10, 1});
  SceneObject& area = make("area", {0, 1});
  box(area, {4, 2}, true);
  SceneObject& shape = make("shape", {0, 1.5f});
  Rigidbody2D& rb = body(shape, BodyType::Kinematic);
  box(shape, {0.5f, 0.5f});
  run(5);
  rb.setKinematic(false);  // thrown: falls onto the floor
  // The shape has 1.25 units to fall, from y 1.5 to its resting height of 0.25. That takes about
  // half a second, so 60 steps let it land and come to rest.
  run(60);
  rb.setKinematic(true);
  // Checked before any further step: becoming kinematic drops the remaining velocity, which would
  // otherwise keep moving a body that gravity and contacts no longer stop.
  EXPECT_FLOAT_EQ(rb.speed(), 0);
  run(5);
  rb.setKinematic(false);
  run(60);
  EXPECT_EQ(count("area", "enter"), 1);
  EXPECT_EQ(count("area", "exit"), 0);
  // The runs add up to 5 + 60 + 5 + 60 = 130 steps. The first one is the enter and the other 129
  // are stays, so no switch cost a step.
  EXPECT_EQ(count("area", "stay"), 129);
  EXPECT_NEAR(shape.transform().position().y, 0.25f, 0.03f);  // still resting on the floor
}

TEST_F(PhysicsTest, FastShapeIsCaughtByAThinArea) {
  physics.setGravity({0, 0});
  // 30 units/s moves 0.5 per step: whatever the phase, one step lands inside a 0.6 band.
  for (float offset : {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.45f}) {
    SCOPED_TRACE(offset);
    journal.clear();
    SceneObject& band = make("band", {0, 0});
    box(band, {4, 0.6f}, true);
    SceneObject& shape = make("shape", {0, 3 + offset});
    body(shape, BodyType::Dynamic).setVelocity({0, -30});
    shape.addComponent<CircleCollider2D>().setRadius(0.05f);
    run(20);
    EXPECT_EQ(count("band", "enter"), 1);
    EXPECT_EQ(count("band", "exit"), 1);
    engine.destroy(band);
    engine.destroy(shape);
    engine.frame();
  }
}

// Takes a shape out of the world in three ways while it overlaps an area. The area must get
// exactly one exit each time; whether the shape hears its own exit depends on whether its object
// is still there and active to receive it.
TEST_F(PhysicsTest, ColliderLeavingTheWorldInsideATriggerEndsThePairOnce) {
  enum class How { DestroyObject, DeactivateObject, DisableCollider };
  struct Case {
    const char* name;
    How how;
    int staysBefore;  // a destroyed object lives to the end of the frame, and its step
    bool shapeSideHears;
  };
  const Case cases[] = {
      {"object destroyed", How::DestroyObject, 3, false},
      {"object deactivated", How::DeactivateObject, 2, false},
      {"collider disabled", How::DisableCollider, 2, true},
  };
  physics.setGravity({0, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    journal.clear();
    SceneObject& area = make("area", {0, 0});
    box(area, {2, 2}, true);
    SceneObject& shape = make("shape", {0, 0});
    body(shape, BodyType::Dynamic);
    BoxCollider2D& col = box(shape, {0.5f, 0.5f});
    // Three steps produce one enter and two stays. Removals that act at once therefore leave two
    // stays, while the destroyed object collects a third during its last frame.
    run(3);
    ASSERT_EQ(count("area", "enter"), 1);
    switch (c.how) {
      case How::DestroyObject: engine.destroy(shape); break;
      case How::DeactivateObject: shape.setActive(false); break;
      case How::DisableCollider: col.setEnabled(false); break;
    }
    run(3);
    std::vector<std::string> expected{"enter:shape"};
    expected.insert(expected.end(), c.staysBefore, "stay:shape");
    expected.push_back("exit:shape");
    EXPECT_EQ(callsOn("area"), expected);
    // Disabling just the collider leaves the object and its Listener active, so that side is told
    // too. A deactivated or destroyed object is not called.
    EXPECT_EQ(count("shape", "exit"), c.shapeSideHears ? 1 : 0);
    // A destroyed shape can't come back, and its reference must not be used after the frames
    // above, so this part is limited to the other two cases.
    if (c.how != How::DestroyObject) {
      // Coming back is a new enter.
      if (c.how == How::DeactivateObject) shape.setActive(true);
      else col.setEnabled(true);
      run(1);
      EXPECT_EQ(count("area", "enter"), 2);
      engine.destroy(shape);
    }
    engine.destroy(area);
    engine.frame();
  }
}

// Deactivates objects from inside a trigger callback while calls for further pairs are still due.
// The dispatch must tolerate a pair changing under it and still deliver the remaining enters.
TEST_F(PhysicsTest, HandlerThatSwitchesTheOtherSideOffDuringDispatchIsSafe) {
  // A lethal area deactivates every shape that enters it, as a lost level's pause would.
  struct Deactivator : engine::Component {
    void onTriggerEnter(Collider& other) override { other.gameObject().setActive(false); }
  };
  physics.setGravity({0, 0});
  SceneObject& lava = make("lava", {0, 0});
  box(lava, {4, 4}, true);
  // Attached after the Listener that make() added. The expected order has each enter noted before
  // the deactivation it triggers produces the exit.
  lava.addComponent<Deactivator>();
  std::vector<SceneObject*> shapes;
  for (int i = 0; i < 3; ++i) {
    SceneObject& s = make("shape" + std::to_string(i), {static_cast<float>(i) - 1, 0});
    body(s, BodyType::Dynamic);
    box(s, {0.5f, 0.5f});
    shapes.push_back(&s);
  }
  run(3);
  // ElementsAre checks the order as well: each exit comes directly after its own enter, not
  // gathered up after the last one.
  EXPECT_THAT(callsOn("lava"), testing::ElementsAre("enter:shape0", "exit:shape0", "enter:shape1", "exit:shape1",
                                                    "enter:shape2", "exit:shape2"));
  // The area's side is called first here, so each shape is already inactive when its own turn
  // comes and hears neither the enter nor the exit.
  for (SceneObject* s : shapes) EXPECT_TRUE(callsOn(s->name()).empty());
}

// ---------------------------------------------------------------- contacts and poses

TEST_F(PhysicsTest, ContactIsReportedOnceToBothSides) {
  SceneObject& floor = make("floor", {0, -0.5f});
  BoxCollider2D& floorCol = box(floor, {10, 1});
  SceneObject& crate = make("crate", {0, 2});
  body(crate, BodyType::Dynamic);
  BoxCollider2D& crateCol = box(crate, {0.5f, 0.5f});
  run(120);
  EXPECT_THAT(callsOn("crate"), testing::ElementsAre("contact:floor"));
  EXPECT_THAT(callsOn("floor"), testing::ElementsAre("contact:crate"));
  const Collision& onCrate = crate.getComponent<Listener>()->contacts.at(0);
  // In a Collision, collider is the one on the other object and otherCollider is the receiver's
  // own, which is easy to read the wrong way round.
  EXPECT_EQ(onCrate.collider, &floorCol);
  EXPECT_EQ(onCrate.otherCollider, &crateCol);
  // The floor is a lone collider, so there is no Rigidbody2D to name on the other side.
  EXPECT_EQ(onCrate.rigidbody(), nullptr);
  EXPECT_NEAR(onCrate.normal.y, 1, 1e-4);
  // The crate's centre falls 1.75 units, from 2 to 0.25, which gives about sqrt(2 · 9.81 · 1.75) =
  // 5.9 units/s. The bound of 4 checks that the speed is the one before the impact, not the
  // near-zero one after it.
  EXPECT_LT(onCrate.relativeVelocity.y, -4);  // it hit the floor at about sqrt(2 g h)
  EXPECT_NEAR(onCrate.point.y, 0, 0.05);
  const Collision& onFloor = floor.getComponent<Listener>()->contacts.at(0);
  EXPECT_NEAR(onFloor.normal.y, -1, 1e-4);
  EXPECT_GT(onFloor.relativeVelocity.y, 4);
}

TEST_F(PhysicsTest, DynamicBodyWritesItsPoseBack) {
  SceneObject& o = make("o", {1, 5});
  // make() sets z to 0, so it is given a depth here. The 2D simulation must write x, y and the
  // rotation about z back and leave this value exactly as it was.
  o.transform().setLocalPosition({1, 5, 3});
  Rigidbody2D& rb = body(o, BodyType::Dynamic);
  // Damping would slow the spin, and the 45 degrees expected below (90 degrees/s for half a
  // second) rely on a constant rate.
  rb.setAngularDamping(0);
  box(o, {1, 1});
  rb.setAngularVelocity(90);
  run(30);  // half a second
  const glm::vec3 p = o.transform().position();
  EXPECT_NEAR(p.x, 1, 1e-5);
  // The formula gives 3.77 after half a second of free fall. The tolerance leaves room for
  // integrating in finite steps instead of continuously.
  EXPECT_NEAR(p.y, 5 - 0.5 * 9.81 * 0.25, 0.05);
  EXPECT_EQ(p.z, 3);
  EXPECT_NEAR(o.transform().eulerAngles().z, 45, 0.5);
  EXPECT_NEAR(rb.velocity().y, -9.81 * 0.5, 0.01);
}

// Teleports a parent and checks that the three kinds of collider below it follow: one on a
// kinematic body, one on a dynamic body, and one without a body. The dynamic one is the delicate
// case, because its simulated pose is also written to the transform and could undo the move.
TEST_F(PhysicsTest, MovingAParentMovesTheBodiesBelowIt) {
  physics.setGravity({0, 0});
  SceneObject& cup = engine.scene().createObject("cup");
  SceneObject& held = make("held", {0, 0}, &cup);
  body(held, BodyType::Kinematic);
  box(held, {0.5f, 0.5f});
  SceneObject& loose = make("loose", {1, 0}, &cup);
  body(loose, BodyType::Dynamic);
  box(loose, {0.5f, 0.5f});
  SceneObject& wall = make("wall", {2, 0}, &cup);  // a lone collider: its own static body
  box(wall, {0.5f, 0.5f});
  SceneObject& zone = make("zone", {10, 0});
  box(zone, {1, 1}, true);
  // Lets the bodies enter the world at their old places first, so the move that follows is an
  // update and not just a starting pose.
  run(2);
  cup.transform().setPosition({10, 0, 0});
  run(2);
  EXPECT_EQ(count("zone", "enter"), 1);  // the kinematic child came along
  EXPECT_NEAR(loose.transform().position().x, 11, 1e-4);  // the dynamic child was not pulled back
  EXPECT_TRUE(has(physics.collidersAtPoint({12, 0}), wall.getComponent<BoxCollider2D>()));
  // The wall's old place must be empty, which shows that its shape was moved and not duplicated.
  EXPECT_TRUE(physics.collidersAtPoint({2, 0}).empty());
}

// Re-parents a falling body from within the enter callback. The new parent is scaled by 2 and
// turned by 30 degrees, so any error in converting between local and world pose would show up as a
// jump in position.
TEST_F(PhysicsTest, ShapeParentedToTheAreaItEntersKeepsFalling) {
  // A cup that takes every shape entering it as a child, keeping its world pose.
  struct Adopter : engine::Component {
    void onTriggerEnter(Collider& other) override { other.gameObject().transform().setParent(&gameObject(), true); }
  };
  SceneObject& cup = make("cup", {3, 1});
  cup.transform().setLocalScale({2, 2, 1});
  cup.transform().setEulerAngles({0, 0, 30});
  box(cup, {2, 2}, true);
  cup.addComponent<Adopter>();
  SceneObject& shape = make("shape", {3, 4});
  Rigidbody2D& rb = body(shape, BodyType::Dynamic);
  box(shape, {0.25f, 0.25f});
  float lastY = 4;
  bool adopted = false;
  for (int i = 0; i < 70; ++i) {
    engine.frame();
    const glm::vec3 p = shape.transform().position();
    EXPECT_NEAR(p.x, 3, 1e-3);
    EXPECT_LE(p.y, lastY + 1e-4f);  // falls smoothly, no jump at the re-parenting
    // After 70 frames of fall the speed is about 11.4 units/s, or 0.19 per frame, just under this
    // limit. A larger drop in one frame would therefore be a jump and not gravity.
    EXPECT_GT(p.y, lastY - 0.2f);
    lastY = p.y;
    adopted = adopted || shape.transform().parent() == &cup;
  }
  EXPECT_TRUE(adopted);
  EXPECT_EQ(count("cup", "enter"), 1);
  EXPECT_EQ(count("cup", "exit"), 1);  // it fell through the bottom of the area
  EXPECT_LT(rb.velocity().y, -9);
}

// Shows how colliders find their body: one on the same object, added before the body, and one on a
// child object both attach to the crate's Rigidbody2D. Disabling that body detaches them and
// leaves them as standing shapes.
TEST_F(PhysicsTest, ColliderRidesTheNearestRigidBody) {
  SceneObject& crate = make("crate", {0, 5});
  // Collider before its rigid body, and a child collider: both ride on the crate's body.
  BoxCollider2D& own = box(crate, {1, 1});
  Rigidbody2D& rb = body(crate, BodyType::Dynamic);
  SceneObject& lid = make("lid", {0, 5.75f}, &crate);
  BoxCollider2D& lidCol = box(lid, {1, 0.5f});
  run(1);
  EXPECT_EQ(own.attachedRigidbody(), &rb);
  EXPECT_EQ(lidCol.attachedRigidbody(), &rb);
  EXPECT_NEAR(rb.bodyMass(), 1.5f, 1e-4);  // density 1 × (1 + 0.5) square units
  run(30);
  // The lid has no body of its own, so the unchanged gap shows it moving rigidly with the crate.
  EXPECT_NEAR(lid.transform().position().y - crate.transform().position().y, 0.75f, 1e-4);
  EXPECT_LT(crate.transform().position().y, 4.0f);
  // Without the rigid body both colliders stand still where they are.
  rb.setEnabled(false);
  // Read after the body was disabled. Finding the lid at this height ten steps later proves it
  // stopped falling.
  const float y = lid.transform().position().y;
  run(10);
  EXPECT_EQ(lidCol.attachedRigidbody(), nullptr);
  EXPECT_TRUE(has(physics.collidersAtPoint({0.4f, y}), &lidCol));
}

// Builds the same pile in two fresh engines and compares the final poses for exact float equality,
// with no tolerance. Anything that makes the step depend on addresses or other state differing
// between runs would break it.
TEST_F(PhysicsTest, SameSceneRunsTheSameTwice) {
  auto simulate = [] {
    Engine e;
    e.emplace<Physics2D>();
    SceneObject& floor = e.scene().createObject("floor");
    floor.transform().setPosition({0, -0.5f, 0});
    floor.addComponent<BoxCollider2D>().setSize({20, 1});
    std::vector<SceneObject*> crates;
    for (int i = 0; i < 20; ++i) {
      SceneObject& o = e.scene().createObject("c");
      // Five columns 0.3 apart with boxes 0.6 wide, each object 0.7 higher than the one before and
      // turned 7 degrees further. The pieces strike each other off centre and topple, so small
      // differences would grow into visible ones.
      o.transform().setPosition({0.3f * static_cast<float>(i % 5) - 0.6f, 1.0f + 0.7f * static_cast<float>(i), 0});
      o.transform().setEulerAngles({0, 0, 7.0f * static_cast<float>(i)});
      o.addComponent<Rigidbody2D>();
      if (i % 2) o.addComponent<CircleCollider2D>().setRadius(0.3f);
      else o.addComponent<BoxCollider2D>().setSize({0.6f, 0.4f});
      crates.push_back(&o);
    }
    for (int i = 0; i < 200; ++i) e.frame();
    std::vector<float> out;
    for (SceneObject* o : crates) {
      out.push_back(o->transform().position().x);
      out.push_back(o->transform().position().y);
      out.push_back(o->transform().eulerAngles().z);
    }
    return out;
  };
  EXPECT_EQ(simulate(), simulate());
}

// ---------------------------------------------------------------- what a quiet world still notices

// A step skips what cannot have changed: poses when no transform was set, calls to objects that
// hold nothing but their physics components. These edits come after a long quiet spell.
TEST_F(PhysicsTest, EditsAfterAQuietSpellReachTheWorld) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // gets the parent, the body and the collider, and uses the one it needs.
    void (*edit)(SceneObject& rig, Rigidbody2D& rb, BoxCollider2D& col);
  };
  const Case cases[] = {
      {"its parent moved", [](SceneObject& rig, Rigidbody2D&, BoxCollider2D&) { rig.transform().setPosition({0, 3, 0}); }},
      {"its parent scaled", [](SceneObject& rig, Rigidbody2D&, BoxCollider2D&) { rig.transform().setLocalScale({11, 11, 1}); }},
      {"its size written", [](SceneObject&, Rigidbody2D&, BoxCollider2D& col) { col.setSize({0.5f, 6}); }},
      {"its offset written", [](SceneObject&, Rigidbody2D&, BoxCollider2D& col) { col.setOffset({0, 2.75f}); }},
      {"its gravity scale written", [](SceneObject&, Rigidbody2D& rb, BoxCollider2D&) { rb.setGravityScale(-1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    journal.clear();
    // Nobody listens but the area above the resting shape.
    SceneObject& floor = engine.scene().createObject("floor");
    floor.transform().setPosition({0, -0.5f, 0});
    floor.addComponent<BoxCollider2D>().setSize({10, 1});
    SceneObject& rig = engine.scene().createObject("rig");
    rig.transform().setPosition({0, 0.25f, 0});
    SceneObject& shape = engine.scene().createObject("shape", &rig);
    Rigidbody2D& rb = shape.addComponent<Rigidbody2D>();
    BoxCollider2D& col = shape.addComponent<BoxCollider2D>();
    col.setSize({0.5f, 0.5f});
    SceneObject& area = make("area", {0, 3});
    box(area, {1, 1}, true);
    for (int i = 0; i < 300 && rb.isAwake(); ++i) engine.frame();
    ASSERT_FALSE(rb.isAwake());
    // Half a second more with everything asleep, so that the edit meets a world that has had
    // nothing to do. The empty journal confirms that the area was not touched beforehand.
    run(30);
    ASSERT_TRUE(journal.empty());
    c.edit(rig, rb, col);
    run(60);
    EXPECT_EQ(count("area", "enter"), 1);
    engine.destroy(floor);
    engine.destroy(rig);
    engine.destroy(area);
    engine.frame();
  }
}

// The same check for a polygon, whose outline is rewritten as a whole. The bottom edge stays at
// -0.25, so the shape still stands on the floor while its top goes from 0.5 to 3 in world space.
// Destroying it then has to end the pair.
TEST_F(PhysicsTest, PolygonPointsWrittenAfterAQuietSpellReachTheWorld) {
  SceneObject& floor = engine.scene().createObject("floor");
  floor.transform().setPosition({0, -0.5f, 0});
  floor.addComponent<BoxCollider2D>().setSize({10, 1});
  SceneObject& shape = engine.scene().createObject("shape");
  shape.transform().setPosition({0, 0.25f, 0});
  Rigidbody2D& rb = shape.addComponent<Rigidbody2D>();
  PolygonCollider2D& poly = shape.addComponent<PolygonCollider2D>();
  poly.setPoints({{-0.25f, -0.25f}, {0.25f, -0.25f}, {0.25f, 0.25f}, {-0.25f, 0.25f}});
  SceneObject& area = make("area", {0, 3});
  box(area, {1, 1}, true);
  for (int i = 0; i < 300 && rb.isAwake(); ++i) engine.frame();
  ASSERT_FALSE(rb.isAwake());
  run(30);
  ASSERT_TRUE(journal.empty());
  poly.setPoints({{-0.25f, -0.25f}, {0.25f, -0.25f}, {0.25f, 2.75f}, {-0.25f, 2.75f}});  // up into the area
  run(2);
  EXPECT_EQ(count("area", "enter"), 1);
  engine.destroy(shape);
  run(2);
  EXPECT_EQ(count("area", "exit"), 1);
}

// A setter changes the live body or shape as it returns, with no step in between.
TEST_F(PhysicsTest, AWrittenSettingIsInTheWorldAtOnce) {
  SceneObject& o = make("o", {0, 0});
  Rigidbody2D& rb = body(o, BodyType::Dynamic);
  BoxCollider2D& col = box(o, {1, 1}, false);
  run(1);
  ASSERT_NEAR(rb.bodyMass(), 1, 1e-6);
  // The box now spans x -2 to 2, so 1.8 is covered by the new shape but lay outside the old one,
  // which reached 0.5.
  col.setSize({4, 1});
  EXPECT_THAT(physics.collidersAtPoint({1.8f, 0}), testing::ElementsAre(&col)) << "the shape grew";
  EXPECT_NEAR(rb.bodyMass(), 4, 1e-4) << "and its mass with it";
  col.setOffset({10, 0});
  EXPECT_TRUE(physics.collidersAtPoint({0, 0}).empty());
  EXPECT_THAT(physics.collidersAtPoint({11.8f, 0}), testing::ElementsAre(&col));
  // The area is still 4 × 1 square units, so density 0.5 gives a mass of 2.
  col.setDensity(0.5f);
  EXPECT_NEAR(rb.bodyMass(), 2, 1e-4);
  rb.setMass(3);
  EXPECT_NEAR(rb.bodyMass(), 3, 1e-4);
  // Zero stands for no explicit mass: the body goes back to density times area, 0.5 × 4 = 2,
  // instead of becoming massless.
  rb.setMass(0);
  EXPECT_NEAR(rb.bodyMass(), 2, 1e-4) << "from the density again";
}

// Starts an overlap that nobody listens to, then adds listeners one side at a time. A late
// listener hears stays from the next step on but gets no belated enter, and one side starting to
// listen does not make calls appear on the other.
TEST_F(PhysicsTest, ListenerAddedDuringAQuietOverlapHearsTheStays) {
  SceneObject& area = engine.scene().createObject("area");
  BoxCollider2D& areaCol = area.addComponent<BoxCollider2D>();
  areaCol.setSize({2, 2});
  areaCol.setTrigger(true);
  SceneObject& shape = engine.scene().createObject("shape");
  shape.addComponent<Rigidbody2D>().setBodyType(BodyType::Kinematic);
  shape.addComponent<BoxCollider2D>().setSize({0.5f, 0.5f});
  run(10);
  auto listen = [&](SceneObject& o) {
    Listener& l = o.addComponent<Listener>();
    l.journal = &journal;
    l.physics = &physics;
  };
  listen(shape);
  run(3);
  EXPECT_THAT(callsOn("shape"), testing::ElementsAre("stay:area", "stay:area", "stay:area"));
  EXPECT_TRUE(callsOn("area").empty());
  listen(area);
  run(1);
  EXPECT_THAT(callsOn("area"), testing::ElementsAre("stay:shape"));
  EXPECT_EQ(count("shape", "stay"), 4);
}

// Stays stop going to an object whose components all ignore them (a cup that only counts
// enters), and reach it again as soon as one that hears them is enabled or attached there.
TEST_F(PhysicsTest, StaysReachAListenerEnabledOrAttachedWhereTheyWereIgnored) {
  // Leaves onTriggerStay alone, so it stands for a component that hears enters but ignores stays.
  struct EnterOnly : engine::Component {
    int enters = 0;
    void onTriggerEnter(Collider&) override { ++enters; }
  };
  SceneObject& area = make("area", {0, 0});
  box(area, {2, 2}, true);
  EnterOnly& counter = area.addComponent<EnterOnly>();
  // Switched off before the first step, so EnterOnly is the one enabled component on the area that
  // hears triggers.
  area.getComponent<Listener>()->setEnabled(false);
  SceneObject& shape = engine.scene().createObject("shape");
  body(shape, BodyType::Kinematic);
  box(shape, {0.5f, 0.5f});
  shape.addComponent<EnterOnly>();
  run(10);
  EXPECT_EQ(counter.enters, 1);
  EXPECT_TRUE(journal.empty());
  area.getComponent<Listener>()->setEnabled(true);
  run(2);
  // Exactly two stays and no enter: the ten steps spent disabled are not made up for.
  EXPECT_THAT(callsOn("area"), testing::ElementsAre("stay:shape", "stay:shape"));
  Listener& late = shape.addComponent<Listener>();
  late.journal = &journal;
  late.physics = &physics;
  run(2);
  EXPECT_THAT(callsOn("shape"), testing::ElementsAre("stay:area", "stay:area"));
  // The area's two stays from before plus two more, so attaching a listener to the shape did not
  // interrupt those going to the area.
  EXPECT_EQ(count("area", "stay"), 4);
}

// A kinematic body with no velocity of its own is a child of a falling dynamic body. The
// write-back of the parent's pose moves the child's transform, and the child's body has to follow
// it well enough to trigger the area on the way.
TEST_F(PhysicsTest, BodyRidingAFallingBodyFollowsIt) {
  SceneObject& area = make("area", {0, 0});
  box(area, {4, 1}, true);
  SceneObject& crate = make("crate", {0, 3});
  body(crate, BodyType::Dynamic);
  box(crate, {0.5f, 0.5f});
  SceneObject& rider = make("rider", {0, 4}, &crate);  // a body of its own, placed by its parent
  body(rider, BodyType::Kinematic);
  box(rider, {0.5f, 0.5f});
  // In 1.5 s the crate falls about 11 units, which takes the rider from y 4 through the area
  // around 0 and out below it.
  run(90);
  EXPECT_LT(rider.transform().position().y, -3);
  EXPECT_THAT(callsOn("rider"), testing::Contains("enter:area"));
  EXPECT_THAT(callsOn("rider"), testing::Contains("exit:area"));
}

// Moves a collider from one body to another by re-parenting it, then queries the world before
// stepping. The query must not use up the pending change: the next step still has to attach the
// lid to its new body.
TEST_F(PhysicsTest, ReparentedColliderChangesBodiesEvenAfterAQuery) {
  physics.setGravity({0, 0});
  SceneObject& a = make("a", {0, 0});
  body(a, BodyType::Dynamic);
  SceneObject& b = make("b", {5, 0});
  Rigidbody2D& rbB = body(b, BodyType::Dynamic);
  SceneObject& lid = make("lid", {0, 1}, &a);
  BoxCollider2D& lidCol = box(lid, {1, 0.5f});
  run(2);
  lid.transform().setParent(&b, true);
  EXPECT_TRUE(has(physics.collidersAtPoint({0, 1}), &lidCol));  // a query in between, before the step
  run(1);
  EXPECT_EQ(lidCol.attachedRigidbody(), &rbB);
  // With its world pose kept, the lid sits at (-5, 1) relative to b. Raising b by 3 should
  // therefore carry it from (0, 1) to (0, 4).
  b.transform().setPosition({5, 3, 0});
  run(1);
  EXPECT_TRUE(has(physics.collidersAtPoint({0, 4}), &lidCol));
}

// ---------------------------------------------------------------- shapes Box2D can't take

TEST_F(PhysicsTest, ShapesBox2DCannotTakeAreRefusedWithAMessage) {
  struct Case {
    const char* name;
    std::vector<glm::vec2> points;
    float scale;
    const char* message;
  };
  std::vector<glm::vec2> nine;
  // Steps of 0.698 radians are about 40 degrees, so the nine points go once round the unit circle.
  // The outline is fine in itself; its number of points is the one thing wrong with it.
  for (int i = 0; i < 9; ++i) nine.push_back({std::cos(i * 0.698f), std::sin(i * 0.698f)});
  const Case cases[] = {
      {"collinear", {{0, 0}, {1, 0}, {2, 0}}, 1, "one line"},
      {"too close", {{0, 0}, {0.001f, 0}, {0, 0.001f}}, 1, "0.0025"},
      {"too many", nine, 1, "at most 8"},
      {"sliver", {{0, 0}, {1, 0}, {0.5f, 0.00001f}}, 1, "no area"},
      {"too few", {{0, 0}, {1, 0}}, 1, "at least 3"},
      {"scaled to a speck", {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}, 0.001f, "0.0025"},
      {"not a number", {{0, 0}, {1, 0}, {0, NAN}}, 1, "not a finite number"},
      {"huge", {{0, 0}, {1, 0}, {0, 1e19f}}, 1, "reaches farther than 10000 units"},
      {"scaled huge", {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}, 1e19f, "reaches farther than 10000 units"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Log::clear();
    SceneObject& o = make(c.name, {0, 0});
    // Set before the collider is added, so the first shape attempted already has the case's scale
    // and there is no earlier one to fall back on.
    o.transform().setLocalScale(glm::vec3(c.scale));
    body(o, BodyType::Dynamic);
    PolygonCollider2D& poly = o.addComponent<PolygonCollider2D>();
    poly.setPoints(c.points);
    run(2);
    EXPECT_FALSE(poly.inWorld());
    EXPECT_TRUE(logged(std::string("PolygonCollider2D on '") + c.name + "'", c.message));
    engine.destroy(o);
    engine.frame();
  }
  // A circle without a radius, and a box without a width.
  SceneObject& o = make("flat", {0, 0});
  CircleCollider2D& circle = o.addComponent<CircleCollider2D>();
  circle.setRadius(0);
  BoxCollider2D& flat = box(o, {0, 1});
  run(1);
  EXPECT_FALSE(circle.inWorld());
  EXPECT_FALSE(flat.inWorld());
  EXPECT_TRUE(logged("CircleCollider2D on 'flat'", "radius"));
  EXPECT_TRUE(logged("BoxCollider2D on 'flat'", "0.0025"));

  // A box 1e19 high, a circle that large, and a box grown without bound by its object's scale.
  SceneObject& tall = make("tall", {3, 0});
  body(tall, BodyType::Dynamic);
  BoxCollider2D& tallBox = box(tall, {1, 1e19f});
  CircleCollider2D& wide = tall.addComponent<CircleCollider2D>();
  wide.setRadius(2e4f);
  SceneObject& grower = make("grower", {-3, 0});
  body(grower, BodyType::Kinematic);
  BoxCollider2D& grown = box(grower, {1, 1});
  run(1);
  // The accepted first shape is the precondition for the last part, which is about keeping a
  // previous shape.
  ASSERT_TRUE(grown.inWorld());
  // The unit box reaches 5000 units from its centre along each axis at scale 10000, and 50000 at
  // scale 100000, past the limit of 10000. The loop goes on far beyond that to show that further
  // growth is refused as well.
  for (float s = 10; s < 1e12f; s *= 10) {
    grower.transform().setLocalScale(glm::vec3(s));
    run(1);
  }
  EXPECT_FALSE(tallBox.inWorld());
  EXPECT_FALSE(wide.inWorld());
  EXPECT_TRUE(grown.inWorld());  // keeps its last shape Box2D could take
  EXPECT_TRUE(logged("BoxCollider2D on 'tall'", "reaches farther than 10000 units"));
  EXPECT_TRUE(logged("CircleCollider2D on 'tall'", "reaches farther than 10000 units"));
  EXPECT_TRUE(logged("BoxCollider2D on 'grower'", "it keeps its previous shape"));
}

// Gives objects positions that are NaN or farther out than a million units. The collider must
// still enter the world, placed at the origin, and the message names the Rigidbody2D if there is
// one and otherwise the lone collider.
TEST_F(PhysicsTest, BodyOfAnObjectWhosePoseIsNotFiniteStartsAtTheOriginWithAMessage) {
  struct Case {
    const char* name;
    bool rigidBody;  // else a lone collider, on a static body of its own
    glm::vec2 at;
    const char* message;
  };
  const Case cases[] = {
      {"carried", true, {NAN, 1}, "Rigidbody2D on 'carried': its object's position or rotation is not finite or lies beyond 1000000 units; the body starts at 0, 0"},
      {"lone", false, {NAN, 1}, "BoxCollider2D on 'lone': its object's position or rotation is not finite or lies beyond 1000000 units; the shape is placed at 0, 0"},
      {"far", true, {1, 3e7f}, "Rigidbody2D on 'far': its object's position or rotation is not finite or lies beyond"},
      {"farLone", false, {-1e38f, 0}, "BoxCollider2D on 'farLone': its object's position or rotation is not finite or lies beyond"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Log::clear();
    SceneObject& o = make(c.name, c.at);
    if (c.rigidBody) body(o, BodyType::Kinematic);
    BoxCollider2D& col = box(o, {1, 1});
    run(1);
    EXPECT_TRUE(logged(c.message, c.name));
    // This point lies within the 1 × 1 box when it is centred on 0, 0, so a hit proves the
    // fallback place was really used.
    EXPECT_TRUE(has(physics.collidersAtPoint({0.25f, 0.25f}), &col));
    engine.destroy(o);
    engine.frame();
  }
}

TEST_F(PhysicsTest, SettingThatIsNotANumberIsReportedOnceNotEveryStep) {
  SceneObject& o = make("odd", {0, 0});
  Rigidbody2D& rb = body(o, BodyType::Dynamic);
  BoxCollider2D& col = box(o, {1, 1});
  run(1);
  // Clears whatever the set-up logged, so the counts below cover the two writes and the five steps
  // after them.
  engine::Log::clear();
  rb.setLinearDamping(NAN);
  col.setFriction(NAN);
  run(5);
  for (const char* what : {"Rigidbody2D linearDamping", "Collider friction"}) {
    EXPECT_EQ(std::count_if(engine::Log::lines().begin(), engine::Log::lines().end(),
                            [&](const engine::LogLine& l) { return l.text.find(what) != std::string::npos; }),
              1)
        << what;
  }
}

// Covers an already accepted shape that is then scaled too small. It stays usable at its old size,
// the refusal is logged once, and a later valid scale takes effect again.
TEST_F(PhysicsTest, RefusedResizeKeepsThePreviousShape) {
  SceneObject& o = make("grower", {0, 0});
  body(o, BodyType::Kinematic);
  // No points are set, so the component's default outline is used; it passes the inWorld() check
  // below as it is.
  PolygonCollider2D& poly = o.addComponent<PolygonCollider2D>();
  run(1);
  ASSERT_TRUE(poly.inWorld());
  o.transform().setLocalScale({0.001f, 0.001f, 1});
  run(3);
  EXPECT_TRUE(logged("PolygonCollider2D on 'grower'", "keeps its previous shape"));
  EXPECT_EQ(std::count_if(engine::Log::lines().begin(), engine::Log::lines().end(),
                          [](const engine::LogLine& l) { return l.text.find("grower") != std::string::npos; }),
            1);  // once, not every step
  // Found although the object's scale is 0.001: the query still sees the outline accepted at scale
  // 1.
  EXPECT_TRUE(has(physics.collidersAtPoint({0.4f, 0.4f}), &poly));
  o.transform().setLocalScale({2, 2, 1});
  run(1);
  // At scale 2 this corresponds to (0.45, 0.45) in the unscaled outline, which the old shape would
  // not have reached.
  EXPECT_TRUE(has(physics.collidersAtPoint({0.9f, 0.9f}), &poly));
}

// ---------------------------------------------------------------- queries, 3D stand-in, files

TEST_F(PhysicsTest, CollidersAtPointNewestFirstTriggersIncluded) {
  SceneObject& back = make("back", {0, 0});
  BoxCollider2D& backCol = box(back, {4, 4});
  SceneObject& area = make("area", {0, 0});
  BoxCollider2D& areaCol = box(area, {2, 2}, true);
  SceneObject& ball = make("ball", {0.5f, 0});
  body(ball, BodyType::Kinematic);
  CircleCollider2D& ballCol = ball.addComponent<CircleCollider2D>();
  EXPECT_THAT(physics.collidersAtPoint({0.5f, 0}), testing::ElementsAre(&ballCol, &areaCol, &backCol));
  EXPECT_THAT(physics.collidersAtPoint({1.5f, 1.5f}), testing::ElementsAre(&backCol));
  EXPECT_TRUE(physics.collidersAtPoint({5, 5}).empty());
  // The circle's left edge is at 0.95: it cuts the area's right edge at 1 and also touches the
  // ball, whose centre is 0.9 away. Its own centre lies in neither of the two.
  EXPECT_THAT(physics.overlapCircle({1.4f, 0}, 0.45f), testing::ElementsAre(&ballCol, &areaCol, &backCol));
}

TEST_F(PhysicsTest, Rigidbody3DIntegratesOneStepOfForceAndTorque) {
  SceneObject& o = engine.scene().createObject("spark");
  auto& rb = o.addComponent<engine::Rigidbody3D>();
  rb.mass = 2;
  rb.useGravity = false;
  rb.angularDrag = 0;
  rb.addForce({0, 0, 12});
  rb.addTorque({0, 0, 2});
  const float dt = engine.time().fixedDeltaTime();
  run(1);
  // Force 12 on mass 2 accelerates by 6, so one step adds 6 · dt. The torque of 2 is halved in the
  // same way and gives an angular velocity of dt.
  EXPECT_NEAR(rb.velocity().z, 6 * dt, 1e-6);
  EXPECT_NEAR(rb.angularVelocity().z, dt, 1e-6);
  run(59);  // the force lasted one step: the body coasts
  EXPECT_NEAR(rb.velocity().z, 6 * dt, 1e-6);
  // The velocity is updated before the position, so the first step already moves at full speed and
  // all 60 steps count. With dt at 1/60 the total is 0.1 units.
  EXPECT_NEAR(o.transform().position().z, 6 * dt * dt * 60, 1e-4);
  EXPECT_NEAR(glm::degrees(glm::angle(o.transform().rotation())), glm::degrees(dt * dt * 60), 1e-2);
}

TEST_F(PhysicsTest, SceneFilesSetTheAuthoredFields) {
  // Done before the build, because the JSON below names its components by type string.
  engine::registerPhysicsComponents();
  engine::SceneFileSource files(std::filesystem::temp_directory_path() / "cupful-physics-none");
  engine::StagedObjects staged;
  std::string error;
  ASSERT_TRUE(files.buildFromText(R"({"objects": [{"id": "shape", "components": [
      {"type": "Rigidbody2D", "bodyType": "Kinematic", "gravityScale": 0.5, "fixedRotation": true},
      {"type": "PolygonCollider2D", "points": [[0, 0], [1, 0], [0, 1]], "isTrigger": true, "density": 2},
      {"type": "CircleCollider2D", "radius": 0.25, "offset": [0, 1], "friction": 0.1},
      {"type": "BoxCollider2D", "size": [2, 3], "restitution": 0.5}]}]})",
                                  "Shape.json", staged, error))
      << error;
  // Hands the staged objects over to the engine; staged is moved from and not used again.
  SceneObject* o = engine.adopt(std::move(staged));
  ASSERT_TRUE(o);
  auto* rb = o->getComponent<Rigidbody2D>();
  EXPECT_TRUE(rb->isKinematic());
  EXPECT_FLOAT_EQ(rb->gravityScale(), 0.5f);
  EXPECT_TRUE(rb->fixedRotation());
  auto* poly = o->getComponent<PolygonCollider2D>();
  EXPECT_TRUE(poly->isTrigger());
  EXPECT_EQ(poly->points().size(), 3u);
  EXPECT_FLOAT_EQ(poly->density(), 2);
  EXPECT_FLOAT_EQ(o->getComponent<CircleCollider2D>()->offset().y, 1);
  EXPECT_FLOAT_EQ(o->getComponent<BoxCollider2D>()->size().y, 3);
  // True without a frame in between: adopting the object was enough to put its collider into the
  // world.
  EXPECT_TRUE(poly->inWorld());

  engine::StagedObjects bad;
  EXPECT_FALSE(files.buildFromText(R"({"objects": [{"id": "x", "components": [{"type": "Rigidbody2D", "bodyType": "Floaty"}]}]})",
                                   "Bad.json", bad, error));
  // An unknown enum value fails the build, and the message has to list the accepted names so the
  // author of the scene file can correct it.
  EXPECT_NE(error.find("unknown value \"Floaty\" (one of: Dynamic, Kinematic, Static)"), std::string::npos) << error;
}

// ---------------------------------------------------------------- moving bodies from code

namespace {

// 0 → 1 along a smooth step over `seconds`, gentle enough (at most 1.25 units/s² for a unit
// move over 2 s) that friction 0.4 holds a box without slipping.
float smooth(float t, float seconds) { return 0.5f - 0.5f * std::cos(3.14159265f * std::min(t / seconds, 1.0f)); }

}  // namespace

// A box resting on a kinematic platform that code moves every frame: through movePosition (or a
// tween, which uses it) the box rides along; a transform write teleports the platform from
// under it. Also with the box made a child of the platform before it, so that its pose is
// written back before the platform's.
TEST_F(PhysicsTest, BoxOnAMovingPlatformIsCarriedUnlessThePlatformIsTeleported) {
  enum class How { MovePosition, Tween, TransformWrite };
  struct Case {
    const char* name;
    How how;
    bool boxIsChild;
    float carried;  // how far the box goes when the platform goes 1 unit
  };
  const Case cases[] = {
      {"movePosition", How::MovePosition, false, 1.0f},
      {"movePosition, box a child of the platform", How::MovePosition, true, 1.0f},
      {"position tween", How::Tween, false, 1.0f},
      {"transform write", How::TransformWrite, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh engine per case instead of the fixture's, so the order in which bodies join the
    // world is the same each time.
    Engine e;
    e.emplace<Physics2D>();
    engine::Tweens& tweens = e.emplace<engine::Tweens>(e);
    // The box first: bodies write their poses back in the order they joined the world.
    SceneObject& crate = e.scene().createObject("crate");
    // Both boxes are 0.5 high, so a centre distance of 0.5 puts the crate exactly on top of the
    // platform.
    crate.transform().setPosition({0, 0.5f, 0});
    Rigidbody2D& crateBody = crate.addComponent<Rigidbody2D>();
    crate.addComponent<BoxCollider2D>().setSize({0.5f, 0.5f});
    SceneObject& platform = e.scene().createObject("platform");
    Rigidbody2D& rb = platform.addComponent<Rigidbody2D>();
    rb.setBodyType(BodyType::Kinematic);
    platform.addComponent<BoxCollider2D>().setSize({6, 0.5f});
    if (c.boxIsChild) crate.transform().setParent(&platform, true);
    for (int i = 0; i < 60; ++i) e.frame();  // settle
    const float x0 = crate.transform().position().x;
    if (c.how == How::Tween) tweens.move(platform.transform(), {1, 0, 0}, 2.0f).setEase(engine::Ease::InOutSine);
    for (int i = 1; i <= 150; ++i) {
      const float x = smooth(static_cast<float>(i) / 60.0f, 2.0f);
      // Issued again before each frame, because a move lasts for one step and then the body
      // returns to its own velocity.
      if (c.how == How::MovePosition) rb.movePosition({x, 0});
      if (c.how == How::TransformWrite) platform.transform().setPosition({x, 0, 0});
      e.frame();
    }
    EXPECT_NEAR(platform.transform().position().x, 1, 1e-4);
    // Measured from where the crate settled. The platform extends 3 units to each side, so the
    // crate is still above it even when the platform jumps 1 unit away and the crate stays put.
    EXPECT_NEAR(crate.transform().position().x - x0, c.carried, 0.02);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02);  // still on top
    EXPECT_LT(crateBody.speed(), 0.05f);
    EXPECT_NEAR(rb.velocity().x, 0, 1e-6);  // the move is over
  }
}

// Turns a platform by 15 degrees with a crate resting off centre. The crate's position in the
// platform's local space should hardly change, which means it was carried round by contact and did
// not slide. Such a slope needs friction of about 0.27.
TEST_F(PhysicsTest, BoxOnATurningPlatformTurnsWithIt) {
  SceneObject& platform = make("platform", {0, 0});
  Rigidbody2D& rb = body(platform, BodyType::Kinematic);
  box(platform, {6, 0.5f});
  SceneObject& crate = make("crate", {1.5f, 0.5f});
  body(crate, BodyType::Dynamic);
  box(crate, {0.5f, 0.5f});
  run(60);
  const glm::vec3 before = platform.transform().inverseTransformPoint(crate.transform().position());
  for (int i = 1; i <= 150; ++i) {
    rb.moveRotation(15.0f * smooth(static_cast<float>(i) / 60.0f, 2.0f));
    engine.frame();
  }
  EXPECT_NEAR(platform.transform().eulerAngles().z, 15, 1e-3);
  const glm::vec3 after = platform.transform().inverseTransformPoint(crate.transform().position());
  EXPECT_NEAR(after.x, before.x, 0.03);  // it turned with the platform (1.5 units out: 0.39 by arc)
  EXPECT_NEAR(after.y, before.y, 0.01);
  EXPECT_NEAR(crate.transform().eulerAngles().z, 15, 0.5);
}

// What a move does to the velocities: a kinematic body moves with the velocity that reaches its
// goal, reads it during the step after, and then returns to its own; a dynamic one reaches its
// goal despite gravity and keeps the velocity; a static body (or one outside a world) is placed.
TEST_F(PhysicsTest, MovePositionVelocitiesAndFallbacks) {
  const float step = 1.0f / 60.0f;
  SceneObject& lift = make("lift", {0, 0});
  Rigidbody2D& liftBody = body(lift, BodyType::Kinematic);
  box(lift, {1, 1});
  // A velocity that must give way to the move and come back afterwards. It points along y while
  // the move goes along x, so the two can be told apart.
  liftBody.setVelocity({0, 1});  // its own
  SceneObject& ball = make("ball", {5, 5});
  Rigidbody2D& ballBody = body(ball, BodyType::Dynamic);
  ballBody.setLinearDamping(0.5f);
  engine.scene().createObject("ballShape", &ball).addComponent<CircleCollider2D>().setRadius(0.2f);
  SceneObject& post = make("post", {-5, 0});
  Rigidbody2D& postBody = body(post, BodyType::Static);
  box(post, {1, 1});
  run(1);

  const glm::vec3 liftAt = lift.transform().position();
  const float ballY = ball.transform().position().y;  // it has fallen for a step
  // Keeps y at its present value. If the lift's own upward velocity were added to the move, it
  // would end 1/60 higher and fail the check on y.
  liftBody.movePosition({liftAt.x + 0.5f, liftAt.y});
  liftBody.moveRotation(30);
  ballBody.movePosition({5.2f, 5.0f});
  postBody.movePosition({-4, 1});
  EXPECT_EQ(post.transform().position(), glm::vec3(-4, 1, 0));  // placed at once
  engine.frame();
  EXPECT_NEAR(lift.transform().position().x, liftAt.x + 0.5f, 1e-4);
  EXPECT_NEAR(lift.transform().position().y, liftAt.y, 1e-4);
  EXPECT_NEAR(lift.transform().eulerAngles().z, 30, 1e-3);
  // Covering 0.5 units in one step of 1/60 s takes 30 units/s.
  EXPECT_NEAR(liftBody.velocity().x, 0.5f / step, 1e-2);  // the move's velocity, until the next step
  EXPECT_NEAR(liftBody.angularVelocity(), 30 / step, 0.1);
  EXPECT_NEAR(ball.transform().position().x, 5.2f, 1e-4);
  EXPECT_NEAR(ball.transform().position().y, 5.0f, 1e-4);
  EXPECT_NEAR(ballBody.velocity().x, 0.2f / step, 1e-2);
  // The goal lies slightly above the ball after one step of falling, so the velocity kept is the
  // small upward one that covers this gap, with no trace of gravity in it.
  EXPECT_NEAR(ballBody.velocity().y, (5.0f - ballY) / step, 1e-3) << ballY;
  engine.frame();
  EXPECT_NEAR(liftBody.velocity().x, 0, 1e-6);  // its own again
  EXPECT_NEAR(liftBody.velocity().y, 1, 1e-6);
  EXPECT_NEAR(liftBody.angularVelocity(), 0, 1e-6);
  // The move left the ball at 0.2 × 60 = 12 units/s, and damping of 0.5 takes away less than one
  // percent per step.
  EXPECT_GT(ballBody.velocity().x, 11);  // momentum kept, less the damping
  EXPECT_NEAR(post.transform().position().x, -4, 1e-6);
  EXPECT_TRUE(has(physics.collidersAtPoint({-4, 1}), post.getComponent<BoxCollider2D>()));

  // Not in a world: the object is placed. Not a number, or too far: refused with a message.
  liftBody.setEnabled(false);
  liftBody.movePosition({7, 7});
  EXPECT_EQ(lift.transform().position(), glm::vec3(7, 7, 0));
  for (const glm::vec2 bad : {glm::vec2(NAN, 0), glm::vec2(0, 2e6f)}) {
    engine::Log::clear();
    ballBody.movePosition(bad);
    EXPECT_TRUE(logged("'ball'", "movePosition needs a finite point within 1000000 units"));
    run(1);
    // A NaN position would fail this comparison as well, so it covers both refused goals.
    EXPECT_LT(std::abs(ball.transform().position().y), 100);
  }
}

// docs/physics.md's example: a trigger's enter throws the ball up, a blast pushes the two balls
// beside the pad apart and leaves the pad's own trigger and the far ball alone.
TEST_F(PhysicsTest, TheDocumentedLaunchPadThrowsAndBlasts) {
  SceneObject& pad = make("pad", {0, 0});
  box(pad, {2, 0.5f}, true);
  example::LaunchPad& launch = pad.addComponent<example::LaunchPad>();
  SceneObject& ball = make("ball", {0, 1.5f});
  Rigidbody2D& ballBody = body(ball, BodyType::Dynamic);
  ball.addComponent<CircleCollider2D>().setRadius(0.2f);
  // Starts at 0 and keeps the highest upward speed of any frame, because gravity slows the ball
  // again after the throw and the final velocity alone would understate it.
  float fastestUp = 0;
  for (int i = 0; i < 60; ++i) {
    run(1);
    fastestUp = std::max(fastestUp, ballBody.velocity().y);
  }
  EXPECT_EQ(count("pad", "enter"), 1);
  EXPECT_GT(fastestUp, 2) << "an impulse of 4 N·s on a ball of about 0.13 kg";

  // Removed first so that the blast finds just the balls placed below.
  engine.destroy(ball);
  run(1);
  physics.setGravity({0, 0});
  std::vector<Rigidbody2D*> balls;
  for (glm::vec2 at : {glm::vec2(-1.5f, 0), glm::vec2(1.5f, 0), glm::vec2(6, 0)}) {
    SceneObject& b = make("beside", at);
    balls.push_back(&body(b, BodyType::Dynamic));
    b.addComponent<CircleCollider2D>().setRadius(0.2f);
  }
  run(1);
  // The two balls 1.5 units away are counted and the one 6 units away is not.
  EXPECT_EQ(launch.blast(3, 10), 2);
  run(1);
  EXPECT_LT(balls[0]->velocity().x, 0);
  EXPECT_GT(balls[1]->velocity().x, 0);
  // Exact zero is a fair demand here: without gravity, nothing else can have given the far ball a
  // velocity.
  EXPECT_EQ(balls[2]->velocity().x, 0);
}
