/*
 * Checks the order and lifetime rules of events, delayed calls, routines and the clock by
 * recording what ran and comparing the record. Apart from the first two event tests, each drives
 * an engine frame by frame. An engine made without a clock advances by a sixtieth of a second per
 * frame, so delays turn into exact frame numbers. Destroying an object or component takes effect
 * only when the frame ends, so those tests run a frame before checking that its calls have
 * stopped.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/scene/engine.h"
#include "platform/scene/event.h"

using engine::Engine;
using engine::Event;
using engine::SceneObject;
using testing::ElementsAre;

TEST(EventTest, SubscribersRunInOrderOnTheListAsItWasWhenTheRaiseBegan) {
  Event<int> ev;
  std::vector<std::string> calls;
  // Declared before the first subscriber, which captures it by reference; the real token is known
  // only after the second subscribe call.
  engine::SubscriptionToken second = 0;
  ev.subscribe([&](int v) {
    calls.push_back("a" + std::to_string(v));
    ev.unsubscribe(second);                                     // still called in this raise
    ev.subscribe([&](int w) { calls.push_back("late" + std::to_string(w)); });  // not in this raise
  });
  second = ev.subscribe([&](int v) { calls.push_back("b" + std::to_string(v)); });
  ev.raise(1);
  EXPECT_THAT(calls, ElementsAre("a1", "b1"));
  calls.clear();
  // The second raise sees the changes made during the first: "b" is gone and one "late" has
  // joined. The "late" added during this raise would run only in a third.
  ev.raise(2);
  EXPECT_THAT(calls, ElementsAre("a2", "late2"));
}

// The first subscriber raises 2 while 1 is being handled, so both subscribers handle 2 (giving 2
// and 20) before the second one gets to 1 and adds 10.
TEST(EventTest, NestedRaiseRunsCompletelyInsideTheOuterOne) {
  Event<int> ev;
  std::vector<int> calls;
  ev.subscribe([&](int v) {
    calls.push_back(v);
    if (v == 1) ev.raise(2);
  });
  ev.subscribe([&](int v) { calls.push_back(v * 10); });
  ev.raise(1);
  EXPECT_THAT(calls, ElementsAre(1, 2, 20, 10));
}

TEST(EventTest, DestroyedSubscriberIsNeverCalled) {
  Engine eng;
  SceneObject& owner = eng.scene().createObject("owner");
  Event<> ev;
  int calls = 0;
  ev.subscribe(&owner, [&] { ++calls; });
  ev.raise();
  eng.destroy(owner);
  ev.raise();  // destruction waits for the end of the frame
  EXPECT_EQ(calls, 2);
  eng.frame();
  ev.raise();
  EXPECT_EQ(calls, 2);
  // The dead subscriber is also removed from the list, not just skipped.
  EXPECT_EQ(ev.subscriberCount(), 0u);
}

namespace {
struct TimedThing : engine::Component {
  std::vector<std::string>* log;
  explicit TimedThing(std::vector<std::string>* l) : log(l) {}
  engine::Routine run() {
    log->push_back("begin");
    co_await engine::WaitSeconds{0.05};
    log->push_back("after-wait@" + std::to_string(engine().time().frameCount()));
    co_await engine::NextFrame{};
    log->push_back("next@" + std::to_string(engine().time().frameCount()));
    co_await engine::EndOfFrame{};
    log->push_back("eof@" + std::to_string(engine().time().frameCount()));
    // Keeps the routine alive after its last log entry, so that only the end of its component can
    // stop it.
    for (;;) co_await engine::NextFrame{};
  }
};
}  // namespace

TEST(TimerTest, DelayedCallsRespectDelayBoundObjectAndZeroDelay) {
  Engine eng;
  std::vector<std::string> calls;
  SceneObject& bound = eng.scene().createObject("bound");
  // A zero delay runs inside the after() call itself, as the check before any frame shows.
  eng.timers().after(0, [&] { calls.push_back("now"); });
  EXPECT_THAT(calls, ElementsAre("now"));
  eng.timers().after(-1, [&] { calls.push_back("negative"); });
  eng.timers().after(0.05, [&] { calls.push_back("bound"); }, &bound);
  eng.timers().after(0.05, [&] { calls.push_back("free"); });
  eng.timers().after(0.02, [&] { calls.push_back("earlier"); });
  // The object is gone before its call is due, so "bound" never appears. The 0.02 call is due by
  // frame 2 and the 0.05 ones by frame 3, so four frames are enough, and the order follows the due
  // time, not the order of the calls.
  eng.destroy(bound);
  for (int i = 0; i < 4; ++i) eng.frame();
  EXPECT_THAT(calls, ElementsAre("now", "negative", "earlier", "free"));
}

TEST(TimerTest, RepeatingCallsRunWithTheirPeriodUntilCancelled) {
  Engine eng;
  SceneObject& o = eng.scene().createObject("o");
  auto& c = o.addComponent<engine::Component>();
  std::vector<uint64_t> frames;
  c.invokeRepeating("Tick", 0.1, 0.1, [&] { frames.push_back(eng.time().frameCount()); });
  for (int i = 0; i < 30; ++i) eng.frame();  // half a second
  // 0.1 seconds is six frames, for the first delay as well as for the period.
  EXPECT_THAT(frames, ElementsAre(6, 12, 18, 24, 30));
  c.cancelRepeating("Tick");
  // Twelve more frames would have brought two more calls had the cancel not worked.
  for (int i = 0; i < 12; ++i) eng.frame();
  EXPECT_EQ(frames.size(), 5u);
}

TEST(TimerTest, RoutinesWaitAndStopWithTheirComponent) {
  Engine eng;
  std::vector<std::string> log;
  SceneObject& o = eng.scene().createObject("o");
  auto& t = o.addComponent<TimedThing>(&log);
  t.startRoutine(t.run());
  EXPECT_THAT(log, ElementsAre("begin"));
  for (int i = 0; i < 5; ++i) eng.frame();
  // The routine runs up to its first wait inside startRoutine. The 0.05 seconds end in frame 3,
  // NextFrame resumes in frame 4, and EndOfFrame resumes later in that same frame.
  EXPECT_THAT(log, ElementsAre("begin", "after-wait@3", "next@4", "eof@4"));
  EXPECT_EQ(eng.routines().count(), 1u);
  eng.destroy(t);
  eng.frame();
  eng.frame();
  EXPECT_EQ(eng.routines().count(), 0u);
}

// Deactivation stops the routine at once, with no frame in between, unlike destruction. A start on
// an inactive object returns the id 0.
TEST(TimerTest, RoutineStopsWhenItsObjectIsDeactivated) {
  Engine eng;
  std::vector<std::string> log;
  SceneObject& o = eng.scene().createObject("o");
  auto& t = o.addComponent<TimedThing>(&log);
  engine::RoutineId id = t.startRoutine(t.run());
  EXPECT_TRUE(eng.routines().isRunning(id));
  o.setActive(false);
  EXPECT_FALSE(eng.routines().isRunning(id));
  EXPECT_EQ(t.startRoutine(t.run()), 0u);  // refused while inactive
}

TEST(ClockTest, FrameTimeIsScaledCappedAndDrivesFixedSteps) {
  Engine eng(std::make_unique<engine::FixedClock>(0.02));
  struct Counter : engine::Component {
    int fixed = 0;
    void fixedUpdate() override { ++fixed; }
  };
  auto& c = eng.scene().createObject("c").addComponent<Counter>();
  eng.time().setFixedDeltaTime(0.01f);
  eng.frame();  // start() runs before this frame's fixed steps
  // A frame of 0.02 seconds holds two fixed steps of 0.01. At half speed the frame shrinks to 0.01
  // and holds one, which brings the total to 5 steps and the time to 0.02 + 0.02 + 0.01 = 0.05.
  EXPECT_EQ(c.fixed, 2);
  eng.frame();
  EXPECT_EQ(c.fixed, 4);
  eng.time().setTimeScale(0.5f);
  eng.frame();
  EXPECT_FLOAT_EQ(eng.time().deltaTime(), 0.01f);
  EXPECT_EQ(c.fixed, 5);
  EXPECT_NEAR(eng.time().time(), 0.05, 1e-9);

  Engine slow(std::make_unique<engine::FixedClock>(2.0));
  slow.frame();
  EXPECT_NEAR(slow.time().deltaTime(), 1.0 / 3.0, 1e-6);  // a stall is capped
}
