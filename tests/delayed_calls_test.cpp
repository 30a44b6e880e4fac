// Delayed calls a component schedules on itself are dropped when the component alone is
// destroyed (its object lives on); before, they ran on freed memory (caught under ASan).

#include <gtest/gtest.h>

#include "cups/fill_feedback.h"
#include "cups/win_rules.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"

namespace {

template <class T>
void destroyTheComponentBeforeItsDelayedCall() {
  engine::Engine eng;
  engine::SceneObject& o = eng.scene().createObject("holder");
  T& c = o.addComponent<T>();
  c.checkDelay = 0.05;
  eng.frame();  // start(): the call is scheduled
  eng.destroy(c);
  eng.frame();  // the component goes at the end of this frame
  for (int i = 0; i < 10; ++i) eng.frame();  // past the delay
  EXPECT_EQ(o.getComponent<T>(), nullptr);
  EXPECT_EQ(eng.timers().pendingCount(), 0u);
}

}  // namespace

TEST(DelayedCalls, AreBoundToTheComponentThatScheduledThem) {
  destroyTheComponentBeforeItsDelayedCall<cupful::SquareBar>();
  destroyTheComponentBeforeItsDelayedCall<cupful::FillAllCupsToWin>();
}
