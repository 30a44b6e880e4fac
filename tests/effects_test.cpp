// Camera follow and zoom, decorative motion (Mover, Rotator, random scale and colour) and the
// effects (particles on wide screens, health effects, the frame-rate and log switch).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "core/game_state_machine.h"
#include "effects/camera_follow.h"
#include "effects/motion.h"
#include "effects/register.h"
#include "effects/vfx.h"
#include "gameplay/health.h"
#include "gameplay/markers.h"
#include "platform/data/scene_files.h"
#include "platform/log/log.h"
#include "platform/math/random.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/render/camera.h"
#include "platform/render/particle_system.h"
#include "platform/render/screen.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/engine.h"
#include "platform/tween/tweens.h"
#include "test_support.h"

using engine::SceneObject;

namespace {

// The step of the fixture's fixed clock, and the dt in the hand-worked expectations below. It
// makes 60 frames exactly one second of game time, so frame counts can be read as durations.
constexpr float kDt = 1.0f / 60.0f;

// Both texts must be in the same line, which ties a message to the object it names. Lines pile up
// through a test, so a match may come from any earlier step of it.
bool logged(const std::string& a, const std::string& b) {
  for (const auto& l : engine::Log::lines())
    if (l.text.find(a) != std::string::npos && l.text.find(b) != std::string::npos) return true;
  return false;
}

// Each test gets an engine of its own with tweens and a 540 x 960 screen. The member order
// matters: tweens and screen are references to services made inside eng, so eng must be
// constructed first. There is no Physics2D here; the one test that needs bodies adds it itself.
struct Effects : ::testing::Test {
  std::shared_ptr<testing_support::CodeSceneSource> source = std::make_shared<testing_support::CodeSceneSource>();
  engine::Engine eng{std::make_unique<engine::FixedClock>(kDt)};
  engine::Tweens& tweens = eng.emplace<engine::Tweens>(eng);
  engine::Screen& screen = eng.emplace<engine::Screen>(540, 960);

  // The log and the random generator are reached through static calls and outlive a test, so both
  // are reset here. The fixed seed gives each test the same draws on every run, which keeps the
  // statistical bounds below from failing now and then.
  Effects() {
    engine::Log::clear();
    engine::Random::seed(7);
    eng.setSceneSource(source);
  }
  // An object whose components get their authored values from `setUp` before they wake.
  template <class T>
  T& make(const std::string& name, glm::vec3 at = glm::vec3(0.0f), std::function<void(T&)> setUp = {}) {
    // The scene owns the object, and callers get a reference to the component only. Being inactive
    // while the position and fields are set, the component first sees them when setActive(true)
    // wakes it.
    SceneObject& o = eng.scene().createObject(name);
    o.setActive(false);
    o.transform().setPosition(at);
    T& c = o.addComponent<T>();
    // An empty std::function throws when called, so a caller that wants the defaults can leave
    // setUp out.
    if (setUp) setUp(c);
    o.setActive(true);
    return c;
  }
  // This object is active from the start, so a component added to it wakes with its default
  // fields. Tests that must set fields first switch the object off around addComponent.
  SceneObject& object(const std::string& name, glm::vec3 at = glm::vec3(0.0f)) {
    SceneObject& o = eng.scene().createObject(name);
    o.transform().setPosition(at);
    return o;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) eng.frame();
  }
};

// ---------------------------------------------------------------- camera follow

TEST_F(Effects, FollowComesToRestAtTheTargetPlusSwiftWithoutOvershoot) {
  SceneObject& target = object("target", {3, -2, 0});
  auto& follow = make<cupful::CameraTargetFollow>("camera", {0, 4, 1}, [&](auto& f) {
    f.target = &target;
    f.swift = {0.5f, 1, 10};
    f.smoothTime = 0.3f;
    f.lookAtEnabled = false;
  });
  // Target plus swift on each axis: 3 + 0.5, -2 + 1 and 0 + 10.
  const glm::vec3 goal(3.5f, -1, 10);
  glm::vec3 last = follow.transform().position();
  // 180 frames are 3 s, ten times the smoothTime of 0.3 s, which leaves the camera time to come to
  // rest within the tolerances below.
  for (int i = 0; i < 180; ++i) {
    eng.frame();
    const glm::vec3 p = follow.transform().position();
    for (int a = 0; a < 3; ++a) {
      // Each axis heads for the goal from its own side and never crosses it.
      const float from = a == 0 ? 0 : a == 1 ? 4 : 1;
      // The product of the present and the starting offset turns negative only once the goal is
      // crossed. On x the start is 0 and the goal 3.5: at 3 it is (-0.5) * (-3.5) = 1.75, at 4 it
      // would be -1.75.
      EXPECT_GE((p[a] - goal[a]) * (from - goal[a]), -1e-6f) << "axis " << a << " passed the goal at frame " << i;
      EXPECT_LE(std::abs(p[a] - goal[a]), std::abs(last[a] - goal[a]) + 1e-6f) << "axis " << a << " went back";
    }
    last = p;
  }
  EXPECT_NEAR(glm::length(last - goal), 0, 1e-3);
  EXPECT_NEAR(glm::length(follow.Velocity()), 0, 1e-2);
  EXPECT_EQ(follow.transform().rotation(), glm::quat(1, 0, 0, 0)) << "lookAtEnabled false keeps the rotation";
}

// Checks the smoothing formula alone, without a scene. SmoothDamp returns the new position and
// updates the velocity passed to it, so both have to be compared.
TEST_F(Effects, SmoothDampStepsAsTheSpringAndStopsOnTheGoal) {
  // One step from rest, 1 unit from the goal, smoothTime 0.3, dt 1/60, worked by hand.
  glm::vec3 v(0.0f);
  // Here omega is about 6.667 and x about 0.111, which makes decay about 0.895. The step therefore
  // ends near x = 0.994 with a velocity of about -0.663.
  const float omega = 2 / 0.3f, x = omega * kDt;
  const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  const glm::vec3 p = cupful::BaseCameraFollow::SmoothDamp({1, 0, 0}, {0, 0, 0}, v, 0.3f, kDt);
  EXPECT_NEAR(p.x, (1 + omega * kDt) * decay, 1e-6);
  EXPECT_NEAR(v.x, -omega * omega * kDt * decay, 1e-5);
  // Heading at the goal fast enough to pass it in one step: it lands on it and stops.
  glm::vec3 fast(-200, 0, 0);
  // Without the stop this step would end near x = -1.99, since 200 units a second cover 3.3 units
  // in one frame. The velocity must be cleared too, or the next step would leave the goal again.
  EXPECT_EQ(cupful::BaseCameraFollow::SmoothDamp({1, 0, 0}, {0, 0, 0}, fast, 0.3f, kDt), glm::vec3(0.0f));
  EXPECT_EQ(fast, glm::vec3(0.0f));
}

// The camera starts at (2, 1, 10) and heads for (2, -2, 10), so the direction to the target
// changes as it moves. The check uses the position it has reached, not its goal.
TEST_F(Effects, LookAtTurnsTheCamerasViewDirectionToTheTarget) {
  SceneObject& target = object("target", {2, 1, 0});
  auto& follow = make<cupful::CameraTargetFollow>("camera", {2, 1, 10}, [&](auto& f) {
    f.target = &target;
    f.swift = {0, -3, 10};
  });
  frames(30);
  const engine::Transform& t = follow.transform();
  const glm::vec3 forward = t.rotation() * glm::vec3(0, 0, -1);  // where a camera looks
  // The dot product of two unit vectors is 1 only when they point the same way.
  EXPECT_NEAR(glm::dot(forward, glm::normalize(target.transform().position() - t.position())), 1, 1e-4);
  // The camera's right axis has no height when there is no roll. Looking at the target alone would
  // not ensure this, because any roll about the view direction still faces it.
  EXPECT_NEAR((t.rotation() * glm::vec3(1, 0, 0)).y, 0, 1e-5) << "the view stays level";
}

// A start target outside the list is followed as it is, while the index stands at 0. Stepping back
// then keeps that target, and stepping on goes to index 1, so the list's first entry is passed
// over.
TEST_F(Effects, MultiFollowStepsThroughItsListAndStopsAtTheEnds) {
  SceneObject& a = object("a", {-4, 0, 0});
  SceneObject& b = object("b", {0, 0, 0});
  SceneObject& c = object("c", {4, 0, 0});
  SceneObject& elsewhere = object("elsewhere", {0, 9, 0});
  struct Case {
    const char* name;
    SceneObject* start;
    int startIndex;
  };
  const Case cases[] = {{"start in the list", &c, 2}, {"start not in the list", &elsewhere, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto& follow = make<cupful::CameraMultiFollow>("camera", {}, [&](auto& f) {
      f.targets = {&a, &b, &c};
      f.startTarget = k.start;
    });
    frames(1);
    EXPECT_EQ(follow.CurrentTargetIndex(), k.startIndex);
    EXPECT_EQ(follow.CurrentTarget(), k.start);
    if (k.startIndex == 0) {
      follow.SetPreviousTarget();  // at the first: nothing
      EXPECT_EQ(follow.CurrentTarget(), k.start);
      follow.SetNextTarget();
      EXPECT_EQ(follow.CurrentTarget(), &b);
    } else {
      follow.SetNextTarget();  // at the last: nothing
      EXPECT_EQ(follow.CurrentTarget(), &c);
      EXPECT_EQ(follow.CurrentTargetIndex(), 2);
      follow.SetPreviousTarget();
      EXPECT_EQ(follow.CurrentTarget(), &b);
    }
  }
}

// The follow looks for a player when it wakes and again when the state turns to Running. The
// target is compared right after each state change with no frame between, so the search must
// happen inside the change itself.
TEST_F(Effects, PlayerFollowFindsAPlayerMadeLaterWhenTheLevelRuns) {
  auto& machine = object("machine").addComponent<cupful::GameStateMachine>();
  auto& follow = make<cupful::CameraPlayerFollow>("camera", {0, 0, 10});
  frames(2);
  EXPECT_EQ(follow.CurrentTarget(), nullptr);
  SceneObject& hero = object("hero", {1, 2, 0});
  hero.addComponent<cupful::Player>();
  machine.CurrentState(cupful::GameState::Pause);
  EXPECT_EQ(follow.CurrentTarget(), nullptr) << "only Running looks again";
  machine.CurrentState(cupful::GameState::Running);
  EXPECT_EQ(follow.CurrentTarget(), &hero);
  // Without a state machine it says so and follows a player that is there from the start.
  engine::Engine bare;
  // The player has to exist before the follow is added, since this engine has no state machine
  // whose change could start a second search.
  SceneObject& p = bare.scene().createObject("p");
  p.addComponent<cupful::Player>();
  auto& lone = bare.scene().createObject("cam").addComponent<cupful::CameraPlayerFollow>();
  EXPECT_EQ(lone.CurrentTarget(), &p);
  EXPECT_TRUE(logged("CameraPlayerFollow on 'cam'", "no GameStateMachine"));
}

TEST_F(Effects, TargetFollowTakesANewTargetAtThePhysicsStep) {
  SceneObject& a = object("a", {1, 0, 0});
  SceneObject& b = object("b", {-1, 0, 0});
  auto& follow = make<cupful::CameraTargetFollow>("camera", {}, [&](auto& f) { f.target = &a; });
  // Setting the field does not take effect at once: CurrentTarget stays null until a frame has
  // run, and the same delay holds when the target is swapped below.
  EXPECT_EQ(follow.CurrentTarget(), nullptr);
  frames(1);
  EXPECT_EQ(follow.CurrentTarget(), &a);
  follow.target = &b;
  EXPECT_EQ(follow.CurrentTarget(), &a);
  frames(1);
  EXPECT_EQ(follow.CurrentTarget(), &b);
  // The follow still has this object as its target, so it must notice that the object is gone
  // instead of reading its position.
  eng.destroy(b);
  frames(2);  // a target that is gone: it stands still
  const glm::vec3 p = follow.transform().position();
  frames(5);
  EXPECT_EQ(follow.transform().position(), p);
}

TEST_F(Effects, ConsistentZoomKeepsTheAuthoredWidthInView) {
  SceneObject& o = object("camera");
  auto& cam = o.addComponent<engine::Camera>();
  o.setActive(false);
  o.addComponent<cupful::CameraConsistentZoom>().horizontalResolution = 9;
  o.setActive(true);
  frames(1);
  // halfWidth is measured from the centre of the view, so it is doubled to compare with the whole
  // width asked for.
  EXPECT_NEAR(2 * cam.view().halfWidth, 9, 1e-4);
  screen.setSize(1600, 900);  // a landscape window: the portrait view keeps its width
  frames(1);
  EXPECT_NEAR(2 * cam.view().halfWidth, 9, 1e-4);
  // The width is changed on a component that is already running, which shows that the field is
  // read again after waking.
  o.getComponent<cupful::CameraConsistentZoom>()->horizontalResolution = 4.5f;
  frames(1);
  EXPECT_NEAR(2 * cam.view().halfWidth, 4.5f, 1e-4);

  make<cupful::CameraConsistentZoom>("noCamera");
  EXPECT_TRUE(logged("CameraConsistentZoom on 'noCamera'", "no Camera"));
}

// ---------------------------------------------------------------- Mover and Rotator

TEST_F(Effects, MoverTravelsToItsPointAndBackAgain) {
  // Equal minimum and maximum values leave the random draws one possible result, so origin, point
  // and speed can be compared exactly.
  auto& mover = make<cupful::Mover>("wanderer", {0, 0, 0}, [](auto& m) {
    m.minX = m.maxX = 2;
    m.minY = 1;
    m.maxY = 1;
    m.swiftMinX = m.swiftMaxX = 0.5f;  // the start is shifted by (0.5, -1)
    m.swiftMinY = m.swiftMaxY = -1;
    m.minSpeed = m.maxSpeed = 2;
  });
  frames(1);
  EXPECT_EQ(mover.OriginPos(), glm::vec3(0.5f, -1, 0));
  // The point is not moved by the swift: only the origin takes the shift of (0.5, -1).
  EXPECT_EQ(mover.Point(), glm::vec3(2, 1, 0));
  EXPECT_EQ(mover.Speed(), 2);
  // Its first tween lasts 1/speed = 0.5 s on the default ease (OutQuad): one frame of it.
  const float u = kDt / 0.5f, eased = 1 - (1 - u) * (1 - u);
  // With u = 1/30, eased is about 0.0656. The way from (0.5, -1) to (2, 1) is (1.5, 2), so after
  // one frame the mover is near (0.598, -0.869).
  const glm::vec3 expected = mover.OriginPos() + (mover.Point() - mover.OriginPos()) * eased;
  EXPECT_NEAR(glm::length(mover.transform().position() - expected), 0, 1e-5);

  int flips = 0;
  bool out = true;
  for (int i = 0; i < 240; ++i) {
    eng.frame();
    if (mover.IsMovingToDestination() != out) {
      out = mover.IsMovingToDestination();
      ++flips;
      // The flag has already flipped here, so moving out again means that the mover has just
      // arrived back at its origin.
      const glm::vec3 reached = out ? mover.OriginPos() : mover.Point();  // where it just turned
      const glm::vec3 d = mover.transform().position() - reached;
      // This is a squared distance, so the mover may turn up to about 0.32 units from the end it
      // was heading for.
      EXPECT_LT(glm::dot(d, d), 0.1f);
      EXPECT_EQ(mover.Destination(), out ? mover.Point() : mover.OriginPos());
    }
  }
  EXPECT_GE(flips, 3) << "there and back, and there again, in 4 s";
  // Each turn starts a new tween. If old ones stayed alive, several would drive the same position
  // and the count would grow with every flip.
  EXPECT_EQ(tweens.liveCount(), 1u) << "one tween at a time";
}

TEST_F(Effects, MoverWhosePointIsItsOriginTurnsEveryFrameInPlace) {
  // The point is a place in the world, not an offset from the start: the ranges pin it to (1, 1),
  // exactly where the mover stands. Each leg has no length, so it counts as reached on every
  // frame.
  auto& mover = make<cupful::Mover>("still", {1, 1, 0}, [](auto& m) {
    m.minX = m.maxX = m.minY = m.maxY = 1;
  });
  frames(1);
  bool last = mover.IsMovingToDestination();
  for (int i = 0; i < 10; ++i) {
    eng.frame();
    EXPECT_NE(mover.IsMovingToDestination(), last);
    last = mover.IsMovingToDestination();
  }
  EXPECT_NEAR(glm::length(mover.transform().position() - glm::vec3(1, 1, 0)), 0, 1e-5);

  // A leg lasts 1/speed, so a speed of 0 has no usable duration. The mover reports the range it
  // needs and stays where it was placed.
  auto& bad = make<cupful::Mover>("bad", {3, 3, 0}, [](auto& m) { m.minSpeed = m.maxSpeed = 0; m.maxX = 5; });
  frames(10);
  EXPECT_EQ(bad.transform().position(), glm::vec3(3, 3, 0));
  EXPECT_TRUE(logged("Mover on 'bad'", "0 < minSpeed <= maxSpeed"));
}

TEST_F(Effects, RotatorTurnsAtItsSpeedAndHalfOfThemTheOtherWay) {
  auto& fixed = make<cupful::Rotator>("fixed", {}, [](auto& r) { r.minSpeed = r.maxSpeed = 90; });
  // At 90 degrees a second each frame turns it by 1.5 degrees, and 60 frames make 90.
  frames(60);  // a second: it turns on its first frame too
  EXPECT_EQ(fixed.Speed(), 90);
  EXPECT_NEAR(fixed.transform().eulerAngles().z, 90, 1e-2);

  int negative = 0;
  for (int i = 0; i < 200; ++i)
    make<cupful::Rotator>("r" + std::to_string(i), {}, [](auto& r) {
      r.minSpeed = r.maxSpeed = 90;
      // With _sign set the direction is drawn at random, while the size of the speed still comes
      // from the range.
      r._sign = true;
    });
  frames(1);
  for (auto* r : eng.scene().findAll<cupful::Rotator>()) {
    if (r == &fixed) continue;
    EXPECT_EQ(std::abs(r->Speed()), 90);
    negative += r->Speed() < 0;
  }
  // About 100 of 200 are expected to be negative, with a standard deviation near 7. The bounds lie
  // some four deviations away, wide enough for chance but not for a sign that is always the same.
  EXPECT_GT(negative, 70);
  EXPECT_LT(negative, 130);
}

TEST_F(Effects, MoverAndRotatorMoveABodyThroughThePhysicsStep) {
  // Without gravity any motion seen here comes from the Mover and the Rotator alone.
  eng.emplace<engine::Physics2D>().setGravity({0, 0});
  auto& rotator = make<cupful::Rotator>("bar", {}, [](auto& r) {
    r.minSpeed = r.maxSpeed = 90;
    // The body and its collider are added before the object wakes, so the Rotator can find them
    // then. The word template is required because r has a deduced type inside this generic lambda.
    r.gameObject().template addComponent<engine::Rigidbody2D>().setBodyType(engine::BodyType::Kinematic);
    r.gameObject().template addComponent<engine::BoxCollider2D>().setSize({3, 0.2f});
  });
  auto& mover = make<cupful::Mover>("cup", {0, -3, 0}, [](auto& m) {
    m.minX = m.maxX = 2;
    m.minY = m.maxY = -3;
    m.gameObject().template addComponent<engine::Rigidbody2D>().setBodyType(engine::BodyType::Kinematic);
    m.gameObject().template addComponent<engine::BoxCollider2D>().setSize({1, 1});
  });
  frames(31);
  auto* bar = rotator.getComponent<engine::Rigidbody2D>();
  EXPECT_NEAR(bar->angularVelocity(), 90, 0.5);  // turned by the step, not placed
  // 31 turns of 1.5°; the body reaches each at the step of the next frame.
  EXPECT_NEAR(rotator.transform().eulerAngles().z, 45, 0.01);
  auto* cupBody = mover.getComponent<engine::Rigidbody2D>();
  // A body that was merely placed at each new position would show no velocity. A moving one lets
  // the physics step carry what rests on it.
  EXPECT_GT(cupBody->velocity().x, 0.5f);
  EXPECT_GT(mover.transform().position().x, 1);

  // Colliders without a rigid body are static: it warns that nothing rides on them.
  make<cupful::Rotator>("staticBar", {}, [](auto& r) { r.gameObject().template addComponent<engine::BoxCollider2D>(); });
  frames(1);
  EXPECT_TRUE(logged("Rotator on 'staticBar'", "kinematic Rigidbody2D"));
}

// ---------------------------------------------------------------- random size and colour

TEST_F(Effects, RandomScalesStayInTheirRanges) {
  for (int i = 0; i < 50; ++i) {
    make<cupful::Scaler>("s", {}, [](auto& s) {
      s.minScale = 0.5f;
      s.maxScale = 0.8f;
    });
    make<cupful::RandomScaleOnStart>("perAxis", {}, [](auto& s) {
      s.minScale = {1, 2, 3};
      s.maxScale = {1.5f, 2.5f, 3.5f};
    });
    make<cupful::RandomScaleOnStart>("uniform", {}, [](auto& s) {
      s.minScale = {1, 50, 50};  // only the x range counts
      s.maxScale = {2, 60, 60};
      s.isUniform = true;
    });
  }
  frames(1);
  for (auto* s : eng.scene().findAll<cupful::Scaler>()) {
    const glm::vec3 k = s->transform().localScale();
    EXPECT_GE(k.x, 0.5f);
    EXPECT_LE(k.x, 0.8f);
    EXPECT_TRUE(k.x == k.y && k.y == k.z);
  }
  // Gathers the distinct sizes of the 50 uniform objects. Staying in range is not enough, as one
  // shared draw would do that too; more than ten different values show that each object draws its
  // own.
  std::set<float> uniformValues;
  for (auto* s : eng.scene().findAll<cupful::RandomScaleOnStart>()) {
    const glm::vec3 k = s->transform().localScale();
    if (s->isUniform) {
      // A size drawn from the y or z range would be at least 50, so the upper bound of 2 proves
      // that only x was used.
      EXPECT_TRUE(k.x >= 1 && k.x <= 2 && k.x == k.y && k.y == k.z) << k.x << " " << k.y;
      uniformValues.insert(k.x);
    } else {
      for (int a = 0; a < 3; ++a) {
        EXPECT_GE(k[a], s->minScale[a]);
        EXPECT_LE(k[a], s->maxScale[a]);
      }
    }
  }
  EXPECT_GT(uniformValues.size(), 10u);
}

TEST_F(Effects, RandomColorPicksFromItsListAndDecorationsDiffer) {
  const std::vector<engine::Color> palette = {engine::Color::hex(0xff0000), engine::Color::hex(0x00ff00),
                                              engine::Color::hex(0x0000ff), engine::Color::hex(0xffff00)};
  std::vector<engine::SpriteRenderer*> sprites;
  for (int i = 0; i < 20; ++i) {
    SceneObject& o = object("dot" + std::to_string(i));
    sprites.push_back(&o.addComponent<engine::SpriteRenderer>());
    o.setActive(false);
    o.addComponent<cupful::RandomColorOnStart>().colors = palette;
    o.setActive(true);
  }
  SceneObject& plain = object("plain");
  auto& plainSprite = plain.addComponent<engine::SpriteRenderer>();
  plainSprite.setTintColor(engine::Color::hex(0x123456));
  plain.addComponent<cupful::RandomColorOnStart>();  // an empty list: the tint stays
  frames(1);
  std::set<uint32_t> seen;
  for (auto* s : sprites) {
    const engine::Color c = s->tintColor();
    EXPECT_THAT(palette, testing::Contains(c));
    // Packs the colour into one integer so that a set can order it. Every channel in the palette
    // is 0 or 1, so the cast to an integer loses nothing: red becomes 0xff0000.
    seen.insert(static_cast<uint32_t>(c.r * 255) << 16 | static_cast<uint32_t>(c.g * 255) << 8 | static_cast<uint32_t>(c.b * 255));
  }
  // Twenty draws from four colours could by chance miss one, so three are enough here.
  EXPECT_GE(seen.size(), 3u) << "objects starting in the same frame draw colours of their own";
  EXPECT_EQ(plainSprite.tintColor(), engine::Color::hex(0x123456));
}

// ---------------------------------------------------------------- effects

TEST_F(Effects, ParticlesAreWidenedOnlyAboveTheTabletWidth) {
  struct Case {
    int windowWidth;
    float radius;
  };
  // The limit itself is tested from both sides: at exactly 1200 the radius stays 0.3, and one
  // pixel more changes it to 2.5.
  for (const Case c : {Case{540, 0.3f}, Case{1200, 0.3f}, Case{1201, 2.5f}}) {
    screen.setSize(c.windowWidth, 1600);
    SceneObject& o = object("snow");
    auto& ps = o.addComponent<engine::ParticleSystem>();
    ps.emissionRadius = 0.3f;
    o.setActive(false);
    auto& adjust = o.addComponent<cupful::AdjustParticlesWidthToTabletScreen>();
    adjust.minTabletWidth = 1200;
    adjust.tabletPsWidth = 2.5f;
    o.setActive(true);
    frames(1);
    EXPECT_EQ(ps.emissionRadius, c.radius) << c.windowWidth;
  }
}

TEST_F(Effects, HealthEffectsArePlacedWhereTheHitAndTheDeathHappen) {
  // Each effect bursts on waking, as the shipped ones do: its particles show where it was placed.
  for (const char* name : {"Spark", "Puff"})
    source->templates[name] = [name](engine::StagedObjects& s) {
      auto& burst = testing_support::stage(s, name).addComponent<engine::ParticleSystem>();
      burst.playOnAwake = true;
      // With no speed, spread or gravity the particles stay where they were emitted. A burst fired
      // before the effect was moved into place would leave them away from the crate.
      burst.startSpeed = 0;
      burst.emissionRadius = 0;
      burst.gravity = 0;
    };
  struct Case {
    const char* name;
    std::vector<const char*> damage, destroy;
    std::vector<std::string> afterHit, afterDeath;  // names of the effects in the scene
  };
  // The first hit plays the damage list and the second, which kills, plays the destroy list. In
  // the second case the last column is the first hit's Spark followed by Puff and Spark, so the
  // killing hit adds no damage effect of its own.
  const Case cases[] = {
      {"destroy effects only", {}, {"Puff"}, {}, {"Puff"}},
      {"both", {"Spark"}, {"Puff", "Spark"}, {"Spark"}, {"Spark", "Puff", "Spark"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject& crate = object("crate", {2, 3, 0});
    // The tilt gives the effects a rotation to take over; an upright crate could not show whether
    // they do.
    crate.transform().setEulerAngles({0, 0, 30});
    crate.setActive(false);
    auto& health = crate.addComponent<cupful::Health>();
    // With 2 points, the first damage of 1 leaves the crate alive and the second destroys it.
    health.maxHP = 2;
    auto& vfx = crate.addComponent<cupful::HealthVFX>();
    for (const char* d : c.damage) vfx.DamageVFX.push_back({d});
    for (const char* d : c.destroy) vfx.DestroyVFX.push_back({d});
    crate.setActive(true);
    // Paused and resumed (the level's pause disables it): the effects still play.
    vfx.setEnabled(false);
    vfx.setEnabled(true);
    // Lists the effects among the scene's roots in the order they stand there, and checks the
    // placement of each on the way. It runs after both hits, so the first Spark is checked twice.
    auto effects = [&] {
      std::vector<std::string> names;
      for (const auto& o : eng.scene().roots())
        if (o->name() == "Spark" || o->name() == "Puff") {
          names.push_back(o->name());
          EXPECT_NEAR(glm::length(o->transform().position() - glm::vec3(2, 3, 0)), 0, 1e-5);
          EXPECT_NEAR(o->transform().eulerAngles().z, 30, 1e-3);
          const auto* burst = o->getComponent<engine::ParticleSystem>();
          EXPECT_GT(burst->aliveCount(), 0u);
          for (const auto& p : burst->particles()) EXPECT_LT(glm::length(p.position - glm::vec2(2, 3)), 0.2f);
        }
      return names;
    };
    health.ApplyDamage(nullptr, 1);
    EXPECT_EQ(effects(), c.afterHit);
    health.ApplyDamage(nullptr, 1);
    frames(1);
    EXPECT_EQ(effects(), c.afterDeath);
    // Leftover effects would be counted in the next case's list, so the scene is emptied and a
    // frame run before it begins.
    for (const auto& o : eng.scene().roots()) eng.destroy(*o);
    frames(1);
  }
}

TEST_F(Effects, ConsistentFpsAsksForSixtyFramesAndSwitchesTheLogOff) {
  // Starting from 30 makes sure that the 60 read below was set by the component and is not simply
  // the screen's default.
  screen.setTargetFrameRate(30);
  make<cupful::ConsistentFpsIos>("fps");
  frames(1);
  EXPECT_EQ(screen.targetFrameRate(), 60);
  EXPECT_FALSE(engine::Log::enabled());
  engine::Log::warning("unheard");
  // The switch is shared by the whole process, so it is turned on again before the test ends; left
  // off, it could silence the warnings that other tests look for.
  engine::Log::setEnabled(true);
  EXPECT_TRUE(logged("ConsistentFpsIos on 'fps'", "the log is off from now on"));
  EXPECT_FALSE(logged("unheard", ""));
}

TEST_F(Effects, SceneFilesSetTheAuthoredFields) {
  // The types must be registered before the text is built, because the scene names its components
  // by strings.
  cupful::registerEffectsComponents();
  engine::SceneFileSource files(std::filesystem::temp_directory_path() / "cupful-effects-none");
  engine::StagedObjects staged;
  std::string error;
  ASSERT_TRUE(files.buildFromText(R"({"objects": [
      {"id": "a"}, {"id": "b"},
      {"id": "cam", "components": [
        {"type": "CameraMultiFollow", "targets": ["a", "b"], "startTarget": "b", "swift": [0, 1, 10],
         "smoothTime": 0.5, "lookAtEnabled": false},
        {"type": "Mover", "minX": -1, "maxX": 1, "minY": 2, "maxY": 3, "swiftMinX": 0.1, "minSpeed": 0.5,
         "maxSpeed": 0.7, "destinationArea": null},
        {"type": "Rotator", "minSpeed": 10, "maxSpeed": 20, "_sign": true},
        {"type": "RandomColorOnStart", "colors": ["#ff0000", "#00ff00"]},
        {"type": "RandomScaleOnStart", "minScale": [1, 2, 3], "isUniform": true},
        {"type": "HealthVFX", "DestroyVFX": [], "DamageVFX": []}]}]})",
                                  "Effects.json", staged, error))
      << error;
  // Moves the staged objects into the engine's scene, so staged must not be used after this. The
  // lookups below go through the scene.
  SceneObject* root = eng.adopt(std::move(staged));
  ASSERT_TRUE(root);
  SceneObject* cam = eng.scene().findObject("cam");
  ASSERT_TRUE(cam);
  auto* follow = cam->getComponent<cupful::CameraMultiFollow>();
  EXPECT_EQ(follow->targets.size(), 2u);
  // The text names its start target by id, and the field must end up at the live object with that
  // id, whichever place it has in the list.
  EXPECT_EQ(follow->startTarget.get(), eng.scene().findObject("b"));
  EXPECT_EQ(follow->swift, glm::vec3(0, 1, 10));
  EXPECT_FALSE(follow->lookAtEnabled);
  EXPECT_FLOAT_EQ(cam->getComponent<cupful::Mover>()->maxSpeed, 0.7f);
  EXPECT_TRUE(cam->getComponent<cupful::Rotator>()->_sign);
  EXPECT_EQ(cam->getComponent<cupful::RandomColorOnStart>()->colors.size(), 2u);
  EXPECT_TRUE(cam->getComponent<cupful::RandomScaleOnStart>()->isUniform);
}

}  // namespace
