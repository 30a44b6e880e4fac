/*
 * Exercises the kit's math helpers, object animations and button feedback by stepping an engine
 * frame by frame and comparing transforms, colours and tween states with worked values. The
 * fixture owns the engine and the tween system, and its clock makes half a second exactly 32
 * frames. Animation tests set fields on a component, let the first frame or a call to Play() build
 * the tween, and then count frames. Button tests call the pointer handlers directly, and listeners
 * or feedback components on the same object react to the events raised. The last test loads a
 * scene file and checks that these pieces work together there.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kit/register.h"
#include "kit/kite_animations.h"
#include "kit/kite_ui.h"
#include "platform/data/scene_files.h"
#include "platform/log/log.h"
#include "platform/math/random.h"
#include "platform/platform.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/engine.h"
#include "platform/tween/camera_shake.h"
#include "platform/tween/tween_list.h"
#include "platform/tween/tweens.h"
#include "platform/ui/graphic.h"

using engine::SceneObject;
using Kite::Animations::AnimationPlayMode;
using Kite::Animations::Axis;
using Kite::Utils::KiteMathSugar;
using Kite::Utils::Range;

namespace {

// 1/64 s frames: exact in binary, so 0.5 s is exactly 32 frames.
struct KitTest : ::testing::Test {
  engine::Engine eng{std::make_unique<engine::FixedClock>(1.0 / 64.0)};
  // Must stay below eng: members are initialised in declaration order, and this one is built from
  // the engine.
  engine::Tweens& tweens = eng.emplace<engine::Tweens>(eng);

  // The object is active at once. Fields of an animation added to it can still be set before the
  // next frame, because automatic playing begins in that frame.
  SceneObject& object(const char* name = "o") { return eng.scene().createObject(name); }
  // An inactive object: components added to it wake (awake, onEnable) only on activation, so
  // their authored fields can be set first, as a scene file does.
  SceneObject& staged(const char* name = "o") {
    SceneObject& o = object(name);
    o.setActive(false);
    return o;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) eng.frame();
  }
  void seconds(double s) { frames(static_cast<int>(s * 64 + 0.5)); }
  static float x(SceneObject& o) { return o.transform().position().x; }
  static float y(SceneObject& o) { return o.transform().position().y; }
};

}  // namespace

// ---------------------------------------------------------------- Kite::Utils

TEST(KiteMathSugarTest, RoundingAndTolerantComparisons) {
  // Ties go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4, and negatives mirror this. 2.51
  // is no tie and rounds up.
  EXPECT_EQ(KiteMathSugar::Round(2.5f), 2);
  EXPECT_EQ(KiteMathSugar::Round(3.5f), 4);
  EXPECT_EQ(KiteMathSugar::Round(-2.5f), -2);
  EXPECT_EQ(KiteMathSugar::Round(-3.5f), -4);
  EXPECT_EQ(KiteMathSugar::Round(2.51f), 3);
  EXPECT_EQ(KiteMathSugar::Round(-0.4f), 0);
  EXPECT_TRUE(KiteMathSugar::Almost(1.0f, 1.005f));   // half the default tolerance
  EXPECT_FALSE(KiteMathSugar::Almost(1.0f, 1.0125f)); // more than it: strictly less is needed
  // The second argument is the tolerance, and a value equal to it does not count as almost zero.
  EXPECT_FALSE(KiteMathSugar::AlmostZero(0.25f, 0.25f));
  EXPECT_TRUE(KiteMathSugar::AlmostZero(-0.005f));
  EXPECT_TRUE(KiteMathSugar::Almost(glm::vec3(0), glm::vec3(0.03f, 0, 0)));   // 0.0009 < 0.001
  EXPECT_FALSE(KiteMathSugar::Almost(glm::vec3(0), glm::vec3(0.04f, 0, 0)));  // 0.0016: squared distance
  engine::Random::seed(3);
  for (int i = 0; i < 200; ++i) {
    const float r = KiteMathSugar::Random(Range{2, -1});  // reversed ranges still draw between
    ASSERT_GE(r, -1);
    ASSERT_LE(r, 2);
  }
}

// ---------------------------------------------------------------- Kite::Animations

TEST_F(KitTest, ScaleWithDefaultsGrowsFromZeroToOneInHalfASecondOnce) {
  SceneObject& o = object();
  // The animation starts from whatever scale the object has, so zero is set first to make the
  // growth visible.
  o.transform().setLocalScale(glm::vec3(0));
  auto& a = o.addComponent<Kite::Animations::ScaleAnimation>();
  frames(16);
  EXPECT_NEAR(o.transform().localScale().x, 0.5f, 1e-5);  // linear
  frames(16);
  EXPECT_EQ(o.transform().localScale(), glm::vec3(1));
  EXPECT_TRUE(a._tween.isComplete());
  // More than another full duration passes, which would show if the animation looped.
  frames(40);
  EXPECT_EQ(o.transform().localScale(), glm::vec3(1));
  EXPECT_TRUE(a._tween.alive());  // a finished tween stays usable
}

TEST_F(KitTest, RangesAreUsedOnlyWithRandomnessAndTheDurationIsDrawnOnce) {
  SceneObject& fixedObj = object();
  auto& fixed = fixedObj.addComponent<Kite::Animations::MovementAnimation>();
  // These ranges lie far from the plain values below, so using one by mistake would show in the
  // position or the timing.
  fixed._to = {50, 90};
  fixed._duration = {7, 9};
  fixed._startDelay = {3, 4};
  fixed.to = 2;
  fixed.duration = 0.25f;
  frames(16);
  EXPECT_FLOAT_EQ(x(fixedObj), 2);  // no start delay: the ranges were ignored
  EXPECT_FLOAT_EQ(fixed.CalculatedDuration(), 0.25f);

  engine::Random::seed(11);
  SceneObject& o = object();
  auto& a = o.addComponent<Kite::Animations::MovementAnimation>();
  a.isRandomnessSupported = true;
  a._to = {0, 100};
  a._duration = {0.5f, 1.5f};
  // Keeps the component from starting by itself, so the Play() below is what draws the values.
  a._playMode = AnimationPlayMode::PlayByScript;
  a.Play();
  const float d = a.CalculatedDuration();
  EXPECT_GE(d, 0.5f);
  EXPECT_LE(d, 1.5f);
  // The longest duration that can be drawn is 1.5 s, or 96 frames; twice that is sure to reach the
  // end.
  frames(2 * 96);
  const float firstEnd = x(o);
  a.Restart(false);  // same tween: same end value
  frames(2 * 96);
  EXPECT_FLOAT_EQ(x(o), firstEnd);
  a.Restart(true);  // rebuilt: a new end value, the same duration
  EXPECT_FLOAT_EQ(a.CalculatedDuration(), d);
  frames(2 * 96);
  // Two draws from 0 to 100 could in principle match; the fixed seed makes the outcome repeatable.
  EXPECT_NE(x(o), firstEnd);
  EXPECT_FLOAT_EQ(a.CalculatedDuration(), d);
}

TEST_F(KitTest, BackAndForthWithoutDelaysStopsAndResumes) {
  SceneObject& o = object();
  auto& a = o.addComponent<Kite::Animations::MovementAnimation>();
  a._isPong = true;
  a.to = 1;
  frames(32 + 16);  // there, and half way back
  EXPECT_NEAR(x(o), 0.5f, 1e-5);
  // Stop() pauses the tween in place and Play() carries on from there: 16 more frames finish the
  // way back to 0 instead of starting a new trip.
  a.Stop();
  frames(10);
  EXPECT_NEAR(x(o), 0.5f, 1e-5);
  a.Play();
  frames(16);
  EXPECT_NEAR(x(o), 0, 1e-5);
  // 20 legs of 32 frames are ten whole round trips, and 16 more frames reach the middle of the
  // next way out.
  frames(32 * 20 + 16);
  EXPECT_NEAR(x(o), 0.5f, 1e-4);  // without end
}

TEST_F(KitTest, BackAndForthWithAStartDelayRestsThenRestartsEveryTwoDurations) {
  SceneObject& o = object();
  auto& a = o.addComponent<Kite::Animations::MovementAnimation>();
  a._isPong = true;
  a.to = 1;
  a.startDelay = 1;
  // The delay of 1 s is 64 frames, so one frame of rest remains after these.
  frames(63);
  EXPECT_EQ(x(o), 0);  // resting
  frames(1 + 16);
  EXPECT_NEAR(x(o), 0.5f, 1e-5);
  // Of the 64 frames in a round trip 16 are done; these 48 cover the remaining 16 out and 32 back.
  frames(48);  // the full cycle: there and back
  EXPECT_NEAR(x(o), 0, 1e-5);
  frames(8);  // restarted from its beginning; the zero pause still lasts one frame
  EXPECT_NEAR(x(o), 7 / 32.0f, 1e-5);
}

TEST_F(KitTest, IncrementalLoopWithPausesAddsUpOverTheCycles) {
  SceneObject& o = staged();
  auto& a = o.addComponent<Kite::Animations::RotateAnimation>();
  a._isIncremental = true;
  a._isRelative = true;
  a.to = 90;
  a.delayBetweenCycles = 1;
  o.setActive(true);
  // Frame 1: Play() takes the incremental loop; frame 2 restarts the tween, which has turned
  // its quarter by frame 33 and is paused in frame 34.
  frames(34);
  EXPECT_NEAR(o.transform().eulerAngles().z, 90, 1e-2);
  // The pause of 1 s lasts 64 frames, so these 60 stay inside it.
  frames(60);  // resting for a second
  EXPECT_NEAR(o.transform().eulerAngles().z, 90, 1e-2);
  // 4 frames complete the 64 of the pause and 32 make the half-second turn, which adds to the
  // first: 90 + 90 = 180.
  frames(4 + 32);  // the rest is over and the next quarter turn is done
  EXPECT_NEAR(o.transform().eulerAngles().z, 180, 1e-2);
  EXPECT_EQ(a._loopCount, 1);
}

TEST_F(KitTest, RelativeIncrementalFullTurnSpinsWithoutEnd) {
  SceneObject& o = staged();
  auto& a = o.addComponent<Kite::Animations::RotateAnimation>();
  a._isIncremental = true;
  a._isRelative = true;
  a.to = 360;
  a.duration = 1;
  o.setActive(true);
  frames(32);
  EXPECT_NEAR(o.transform().eulerAngles().z, 180, 1e-2);  // a relative 360 is a whole turn
  // 32 + 304 = 336 frames at 64 per turn are 5.25 turns. The angle reads 90 because whole turns
  // drop out.
  frames(64 * 5 - 16);  // five turns and a quarter
  EXPECT_NEAR(o.transform().eulerAngles().z, 90, 1e-2);
  EXPECT_TRUE(a._tween.isPlaying());
}

TEST_F(KitTest, StopWithAndWithoutDelays) {
  // Without delays, Stop on a component that never played builds its tween and pauses it.
  SceneObject& idle = object();
  auto& never = idle.addComponent<Kite::Animations::ScaleAnimation>();
  never._playMode = AnimationPlayMode::PlayByScript;
  never.to = 3;
  frames(2);
  EXPECT_FALSE(never._tween.alive());
  never.Stop();
  // Longer than the 32 frames of the tween, so if Stop() had let it run, the scale would have left
  // 1 for 3.
  frames(40);
  EXPECT_TRUE(never._tween.alive());
  EXPECT_EQ(idle.transform().localScale(), glm::vec3(1));

  // With delays, Stop ends the loop routine and leaves the tween as it stands: in a cycle, a
  // back-and-forth tween keeps looping.
  SceneObject& o = object();
  auto& a = o.addComponent<Kite::Animations::MovementAnimation>();
  a._isPong = true;
  a.to = 1;
  // A delay sends playing through the loop routine, which the assertions below rely on.
  a.delayBetweenCycles = 0.5f;
  frames(1 + 16);
  ASSERT_NE(a._loopRoutine, 0u);
  EXPECT_TRUE(eng.routines().isRunning(a._loopRoutine));
  // The id is copied first, so the check after Stop() asks about the routine that was running,
  // whatever the field holds by then.
  const engine::RoutineId routine = a._loopRoutine;
  a.Stop();
  EXPECT_FALSE(eng.routines().isRunning(routine));
  // Three seconds are three round trips; a routine still at work would have paused the tween after
  // one.
  frames(64 * 3);  // no routine pauses it at the end of the cycle any more
  EXPECT_TRUE(a._tween.isPlaying());
}

TEST_F(KitTest, PlayOnVisibleStartsOnlyTheFirstTime) {
  SceneObject& o = object();
  auto& a = o.addComponent<Kite::Animations::MovementAnimation>();
  a._playMode = AnimationPlayMode::PlayOnVisible;
  a._isPong = true;
  a.to = 1;
  frames(10);
  EXPECT_FALSE(a._tween.alive());  // not on its first frame
  // The handler is called directly, with no camera involved, and playing starts here: 16 of 32
  // frames give the middle.
  a.onBecameVisible();
  frames(16);
  EXPECT_NEAR(x(o), 0.5f, 1e-5);
  // The pause makes a restart visible: if the second sighting played anything, the position would
  // leave 0.5.
  a.Stop();
  a.onBecameInvisible();
  a.onBecameVisible();  // seen again: nothing
  frames(16);
  EXPECT_NEAR(x(o), 0.5f, 1e-5);
  EXPECT_TRUE(a._isAlreadyAnimated);
}

TEST_F(KitTest, DestroyOnFinishEndsTheObjectWithTheTween) {
  SceneObject& o = object();
  engine::Ref<SceneObject> ref(&o);
  auto& a = o.addComponent<Kite::Animations::FadeAnimation>();
  // The sprite may be added after the animation, because the fade looks for its target when the
  // tween is built on the first frame.
  auto& sprite = o.addComponent<engine::SpriteRenderer>();
  a.to = 0;
  a._destroyOnFinish = true;
  frames(31);
  EXPECT_TRUE(ref);
  EXPECT_GT(sprite.color.a, 0);
  // The object goes with its components, so a and sprite must not be used after this call.
  frames(2);  // one duration after the build (made on the first frame)
  EXPECT_FALSE(ref);

  SceneObject& looping = object();
  engine::Ref<SceneObject> loopRef(&looping);
  auto& b = looping.addComponent<Kite::Animations::ScaleAnimation>();
  b._isPong = true;
  b._destroyOnFinish = true;  // only for tweens that do not loop
  // Over three durations, enough for a wrongly applied destruction to happen.
  frames(100);
  EXPECT_TRUE(loopRef);
}

TEST_F(KitTest, MovementToAxisPointRelativeAndFrom) {
  struct Case {
    Axis axis;
    float v;
    bool relative, from;
    glm::vec3 start, midway, end;  // midway after a quarter second of a half-second linear move
  };
  // An absolute target is a world point with the other coordinates at 0, so moving to Y 2 also
  // pulls x from 1 to 0. A relative one changes just its own axis. With "from", the computed point
  // is where the move starts and the object's own position is where it ends.
  const Case cases[] = {
      {Axis::Y, 2, false, false, {1, 1, 0}, {0.5f, 1.5f, 0}, {0, 2, 0}},  // to the world point (0, 2, 0)
      {Axis::Y, 2, true, false, {1, 1, 0}, {1, 2, 0}, {1, 3, 0}},         // two units up
      {Axis::X, 3, true, true, {1, 1, 0}, {2.5f, 1, 0}, {1, 1, 0}},       // jumps 3 right, slides back
      {Axis::X, 3, false, true, {1, 1, 0}, {2, 0.5f, 0}, {1, 1, 0}},      // from the world point (3, 0, 0)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "axis " << static_cast<int>(c.axis) << " v " << c.v << (c.relative ? " relative" : "")
                                    << (c.from ? " from" : ""));
    SceneObject& o = object();
    o.transform().setPosition(c.start);
    auto& a = o.addComponent<Kite::Animations::MovementAnimation>();
    a._axis = c.axis;
    a.to = c.v;
    a._isRelative = c.relative;
    a._isFrom = c.from;
    a._playMode = AnimationPlayMode::PlayByScript;
    a.Play();
    // The jump happens inside Play(), before any frame runs.
    if (c.from) {
      // Builds the point on x, since both "from" cases use Axis::X; a case on another axis would
      // need this line changed.
      glm::vec3 jumped = c.relative ? c.start + glm::vec3(c.v, 0, 0) : glm::vec3(c.v, 0, 0);
      EXPECT_EQ(o.transform().position(), jumped);
    }
    frames(16);
    EXPECT_NEAR(glm::distance(o.transform().position(), c.midway), 0, 1e-5);
    frames(16);
    EXPECT_NEAR(glm::distance(o.transform().position(), c.end), 0, 1e-5);
  }
  SceneObject& o = object();
  auto& a = o.addComponent<Kite::Animations::MovementAnimation>();
  a._endPoint = {4, 5, 0};
  a._playMode = AnimationPlayMode::PlayByScript;
  // Switched before Play(), as the choice between axis and end point decides what the tween is
  // built towards.
  a.ToggleMode();
  EXPECT_TRUE(a.IsEndPointMode());
  a.Play();
  frames(32);
  EXPECT_EQ(o.transform().position(), glm::vec3(4, 5, 0));
}

TEST_F(KitTest, FadeTakesTheGraphicOverTheSpriteAndRefusesAnObjectWithNeither) {
  SceneObject& both = object("both");
  auto& sprite = both.addComponent<engine::SpriteRenderer>();
  auto& image = both.addComponent<engine::Image>();
  auto& a = both.addComponent<Kite::Animations::FadeAnimation>();
  a.to = 0.25f;
  frames(32);
  EXPECT_FLOAT_EQ(sprite.color.a, 0.25f);  // still faded, though not kept
  EXPECT_FLOAT_EQ(image.color.a, 0.25f);
  // Resetting the image alone shows whose tween was kept: after the restart its alpha must come
  // down to 0.25 again.
  image.color.a = 1;
  a.Restart();  // the kept tween is the graphic's
  frames(32);
  EXPECT_FLOAT_EQ(image.color.a, 0.25f);

  // Cleared so that the last line read below comes from this refusal.
  engine::Log::clear();
  SceneObject& bare = object("bare");
  auto& b = bare.addComponent<Kite::Animations::FadeAnimation>();
  b._playMode = AnimationPlayMode::PlayByScript;
  b.Play();
  EXPECT_FALSE(b._tween.alive());
  // Stops the test if nothing was logged, since back() on an empty list is undefined.
  ASSERT_FALSE(engine::Log::lines().empty());
  EXPECT_NE(engine::Log::lines().back().text.find("neither a maskable graphic nor a sprite renderer"), std::string::npos);
  bare.addComponent<engine::SpriteRenderer>();
  b.Play();  // tries again
  EXPECT_TRUE(b._tween.alive());
}

TEST_F(KitTest, RestartTweenByIdOnTheSceneAuthoredList) {
  engine::registerTweenComponents();
  SceneObject& o = object("hint");
  auto& list = o.addComponent<engine::TweenList>();
  engine::TweenSpec hide;
  hide.id = "Hide";
  hide.kind = engine::TweenSpec::Kind::Scale;
  hide.to = glm::vec4(0);
  hide.duration = 0.25f;
  // With autoplay off the four frames below leave the scale at 1, so the later shrinking can come
  // just from the restart by id.
  hide.autoplay = false;
  list.tweens.push_back(hide);
  frames(4);
  EXPECT_EQ(o.transform().localScale(), glm::vec3(1));
  // The result is 1 for the tween that matched the id, and 0 further down for an object that has
  // no list.
  EXPECT_EQ(Kite::Utils::TweenSugar::RestartTween(o, "Hide"), 1);
  frames(16);
  EXPECT_EQ(o.transform().localScale(), glm::vec3(0));
  EXPECT_EQ(Kite::Utils::TweenSugar::RestartTween(object("plain"), "Hide"), 0);
}

// ---------------------------------------------------------------- Kite::UI

namespace {
// Counts the calls that reach a listener; the hook is the one thing it overrides.
struct ClickCounter : Kite::UI::ButtonListener {
  int clicks = 0;
  void OnClick() override { ++clicks; }
};
}  // namespace

TEST_F(KitTest, ButtonThatIsNotInteractiveIsSilentAndDimmed) {
  SceneObject& o = object("button");
  auto& image = o.addComponent<engine::Image>();
  SceneObject& label = eng.scene().createObject("label", &o);
  auto& text = label.addComponent<engine::Text>();
  text.color.a = 0.5f;  // authored half transparent
  auto& b = o.addComponent<Kite::UI::KiteButton>();
  o.addComponent<Kite::UI::SizeUIAnim>();
  int events = 0;
  // One counter takes the four pointer events and, on the next line, the click. Silence is then a
  // single 0, and a press with release and click adds exactly 3.
  for (engine::Event<>* e : {&b.PointerDown, &b.PointerUp, &b.MouseEnter, &b.MouseExit}) e->subscribe([&] { ++events; });
  b.Clicked.listeners.subscribe([&] { ++events; });

  b.SetInteractable(false);
  // The new alpha is applied during a frame, so the colours are read after one.
  eng.frame();
  EXPECT_FLOAT_EQ(image.color.a, 0.7f);
  // The alpha is set, not multiplied: a label authored at 0.5 would otherwise end at 0.35.
  EXPECT_FLOAT_EQ(text.color.a, 0.7f);
  engine::PointerEvent pe;
  b.onPointerEnter(pe);
  b.onPointerDown(pe);
  b.onPointerUp(pe);
  b.onPointerClick(pe);
  b.onPointerExit(pe);
  EXPECT_EQ(events, 0);
  // Longer than the 13 frames the size feedback needs, so a change of scale would be complete and
  // visible.
  frames(20);
  EXPECT_EQ(o.transform().localScale(), glm::vec3(1));  // its feedback did not play

  b.SetInteractable(true);
  eng.frame();
  EXPECT_FLOAT_EQ(image.color.a, 1);
  EXPECT_FLOAT_EQ(text.color.a, 1);  // also the one that was authored half transparent
  b.onPointerDown(pe);
  b.onPointerUp(pe);
  b.onPointerClick(pe);
  EXPECT_EQ(events, 3);
}

TEST_F(KitTest, ClickOnPointerDownFiresOncePerPress) {
  SceneObject& o = object("button");
  o.addComponent<engine::Image>();
  auto& b = o.addComponent<Kite::UI::KiteButton>();
  // Moves the click into the press, after PointerDown. The later onPointerClick() must then stay
  // silent, or the list would hold a second "click".
  b._clickIsPointerDown = true;
  std::vector<std::string> order;
  b.PointerDown.subscribe([&] { order.push_back("down"); });
  b.Clicked.listeners.subscribe([&] { order.push_back("click"); });
  engine::PointerEvent pe;
  b.onPointerDown(pe);
  b.onPointerUp(pe);
  b.onPointerClick(pe);
  EXPECT_THAT(order, testing::ElementsAre("down", "click"));
}

TEST_F(KitTest, ListenerHearsClicksOnlyWhileEnabled) {
  SceneObject& o = object("button");
  auto& listener = o.addComponent<ClickCounter>();  // adds the KiteButton it needs
  auto* b = o.getComponent<Kite::UI::KiteButton>();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(listener.Button(), b);
  engine::PointerEvent pe;
  b->onPointerClick(pe);
  // Clicks one and three count, the second does not. Enabling again must also subscribe just once,
  // or the total would be 3.
  listener.setEnabled(false);
  b->onPointerClick(pe);
  listener.setEnabled(true);
  b->onPointerClick(pe);
  EXPECT_EQ(listener.clicks, 2);
}

TEST_F(KitTest, ColourFeedbackTintsOnPressAndReturnsOnRelease) {
  struct Case {
    bool alphaOnly, relative;
    engine::Color to;
    engine::Color pressed;
  };
  // Relative values are added to white: alpha 1 - 0.3 = 0.7, and red 1 + 0.5 = 1.5 beyond the
  // usual range.
  const Case cases[] = {
      {false, false, {0, 0, 0, 0.7f}, {0, 0, 0, 0.7f}},  // the defaults on a white button
      {true, true, {0, 0, 0, -0.3f}, {1, 1, 1, 0.7f}},   // alpha only, relative
      {false, true, {0.5f, -0.5f, 0, 0}, {1.5f, 0.5f, 1, 1}},  // not clamped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "alphaOnly " << c.alphaOnly << " relative " << c.relative);
    SceneObject& o = object("button");
    auto& image = o.addComponent<engine::Image>();
    // Adding the feedback also brings the button it listens to, which is fetched below.
    auto& anim = o.addComponent<Kite::UI::ColorUIAnim>();
    // Set while the component is already enabled; this works because the values are read when the
    // press starts the tween.
    anim.isAlphaOnly = c.alphaOnly;
    anim.isRelative = c.relative;
    anim.to = c.to;
    auto* b = o.getComponent<Kite::UI::KiteButton>();
    ASSERT_NE(b, nullptr);
    engine::PointerEvent pe;
    b->onPointerDown(pe);
    frames(13);  // 0.2 s
    EXPECT_NEAR(image.color.r, c.pressed.r, 1e-5);
    EXPECT_NEAR(image.color.g, c.pressed.g, 1e-5);
    EXPECT_NEAR(image.color.a, c.pressed.a, 1e-5);
    b->onPointerUp(pe);
    // 0.2 s is 12.8 frames, so 13 are needed for the way back to finish and for the exact
    // comparison to hold.
    frames(13);
    EXPECT_EQ(image.color, engine::Color::white());
  }
}

TEST_F(KitTest, SizeFeedbackOnClickAndOnHover) {
  SceneObject& o = object("button");
  o.addComponent<engine::Image>();
  o.addComponent<Kite::UI::SizeUIAnim>();
  auto* b = o.getComponent<Kite::UI::KiteButton>();
  engine::PointerEvent pe;
  b->onPointerDown(pe);
  frames(6);
  // After 6 of 12.8 frames the scale is 1 - 0.1 * 0.46875 = 0.953125.
  EXPECT_NEAR(o.transform().localScale().x, 1 - 0.1f * 6 / 12.8f, 1e-4);  // linear over 0.2 s
  frames(7);
  EXPECT_EQ(o.transform().localScale(), glm::vec3(0.9f, 0.9f, 0));  // z goes to 0
  b->onPointerUp(pe);
  frames(13);
  // Release brings x and y back to 1, but z stays at 0 from the press.
  EXPECT_EQ(o.transform().localScale(), glm::vec3(1, 1, 0));
  b->onPointerEnter(pe);  // a click animation ignores hovering
  frames(13);
  EXPECT_EQ(o.transform().localScale(), glm::vec3(1, 1, 0));

  SceneObject& h = staged("hover");
  auto& hover = h.addComponent<Kite::UI::SizeUIAnim>();
  // Set while the object is inactive, so the event type is in place before the component is
  // enabled.
  hover.eventType = Kite::UI::UIEvent::Hover;
  h.setActive(true);
  auto* hb = h.getComponent<Kite::UI::KiteButton>();
  hb->onPointerDown(pe);  // a hover animation ignores presses
  frames(13);
  EXPECT_EQ(h.transform().localScale(), glm::vec3(1));
  hb->onPointerEnter(pe);
  frames(13);
  EXPECT_EQ(h.transform().localScale(), glm::vec3(0.9f, 0.9f, 0));
  hb->onPointerExit(pe);
  frames(13);
  EXPECT_EQ(h.transform().localScale(), glm::vec3(1, 1, 0));
}

TEST_F(KitTest, FeedbackEnabledTwicePlaysTwicePerEvent) {
  SceneObject& o = object("button");
  o.addComponent<engine::Image>();
  auto& size = o.addComponent<Kite::UI::SizeUIAnim>();
  size.setEnabled(false);
  size.setEnabled(true);
  auto* b = o.getComponent<Kite::UI::KiteButton>();
  // Taken before the press, so the difference counts the tweens this press starts and ignores
  // those already alive.
  const size_t before = tweens.liveCount();
  engine::PointerEvent pe;
  b->onPointerDown(pe);
  EXPECT_EQ(tweens.liveCount() - before, 2u);
  frames(13);
  EXPECT_EQ(tweens.liveCount(), before);  // fire-and-forget: freed when done
}

// ---------------------------------------------------------------- the showcase scene

TEST_F(KitTest, ShowcaseSceneLoadsAndItsButtonDrivesTheKit) {
  // Component types are registered before the scene is loaded, since its objects are built from
  // them.
  engine::registerPlatformComponents();
  cupful::registerKitComponents();
  eng.setSceneSource(std::make_shared<engine::SceneFileSource>(CUPFUL_ASSET_DIR));
  // From here on the log holds messages of this scene, which the loop at the end examines.
  engine::Log::clear();
  std::string err;
  ASSERT_TRUE(eng.loadSceneNow("KitShowcase", &err)) << err;
  frames(30);
  engine::Scene& s = eng.scene();
  SceneObject* move = s.findObject("Move");
  SceneObject* sample = s.findObject("TweenSample");
  ASSERT_TRUE(move && sample);
  EXPECT_GT(move->transform().position().y, 1.85f);  // moving up on its own
  auto* button = s.findObject("ShakeButton")->getComponent<Kite::UI::KiteButton>();
  auto* shake = s.findObject("Main Camera")->getComponent<engine::CameraShake>();
  ASSERT_TRUE(button && shake);
  engine::PointerEvent pe;
  // Pressed and clicked but not yet released: the click starts the shakes, while the button stays
  // shrunk through the 10 frames below.
  button->onPointerDown(pe);
  button->onPointerClick(pe);
  EXPECT_EQ(shake->activeShakes(), 1u);
  EXPECT_TRUE(sample->getComponent<engine::TweenList>()->find("Shake").isPlaying());
  frames(10);
  EXPECT_LT(s.findObject("ShakeButton")->transform().localScale().x, 1);  // size feedback
  button->onPointerUp(pe);
  // Enough frames for the camera shake to run out and for the button to grow back.
  frames(60);
  EXPECT_EQ(shake->activeShakes(), 0u);
  EXPECT_NEAR(s.findObject("ShakeButton")->transform().localScale().x, 1, 1e-5);
  // Errors alone fail the test; warnings from the scene are let through.
  for (const auto& line : engine::Log::lines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
}
