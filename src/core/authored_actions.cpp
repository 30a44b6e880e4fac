/*
 * Runs authored events, skipping those without calls: one from a single delayed timer call, the
 * other from a key check each frame.
 */
#include "core/authored_actions.h"

#include "platform/input/input.h"
#include "platform/scene/engine.h"
#include "util/math_utils.h"

namespace cupful {

void DoActionOnStart::awake() {
  const float delay = MathUtils::Random(minDelay, maxDelay);
  // Captured as a handle because the component may go while its object, given to the timer below,
  // stays.
  engine::Ref<DoActionOnStart> self(this);
  engine().timers().after(
      delay,
      [self] {
        if (DoActionOnStart* s = self.get(); s && s->action.hasCalls()) s->action.invoke();
      },
      &gameObject());
}

void DoActionOnKeyDown::update() {
  const engine::Input* input = engine().get<engine::Input>();
  if (input && input->keyDown(keyCode) && action.hasCalls()) action.invoke();
}

}  // namespace cupful
