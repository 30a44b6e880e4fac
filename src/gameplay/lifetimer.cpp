/*
 * Draws a lifetime on creation and leaves a timer to destroy the object when it ends.
 */
#include "gameplay/lifetimer.h"

#include "gameplay/safe_destroy.h"
#include "platform/scene/engine.h"
#include "util/math_utils.h"

namespace cupful {

void Lifetimer::awake() {
  if (minLifetime <= 0 && maxLifetime <= 0) return;
  const float lifetime = MathUtils::Random(minLifetime, maxLifetime);
  // The timer keeps a Ref, which reads null once the object is gone.
  engine::Ref<engine::SceneObject> self(&gameObject());
  engine().timers().after(
      lifetime,
      [self] {
        if (engine::SceneObject* o = self.get()) SafeDestroy(*o, o, 0, false);
      },
      &gameObject());
}

}  // namespace cupful
