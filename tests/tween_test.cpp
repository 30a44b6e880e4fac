#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>

#include <unistd.h>

#include "platform/data/scene_files.h"
#include "platform/log/log.h"
#include "platform/math/random.h"
#include "platform/render/tintable.h"
#include "platform/scene/engine.h"
#include "platform/tween/camera_shake.h"
#include "platform/tween/tween_list.h"
#include "platform/tween/tweens.h"

using engine::Ease;
using engine::LoopKind;
using engine::SceneObject;
using engine::Tween;
using engine::Tweens;

namespace {

// A tinted component: what sprite renderers and UI graphics look like to the tween library.
struct TintProbe : engine::Component, engine::Tintable {
  engine::Color color = engine::Color::white();
  engine::Color tintColor() const override { return color; }
  void setTintColor(const engine::Color& c) override { color = c; }
};

// An engine with 1/64 s frames (exact in binary, so 0.5 s is exactly 32 frames) and tweens.
struct TweenTest : ::testing::Test {
  engine::Engine eng{std::make_unique<engine::FixedClock>(1.0 / 64.0)};
  Tweens& tweens = eng.emplace<Tweens>(eng);

  SceneObject& object(glm::vec3 at = glm::vec3(0.0f)) {
    SceneObject& o = eng.scene().createObject("o");
    o.transform().setPosition(at);
    return o;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) eng.frame();
  }
  static float x(SceneObject& o) { return o.transform().position().x; }
};

}  // namespace

// ---------------------------------------------------------------- easing curves

TEST(EaseTest, KnownValuesOfEveryCurve) {
  struct Row {
    Ease ease;
    float quarter, half;
  };
  // Reference values from the curves' formulas, worked out separately.
  const Row rows[] = {
      {Ease::Linear, 0.250000f, 0.500000f},      {Ease::InSine, 0.076120f, 0.292893f},
      {Ease::OutSine, 0.382683f, 0.707107f},     {Ease::InOutSine, 0.146447f, 0.500000f},
      {Ease::InQuad, 0.062500f, 0.250000f},      {Ease::OutQuad, 0.437500f, 0.750000f},
      {Ease::InOutQuad, 0.125000f, 0.500000f},   {Ease::InCubic, 0.015625f, 0.125000f},
      {Ease::OutCubic, 0.578125f, 0.875000f},    {Ease::InOutCubic, 0.062500f, 0.500000f},
      {Ease::InQuart, 0.003906f, 0.062500f},     {Ease::OutQuart, 0.683594f, 0.937500f},
      {Ease::InOutQuart, 0.031250f, 0.500000f},  {Ease::InQuint, 0.000977f, 0.031250f},
      {Ease::OutQuint, 0.762695f, 0.968750f},    {Ease::InOutQuint, 0.015625f, 0.500000f},
      {Ease::InExpo, 0.005524f, 0.031250f},      {Ease::OutExpo, 0.823223f, 0.968750f},
      {Ease::InOutExpo, 0.015625f, 0.500000f},   {Ease::InCirc, 0.031754f, 0.133975f},
      {Ease::OutCirc, 0.661438f, 0.866025f},     {Ease::InOutCirc, 0.066987f, 0.500000f},
      {Ease::InElastic, -0.005524f, -0.015625f}, {Ease::OutElastic, 0.911612f, 1.015625f},
      {Ease::InOutElastic, 0.011969f, 0.500000f}, {Ease::InBack, -0.064137f, -0.087698f},
      {Ease::OutBack, 0.817410f, 1.087697f},     {Ease::InOutBack, -0.099682f, 0.500000f},
      {Ease::InBounce, 0.027344f, 0.234375f},    {Ease::OutBounce, 0.472656f, 0.765625f},
      {Ease::InOutBounce, 0.117188f, 0.500000f},
  };
  ASSERT_EQ(std::size(rows), static_cast<size_t>(engine::kEaseCount - 4));  // all but the four flashes
  for (const Row& r : rows) {
    SCOPED_TRACE(engine::easeName(r.ease));
    EXPECT_EQ(engine::evaluateEase(r.ease, 0.0f), 0.0f);  // exact ends, elastic and bounce too
    EXPECT_EQ(engine::evaluateEase(r.ease, 1.0f), 1.0f);
    EXPECT_NEAR(engine::evaluateEase(r.ease, 0.25f), r.quarter, 2e-5);
    EXPECT_NEAR(engine::evaluateEase(r.ease, 0.5f), r.half, 2e-5);
    EXPECT_EQ(engine::evaluateEase(r.ease, -3.0f), 0.0f);  // progress is clamped
    EXPECT_EQ(engine::evaluateEase(r.ease, 7.0f), 1.0f);
  }
}

TEST(EaseTest, BackOvershootsByTenPercentAndTakesItsParameter) {
  float top = 0, bottom = 0;
  for (int i = 0; i <= 10000; ++i) {
    top = std::max(top, engine::evaluateEase(Ease::OutBack, i / 10000.0f));
    bottom = std::min(bottom, engine::evaluateEase(Ease::InBack, i / 10000.0f));
  }
  EXPECT_NEAR(top, 1.1f, 1e-3);  // what the 1.70158 overshoot is chosen for
  EXPECT_NEAR(bottom, -0.1f, 1e-3);
  auto p = engine::resolveEaseParams(Ease::OutBack, {0.0f, NAN});
  EXPECT_NEAR(engine::evaluateEase(Ease::OutBack, 0.5f, p), engine::evaluateEase(Ease::OutCubic, 0.5f), 1e-6);
}

TEST(EaseTest, FlashesCountAndWeakenOrStrengthen) {
  struct Case {
    Ease ease;
    float count, period, t, expected;
  };
  const Case cases[] = {
      {Ease::Flash, 2, 0, 0.25f, 0.5f},    // rising to the end…
      {Ease::Flash, 2, 0, 0.5f, 1.0f},     // …there at half time…
      {Ease::Flash, 2, 0, 1.0f, 0.0f},     // …and back on the start: an even count
      {Ease::Flash, 3, 0, 1.0f, 1.0f},     // an odd count ends on the end value
      {Ease::Flash, 3, 0, 2 / 3.0f, 0.0f}, // full dip between the flashes
      {Ease::Flash, 4, 1, 0.25f, 0.75f},   // weakening: the first flash reaches 3/4…
      {Ease::Flash, 4, 1, 0.75f, 0.25f},   // …the last only 1/4
      {Ease::Flash, 4, -1, 0.25f, 0.25f},  // strengthening: the first reaches 1/4…
      {Ease::Flash, 4, -1, 0.75f, 0.75f},  // …the last 3/4
      {Ease::Flash, 3, 1, 2 / 3.0f, 2 / 3.0f},  // weakening an odd count: the dip gets shallow
      {Ease::InFlash, 2, 0, 0.5f, 0.5f},     // in: at half time still on the way to the first peak
      {Ease::OutFlash, 2, 0, 0.5f, 0.5f},    // out: at half time already on the way back
      {Ease::InOutFlash, 2, 0, 0.5f, 1.0f},  // in-out: the peak stays in the middle
      {Ease::InOutFlash, 2, 0, 0.25f, 0.25f},
      {Ease::Flash, 0.4f, 0, 1.0f, 1.0f},  // fewer than one flash counts as one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(engine::easeName(c.ease)) + " count " + std::to_string(c.count) + " period " +
                 std::to_string(c.period) + " t " + std::to_string(c.t));
    auto p = engine::resolveEaseParams(c.ease, {c.count, c.period});
    EXPECT_NEAR(engine::evaluateEase(c.ease, c.t, p), c.expected, 1e-5);
    EXPECT_EQ(engine::evaluateEase(c.ease, 0.0f, p), 0.0f);
  }
}

// ---------------------------------------------------------------- loops, relative, from

TEST_F(TweenTest, BackAndForthAndIncrementalLoops) {
  struct Case {
    LoopKind kind;
    int loops;
    float at;        // seconds after the start
    float expected;  // x, moving 0 → 1 in 1 s, linear
  };
  const Case cases[] = {
      {LoopKind::BackAndForth, 4, 0.5f, 0.5f},  {LoopKind::BackAndForth, 4, 1.25f, 0.75f},
      {LoopKind::BackAndForth, 4, 2.25f, 0.25f}, {LoopKind::BackAndForth, 4, 3.75f, 0.25f},
      {LoopKind::BackAndForth, 4, 9.0f, 0.0f},  // an even count ends back on the start
      {LoopKind::BackAndForth, 3, 9.0f, 1.0f},  {LoopKind::BackAndForth, -1, 101.25f, 0.75f},
      {LoopKind::Incremental, 3, 1.5f, 1.5f},   {LoopKind::Incremental, 3, 2.75f, 2.75f},
      {LoopKind::Incremental, 3, 9.0f, 3.0f},   {LoopKind::Restart, 3, 1.25f, 0.25f},
      {LoopKind::Restart, 3, 9.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind) << " loops " << c.loops << " at " << c.at);
    SceneObject& o = object();
    Tween t = tweens.move(o.transform(), {1, 0, 0}, 1.0f).setEase(Ease::Linear).setLoops(c.loops, c.kind);
    tweens.advance(0);  // start value read
    tweens.advance(c.at);
    EXPECT_NEAR(x(o), c.expected, 1e-5);
    EXPECT_EQ(t.isComplete(), c.loops > 0 && c.at >= c.loops);
    t.kill();
  }
}

TEST_F(TweenTest, EasedBackAndForthRunsTheMirroredCurveBack) {
  SceneObject& o = object();
  tweens.move(o.transform(), {1, 0, 0}, 1.0f).setEase(Ease::InQuad).setLoops(2, LoopKind::BackAndForth);
  tweens.advance(0);
  tweens.advance(1.25f);
  EXPECT_NEAR(x(o), 0.75f * 0.75f, 1e-5);  // a quarter of the way back: where it was at 0.75 s going out
}

TEST_F(TweenTest, RelativeAndFrom) {
  SceneObject& a = object({1, 0, 0});
  tweens.move(a.transform(), {2, 0, 0}, 0.5f).setRelative();
  SceneObject& b = object({5, 1, 0});
  Tween fromTween = tweens.move(b.transform(), b.transform().position(), 0.5f).setEase(Ease::Linear).from(glm::vec3(2, 1, 0));
  EXPECT_FLOAT_EQ(x(b), 2);  // jumps there at once, before any frame
  fromTween.setRelative();   // no effect on a from-tween
  SceneObject& c = object();
  c.transform().setLocalScale({2, 2, 2});
  tweens.scale(c.transform(), 1.0f, 0.5f).setRelative();  // adds 1 to each axis
  frames(16);
  EXPECT_NEAR(x(b), 3.5f, 1e-5);
  frames(16);
  EXPECT_FLOAT_EQ(x(a), 3);
  EXPECT_FLOAT_EQ(x(b), 5);
  EXPECT_FLOAT_EQ(c.transform().localScale().y, 3);
}

TEST_F(TweenTest, RotationGoesTheShortWayToAbsoluteTargetsAndTurnsInFullWhenRelative) {
  struct Case {
    float startZ, target;
    bool relative;
    float halfwayZ;  // in [0, 360)
  };
  const Case cases[] = {
      {10, 350, false, 0},     // down through 0, not up through 180
      {350, 10, false, 0},     // up through 360
      {0, 450, false, 45},     // 450 is 90: a quarter turn, not one and a quarter
      {0, 360, true, 180},     // a relative 360 is a whole turn
      {90, -720, true, 90},    // two whole turns back
      {0, 270, false, 315},    // -90 is shorter than +270
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.startZ << " to " << c.target << (c.relative ? " relative" : ""));
    SceneObject& o = object();
    o.transform().setEulerAngles({0, 0, c.startZ});
    Tween t = tweens.rotate(o.transform(), {0, 0, c.target}, 1.0f).setEase(Ease::Linear).setRelative(c.relative);
    tweens.advance(0);
    tweens.advance(0.5f);
    float z = o.transform().eulerAngles().z;
    EXPECT_NEAR(std::remainder(z - c.halfwayZ, 360.0f), 0.0f, 1e-2) << "z " << z;
    t.kill();
  }
}

TEST_F(TweenTest, IncrementalRelativeSpinTurnsOnceEveryLoopWithoutEnd) {
  SceneObject& o = object();
  Tween t = tweens.rotate(o.transform(), {0, 0, 360}, 1.0f)
                .setEase(Ease::Linear)
                .setRelative()
                .setLoops(-1, LoopKind::Incremental);
  tweens.advance(0);
  for (int loop = 0; loop < 1000; ++loop) tweens.advance(1.0f);
  tweens.advance(0.25f);
  EXPECT_NEAR(o.transform().eulerAngles().z, 90, 1e-2);  // no drift after a thousand turns
  EXPECT_EQ(t.completedLoops(), 1000);
  EXPECT_TRUE(t.isPlaying());
}

// ---------------------------------------------------------------- timing and control

TEST_F(TweenTest, RunsForItsDurationOnTheGameClockAfterItsDelay) {
  SceneObject& o = object();
  eng.time().setTimeScale(0.5f);
  Tween t = tweens.move(o.transform(), {1, 0, 0}, 0.25f).setEase(Ease::Linear).setDelay(0.25f);
  frames(32);  // 0.25 s of game clock: the delay
  EXPECT_EQ(x(o), 0);
  EXPECT_TRUE(t.isPlaying());
  frames(16);
  EXPECT_NEAR(x(o), 0.5f, 1e-6);
  frames(16);
  EXPECT_EQ(x(o), 1);
  EXPECT_TRUE(t.isComplete());
  EXPECT_FALSE(t.isPlaying());
}

// A from-tween jumps to its start when built; a delay set after that still holds it there.
TEST_F(TweenTest, DelaySetAfterFromStillWaits) {
  for (const bool delayFirst : {true, false}) {
    SCOPED_TRACE(delayFirst ? "delay, then from" : "from, then delay");
    SceneObject& o = object({4, 0, 0});
    Tween t = tweens.move(o.transform(), {4, 0, 0}, 0.25f).setEase(Ease::Linear);
    if (delayFirst) t.setDelay(0.25f).from(glm::vec3(0.0f));
    else t.from(glm::vec3(0.0f)).setDelay(0.25f);
    frames(16);  // the delay
    EXPECT_EQ(x(o), 0);
    frames(8);
    EXPECT_NEAR(x(o), 2, 1e-5);
    t.kill();
  }
}

TEST_F(TweenTest, StartValueIsReadAtTheFirstStepNotWhenBuilt) {
  SceneObject& o = object();
  tweens.move(o.transform(), {10, 0, 0}, 1.0f).setEase(Ease::Linear);
  o.transform().setPosition({4, 0, 0});  // placed after the tween was made, in the same frame
  tweens.advance(0.5f);
  EXPECT_FLOAT_EQ(x(o), 7);
}

TEST_F(TweenTest, PausePlayAndRestartReplayTheSameRun) {
  SceneObject& o = object();
  Tween t = tweens.move(o.transform(), {1, 0, 0}, 0.5f).setEase(Ease::OutBounce).setDelay(0.125f);
  std::vector<float> first, second;
  for (int i = 0; i < 48; ++i) {
    eng.frame();
    first.push_back(x(o));
  }
  ASSERT_TRUE(t.isComplete());
  t.play();  // a completed tween stays completed
  EXPECT_FALSE(t.isPlaying());
  o.transform().setPosition({9, 9, 9});
  t.restart();
  EXPECT_EQ(x(o), 0);  // back on its start at once
  for (int i = 0; i < 48; ++i) {
    eng.frame();
    second.push_back(x(o));
  }
  EXPECT_EQ(first, second);  // delay included, frame for frame

  t.restart();
  frames(8 + 4);
  t.pause();
  const float held = x(o);
  frames(10);
  EXPECT_EQ(x(o), held);
  t.play();
  eng.frame();
  EXPECT_NE(x(o), held);  // resumes where it stood
}

TEST_F(TweenTest, CompleteJumpsToTheEndAndAutoKillFrees) {
  SceneObject& o = object();
  Tween kept = tweens.move(o.transform(), {3, 0, 0}, 2.0f).setLoops(3, LoopKind::Incremental);
  kept.complete();
  EXPECT_FLOAT_EQ(x(o), 9);
  EXPECT_TRUE(kept.alive());
  Tween gone = tweens.scale(o.transform(), 2.0f, 0.25f).setAutoKill();
  frames(16);
  EXPECT_FALSE(gone.alive());
  EXPECT_FLOAT_EQ(o.transform().localScale().x, 2);
  EXPECT_EQ(tweens.liveCount(), 1u);
}

TEST_F(TweenTest, ZeroDurationTweenSetsItsValueAtItsFirstStep) {
  SceneObject& o = object();
  auto& tint = o.addComponent<TintProbe>();
  Tween t = tweens.fade(tint, 0.25f, 0.0f).setLoops(-1);
  EXPECT_EQ(tint.color.a, 1);
  eng.frame();
  EXPECT_EQ(tint.color.a, 0.25f);
  EXPECT_TRUE(t.isComplete());
}

TEST_F(TweenTest, ColourAndAlphaOfATintedComponent) {
  SceneObject& o = object();
  auto& tint = o.addComponent<TintProbe>();
  tint.color = engine::Color(1, 0, 0, 1);
  Tween colour = tweens.color(tint, engine::Color(0, 0, 1, 0.5f), 1.0f).setEase(Ease::Linear);
  tweens.advance(0);
  tweens.advance(0.5f);
  EXPECT_NEAR(tint.color.r, 0.5f, 1e-6);
  EXPECT_NEAR(tint.color.b, 0.5f, 1e-6);
  EXPECT_NEAR(tint.color.a, 0.75f, 1e-6);
  colour.kill();
  tweens.fade(tint, 0.0f, 0.5f).setEase(Ease::Linear).from(1.0f);
  EXPECT_EQ(tint.color.a, 1);  // a from-tween jumps at once
  tweens.advance(0.25f);
  EXPECT_NEAR(tint.color.a, 0.5f, 1e-6);
  EXPECT_NEAR(tint.color.r, 0.5f, 1e-6);  // an alpha tween leaves r, g, b alone
  EXPECT_NEAR(tint.color.b, 0.5f, 1e-6);
}

TEST_F(TweenTest, TweenOnADestroyedObjectStopsWithoutHarm) {
  SceneObject& o = object();
  auto& tint = o.addComponent<TintProbe>();
  Tween move = tweens.move(o.transform(), {1, 0, 0}, 1.0f).setId("go");
  Tween fade = tweens.fade(tint, 0.0f, 1.0f);
  SceneObject& other = object();
  Tween survivor = tweens.move(other.transform(), {1, 0, 0}, 1.0f);
  eng.frame();
  eng.destroy(o);
  eng.frame();  // destroyed at the end of this frame
  eng.frame();
  EXPECT_EQ(tweens.liveCount(), 1u);  // freed by the frame's step, not by a call through a handle
  EXPECT_FALSE(move.alive());
  EXPECT_FALSE(fade.alive());
  EXPECT_TRUE(survivor.alive());
  // Every call through the dead handles does nothing.
  move.play();
  move.restart();
  move.setEase(Ease::InBack).setLoops(3).from(glm::vec3(1, 2, 3));
  fade.complete();
  move.kill();
  EXPECT_EQ(tweens.liveCount(), 1u);
  // A new tween may reuse the slot; the old handle must not reach it.
  SceneObject& third = object();
  Tween fresh = tweens.move(third.transform(), {5, 0, 0}, 1.0f);
  EXPECT_TRUE(fresh.handle().index == move.handle().index || fresh.handle().index == fade.handle().index);
  move.kill();
  fade.pause();
  EXPECT_TRUE(fresh.alive());
  EXPECT_TRUE(fresh.isPlaying());
}

// Tweens that are not stepped (paused, completed) are freed by the step too once their target is
// gone: nothing may call through their handles again, as when a component holding one dies with
// its object.
TEST_F(TweenTest, PausedAndCompletedTweensOfADestroyedObjectAreFreed) {
  SceneObject& o = object();
  Tween done = tweens.move(o.transform(), {1, 0, 0}, 0.25f);
  Tween held = tweens.scale(o.transform(), 2.0f, 1.0f);
  frames(20);
  held.pause();
  ASSERT_TRUE(done.isComplete());
  eng.destroy(o);
  frames(2);
  EXPECT_EQ(tweens.liveCount(), 0u);
}

TEST_F(TweenTest, TintTweenDiesWithItsComponentAlone) {
  SceneObject& o = object();
  auto& tint = o.addComponent<TintProbe>();
  Tween fade = tweens.fade(tint, 0.0f, 1.0f);
  Tween move = tweens.move(o.transform(), {1, 0, 0}, 1.0f);
  eng.destroy(tint);
  frames(2);
  EXPECT_FALSE(fade.alive());
  EXPECT_TRUE(move.alive());
}

TEST_F(TweenTest, RestartByIdTouchesOnlyThatObjectAndThatId) {
  SceneObject& a = object();
  SceneObject& b = object();
  auto& tint = a.addComponent<TintProbe>();
  Tween aMove = tweens.move(a.transform(), {1, 0, 0}, 0.25f).setId("pop");
  Tween aFade = tweens.fade(tint, 0.0f, 0.25f).setId("pop");  // on a component of a: counts as a's
  Tween aOther = tweens.scale(a.transform(), 2.0f, 0.25f).setId("grow");
  Tween bMove = tweens.move(b.transform(), {1, 0, 0}, 0.25f).setId("pop");
  frames(20);
  EXPECT_EQ(tweens.restartById(a, "pop"), 2);
  EXPECT_TRUE(aMove.isPlaying());
  EXPECT_TRUE(aFade.isPlaying());
  EXPECT_TRUE(aOther.isComplete());
  EXPECT_TRUE(bMove.isComplete());
  EXPECT_EQ(tweens.restartById(a, "nothing"), 0);
  EXPECT_EQ(tweens.pauseAll(a), 3);
  EXPECT_FALSE(aMove.isPlaying());
  EXPECT_EQ(tweens.playById(a, "pop"), 2);
  EXPECT_EQ(tweens.killAll(a), 3);
  EXPECT_TRUE(bMove.alive());
}

TEST_F(TweenTest, BadInputIsRefusedWithAMessage) {
  engine::Log::clear();
  SceneObject& o = object();
  Tween t = tweens.move(o.transform(), {1, 0, 0}, -2.0f);  // runs as an instant tween
  tweens.advance(0.01f);
  EXPECT_FLOAT_EQ(x(o), 1);
  struct NotAComponent : engine::Tintable {
    engine::Color tintColor() const override { return {}; }
    void setTintColor(const engine::Color&) override {}
  } loose;
  EXPECT_FALSE(tweens.fade(loose, 0.0f, 1.0f).alive());
  t.setEase(static_cast<Ease>(200));
  tweens.advance(NAN);
  EXPECT_GE(engine::Log::lines().size(), 3u);
}

// ---------------------------------------------------------------- shakes

TEST_F(TweenTest, PositionShakeEndsWhereItStartedAndReplaysOnRestart) {
  engine::Random::seed(7);
  SceneObject& o = object({2, 3, 0});
  const glm::vec3 strength(0.5f, 0.25f, 0.0f);
  Tween t = tweens.shake(o.transform(), 0.5f, strength, 10, 90, false, true);
  std::vector<glm::vec3> run;
  float early = 0, late = 0;
  for (int i = 0; i < 32; ++i) {
    eng.frame();
    glm::vec3 d = o.transform().position() - glm::vec3(2, 3, 0);
    run.push_back(d);
    EXPECT_LE(std::abs(d.x), strength.x + 1e-6f);
    EXPECT_LE(std::abs(d.y), strength.y + 1e-6f);
    EXPECT_EQ(d.z, 0);
    if (i < 10) early = std::max(early, glm::length(d));
    if (i >= 20) late = std::max(late, glm::length(d));
  }
  EXPECT_EQ(o.transform().position(), glm::vec3(2, 3, 0));  // exactly
  EXPECT_TRUE(t.isComplete());
  EXPECT_GT(early, 0.1f);
  EXPECT_LT(late, early);  // fading out: past 5/8 of the run no swing reaches 0.4 of the strength
  t.restart();
  for (int i = 0; i < 32; ++i) {
    eng.frame();
    EXPECT_EQ(o.transform().position() - glm::vec3(2, 3, 0), run[i]) << "frame " << i;
  }
}

TEST_F(TweenTest, ShakeWithoutRandomnessSwingsStraightBackAndForth) {
  SceneObject& o = object();
  tweens.shake(o.transform(), 1.0f, glm::vec3(1, 1, 0), 4, 0, false, false);
  tweens.advance(0);
  glm::vec2 dirs[3];
  for (int i = 0; i < 3; ++i) {
    tweens.advance(0.25f);
    dirs[i] = glm::normalize(glm::vec2(o.transform().position()));
  }
  EXPECT_NEAR(glm::dot(dirs[0], dirs[1]), -1, 1e-4);
  EXPECT_NEAR(glm::dot(dirs[1], dirs[2]), -1, 1e-4);
}

TEST_F(TweenTest, CameraShakeOffsetsOnlyWhatIsDrawnAndEndsWhereItStarted) {
  SceneObject& cam = object({1, 2, -10});
  auto& shake = cam.addComponent<engine::CameraShake>();
  // A follower that moves the camera every frame: it must always see the unshaken pose.
  struct Follower : engine::Component {
    std::vector<glm::vec3> seen;
    void update() override {
      seen.push_back(transform().position());
      transform().setPosition(transform().position() + glm::vec3(0.01f, 0, 0));
    }
  };
  auto& follower = cam.addComponent<Follower>();
  eng.frame();
  shake.shakeOnce(4, 10, 0.25f, 0.5f);
  bool moved = false;
  int framesShaking = 0;
  while (shake.activeShakes() > 0 && framesShaking < 1000) {
    eng.frame();
    ++framesShaking;
    moved = moved || glm::length(shake.appliedPositionOffset()) > 0.05f;
    EXPECT_LE(std::abs(shake.appliedPositionOffset().x), 4 * 0.15f + 1e-5f);
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(framesShaking, 48);  // 0.25 s in, 0.5 s out, at 64 frames a second
  eng.frame();
  const glm::vec3 expected(1 + 0.01f * follower.seen.size(), 2, -10);
  EXPECT_NEAR(glm::distance(cam.transform().position(), expected), 0, 1e-4);
  EXPECT_NEAR(std::abs(cam.transform().rotation().w), 1, 1e-6);  // no turn left
  for (size_t i = 1; i < follower.seen.size(); ++i)
    EXPECT_NEAR(follower.seen[i].x - follower.seen[i - 1].x, 0.01f, 1e-4) << "frame " << i;
}

TEST_F(TweenTest, CameraShakePresetsUseTheirAuthoredValues) {
  SceneObject& cam = object();
  auto& shake = cam.addComponent<engine::CameraShake>();
  shake.defaultFadeInTime = 0;
  shake.defaultFadeOutTime = 0.25f;
  shake.winFadeInTime = 0.5f;
  shake.winFadeOutTime = 0.5f;
  shake.ShakeDefault();
  frames(15);
  EXPECT_EQ(shake.activeShakes(), 1u);
  frames(1);
  EXPECT_EQ(shake.activeShakes(), 0u);
  shake.ShakeWin();
  frames(63);
  EXPECT_EQ(shake.activeShakes(), 1u);
  frames(1);
  EXPECT_EQ(shake.activeShakes(), 0u);
}

// ---------------------------------------------------------------- pool

TEST_F(TweenTest, ManyShortTweensEveryFrameDoNotGrowThePool) {
  std::vector<SceneObject*> objs;
  for (int i = 0; i < 100; ++i) objs.push_back(&object());
  size_t warm = 0;
  for (int f = 0; f < 40; ++f) {
    for (int i = 0; i < 1000; ++i)
      tweens.move(objs[i % objs.size()]->transform(), {1, 0, 0}, 1.0f / 16).setAutoKill();
    eng.frame();
    if (f == 10) warm = tweens.capacity();
  }
  EXPECT_EQ(tweens.capacity(), warm);
  EXPECT_LE(tweens.liveCount(), 4000u);
}

// The frame's step moves the everyday tweens four at a time and sends the rest through the
// general step; a tween's path must never change where it goes. Every case runs once inside one
// pool, side by side with all the others (so it lands next to every other kind), and once in a
// pool of its own, and the two must agree exactly, frame for frame, across loop ends.
TEST_F(TweenTest, TweensSteppedTogetherMoveExactlyAsEachAlone) {
  using Setup = std::function<Tween(Tweens&, SceneObject&)>;
  const glm::vec3 to{3.3f, -1.7f, 0.5f};
  const std::vector<Setup> cases = {
      [&](Tweens& t, SceneObject& o) { return t.move(o.transform(), to, 1.0f).setLoops(-1, LoopKind::BackAndForth); },
      [&](Tweens& t, SceneObject& o) { return t.move(o.transform(), to, 0.5f).setEase(Ease::Linear).setLoops(3); },
      [&](Tweens& t, SceneObject& o) { return t.move(o.transform(), to, 1.0f).setEase(Ease::OutBack); },
      [&](Tweens& t, SceneObject& o) {
        return t.move(o.transform(), to, 0.75f).setEase(Ease::InOutCubic).setLoops(2, LoopKind::Incremental);
      },
      [&](Tweens& t, SceneObject& o) { return t.move(o.transform(), to, 0.6f).setDelay(0.3f).setLoops(-1); },
      [&](Tweens& t, SceneObject& o) { return t.move(o.transform(), to, 1.0f, true); },
      [&](Tweens& t, SceneObject& o) { return t.moveLocal(o.transform(), to, 0.4f).setLoops(-1, LoopKind::BackAndForth); },
      [&](Tweens& t, SceneObject& o) { return t.move(o.transform(), to, 0.0f); },
      [&](Tweens& t, SceneObject& o) { return t.move(o.transform(), to, 0.7f).from(glm::vec3(-2, 2, 0)).setLoops(2); },
      [&](Tweens& t, SceneObject& o) { return t.move(o.transform(), to, 0.3f).setRelative().setLoops(-1, LoopKind::Incremental); },
      [&](Tweens& t, SceneObject& o) { return t.scale(o.transform(), 2.0f, 0.5f).setLoops(-1, LoopKind::BackAndForth); },
  };
  constexpr int kParented = 3;  // every third object hangs under a moved, turned, scaled parent
  auto place = [&](int k) -> SceneObject& {
    SceneObject& o = object(glm::vec3(static_cast<float>(k % 5), static_cast<float>(k / 5), 0));
    if (k % kParented == 1) {
      SceneObject& parent = object({1, 2, 0});
      parent.transform().setEulerAngles({0, 0, 30});
      parent.transform().setLocalScale({2, 0.5f, 1});
      o.transform().setParent(&parent);
    }
    return o;
  };
  struct Run {
    SceneObject* together;
    SceneObject* alone;
    std::unique_ptr<Tweens> own;
    Tween inPool, onItsOwn;
  };
  std::vector<Run> runs;
  for (int k = 0; k < 3 * static_cast<int>(cases.size()) + 2; ++k) {  // a few left over past the last four
    const Setup& setup = cases[(k * 7) % cases.size()];
    Run r{&place(k), &place(k), std::make_unique<Tweens>(eng), {}, {}};
    r.inPool = setup(tweens, *r.together);
    r.onItsOwn = setup(*r.own, *r.alone);
    runs.push_back(std::move(r));
  }
  for (int frame = 0; frame < 150; ++frame) {
    if (frame == 40)  // some pause, and one of those resumes later
      for (size_t k = 0; k < runs.size(); k += 5) runs[k].inPool.pause(), runs[k].onItsOwn.pause();
    if (frame == 70) runs[5].inPool.play(), runs[5].onItsOwn.play();
    if (frame == 90)  // one object changes parents mid-run
      runs[6].together->transform().setParent(nullptr), runs[6].alone->transform().setParent(nullptr);
    tweens.advance(1.0f / 64);
    for (Run& r : runs) r.own->advance(1.0f / 64);
    for (size_t k = 0; k < runs.size(); ++k) {
      SCOPED_TRACE(testing::Message() << "frame " << frame << " tween " << k);
      ASSERT_EQ(runs[k].together->transform().position(), runs[k].alone->transform().position());
      ASSERT_EQ(runs[k].together->transform().localScale(), runs[k].alone->transform().localScale());
      ASSERT_EQ(runs[k].inPool.isComplete(), runs[k].onItsOwn.isComplete());
      ASSERT_EQ(runs[k].inPool.completedLoops(), runs[k].onItsOwn.completedLoops());
    }
  }
}

// Code that the step calls (a tint setter) may change, kill or restart tweens the step has not
// reached yet, and may destroy their targets: the step must see that at once, in the same frame,
// and must never write to an object destroyed behind it.
TEST_F(TweenTest, CodeCalledDuringTheStepChangesTweensAtOnce) {
  struct HookedTint : TintProbe {
    std::function<void()> hook;
    void setTintColor(const engine::Color& c) override {
      TintProbe::setTintColor(c);
      if (hook) std::exchange(hook, nullptr)();
    }
  };
  auto& early = object().addComponent<HookedTint>();
  tweens.fade(early, 0.0f, 10.0f);  // first in the pool: stepped before the moves
  std::vector<SceneObject*> objs;
  std::map<int, std::unique_ptr<SceneObject>> loose;  // outside any scene: code deletes them itself
  std::vector<Tween> moves;
  for (int k = 0; k < 11; ++k) {
    SceneObject* o = &object();
    if (k == 2 || k == 3 || k == 5 || k == 8) o = (loose[k] = std::make_unique<SceneObject>("loose")).get();
    objs.push_back(o);
    moves.push_back(tweens.move(o->transform(), {1, 0, 0}, 1.0f).setLoops(-1, LoopKind::BackAndForth));
  }
  auto& late = object().addComponent<HookedTint>();
  tweens.fade(late, 0.0f, 10.0f);  // last: stepped after the moves
  auto x = [&](int k) { return objs[k]->transform().position().x; };
  auto eased = [](float t) { return engine::evaluateEase(engine::kDefaultEase, t); };
  tweens.advance(0);
  tweens.advance(0.25f);
  ASSERT_FLOAT_EQ(x(0), eased(0.25f));

  // Moves 0-2 share the early fade's four; 6 and 7 come later.
  early.hook = [&] {
    moves[0].pause();
    moves[2].restart();
    moves[6].pause();
    moves[7].setEase(Ease::Linear);
  };
  tweens.advance(0.25f);
  EXPECT_FLOAT_EQ(x(0), eased(0.25f));  // paused before it was reached
  EXPECT_FLOAT_EQ(x(1), eased(0.5f));
  EXPECT_FLOAT_EQ(x(2), eased(0.25f));  // back to the start, then a quarter on
  EXPECT_FLOAT_EQ(x(4), eased(0.5f));
  EXPECT_FLOAT_EQ(x(6), eased(0.25f));
  EXPECT_FLOAT_EQ(x(7), 0.5f);  // its new curve, this very frame
  EXPECT_FLOAT_EQ(x(10), eased(0.5f));

  // Targets destroyed after the step has moved them: the next step drops their tweens.
  late.hook = [&] { loose.erase(2), loose.erase(8); };
  tweens.advance(0.25f);
  EXPECT_FALSE(moves[2].alive());
  EXPECT_FALSE(moves[8].alive());
  EXPECT_EQ(tweens.liveCount(), 13u);  // not yet freed
  tweens.advance(0.25f);
  EXPECT_EQ(tweens.liveCount(), 11u);
  EXPECT_FLOAT_EQ(x(10), 1);

  // Targets destroyed ahead of the step, in the same frame: it drops them without touching them.
  early.hook = [&] {
    moves[1].kill();
    loose.clear();
  };
  moves[4].restart();
  tweens.advance(0.25f);
  EXPECT_FALSE(moves[1].alive());
  EXPECT_EQ(tweens.liveCount(), 8u);
  EXPECT_FLOAT_EQ(x(4), eased(0.25f));
}

// ---------------------------------------------------------------- scene-authored tweens

namespace {
struct TweenListTest : TweenTest {
  std::filesystem::path dir;
  TweenListTest() {
    engine::registerTweenComponents();
    dir = std::filesystem::temp_directory_path() /
          ("cupful-tweenlist-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
           std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directories(dir / "templates");
    eng.setSceneSource(std::make_shared<engine::SceneFileSource>(dir));
  }
  ~TweenListTest() override { std::filesystem::remove_all(dir); }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir / "scenes" / (name + ".json")) << text; }
};
}  // namespace

TEST_F(TweenListTest, AuthoredTweensPlayAndRestartById) {
  write("S", R"({"objects": [
    {"id": "hint", "position": [0, 1], "components": [{"type": "TweenList", "tweens": [
      {"id": "Bob", "kind": "Move", "to": [0, 0.5], "relative": true, "duration": 0.5, "ease": "Linear",
       "loops": -1, "loopType": "BackAndForth"},
      {"id": "Hide", "kind": "Scale", "to": 0, "duration": 0.25, "ease": "InBack", "autoplay": false},
      {"id": "Hide", "kind": "Rotate", "to": 90, "duration": 0.25, "delay": 0.125, "autoplay": false},
      {"id": "Pop", "kind": "Scale", "to": 3, "duration": 0.25, "from": true, "ease": "Linear", "autoplay": false}
    ]}]},
    {"id": "button", "components": [{"type": "TweenList", "tweens": []}]}
  ]})");
  std::string err;
  ASSERT_TRUE(eng.loadSceneNow("S", &err)) << err;
  SceneObject& hint = *eng.scene().findObject("hint");
  auto& list = *hint.getComponent<engine::TweenList>();
  frames(16);
  EXPECT_NEAR(hint.transform().position().y, 1.25f, 1e-5);
  EXPECT_NEAR(hint.transform().localScale().x, 3, 1e-5);  // the from-tween jumped to its start when built
  EXPECT_EQ(list.pause("Bob"), 1);
  EXPECT_EQ(list.play("Hide"), 2);
  frames(8);
  EXPECT_NEAR(hint.transform().eulerAngles().z, 0, 1e-3);  // still in its delay
  frames(16 + 8);
  EXPECT_NEAR(hint.transform().localScale().x, 0, 1e-5);
  EXPECT_NEAR(hint.transform().eulerAngles().z, 90, 1e-3);
  EXPECT_EQ(list.restart("Hide"), 2);  // completed tweens replay
  EXPECT_NEAR(hint.transform().localScale().x, 3, 1e-5);
  EXPECT_EQ(tweens.restartById(hint, "Pop"), 1);  // the library's own restart by id sees them too
  frames(8);
  EXPECT_NEAR(hint.transform().localScale().x, 2, 1e-5);
  EXPECT_EQ(list.restart("Nope"), 0);
  eng.destroy(hint);
  frames(2);
  EXPECT_EQ(tweens.liveCount(), 0u);
}

TEST_F(TweenListTest, BadTweenEntriesAreRefusedWithTheirField) {
  struct Case {
    const char* tween;
    const char* message;
  };
  const Case cases[] = {
      {R"({"kind": "Wobble"})", "unknown value \"Wobble\""},
      {R"({"to": 1})", "needs a \"kind\""},
      {R"({"kind": "Move", "to": 1})", "is a point"},
      {R"({"kind": "Fade", "to": [1, 2]})", "alpha from 0 to 1"},
      {R"({"kind": "Move", "speed": 2})", "unknown key 'speed'"},
      {R"({"kind": "Move", "ease": "Wiggly"})", "tween key 'ease': unknown value \"Wiggly\""},
      {R"({"kind": "Move", "duration": -1})", "must not be negative"},
      {R"({"kind": "Move", "loops": 1.5})", "tween key 'loops': expected a whole number"},
      {R"({"kind": "Color", "to": "red"})", "expected a colour"},
      {R"(3)", "expected a tween object"},
  };
  for (const Case& c : cases) {
    write("Bad", std::string(R"({"objects": [{"id": "x", "components": [{"type": "TweenList", "tweens": [)") + c.tween +
                     "]}]}]}");
    std::string err;
    EXPECT_FALSE(eng.loadSceneNow("Bad", &err));
    EXPECT_NE(err.find(c.message), std::string::npos) << c.tween << "\n got: " << err;
    EXPECT_NE(err.find("field 'tweens'"), std::string::npos) << err;
  }
}

TEST_F(TweenListTest, FadeWithoutATintIsSkippedWithAMessage) {
  engine::Log::clear();
  SceneObject& o = object();
  auto& list = o.addComponent<engine::TweenList>();
  engine::TweenSpec fade;
  fade.kind = engine::TweenSpec::Kind::Fade;
  fade.id = "In";
  list.tweens.push_back(fade);
  eng.frame();
  EXPECT_EQ(list.restart("In"), 0);
  ASSERT_FALSE(engine::Log::lines().empty());
  EXPECT_NE(engine::Log::lines().back().text.find("no sprite renderer or UI graphic"), std::string::npos);
}
