#include "gameplay/safe_destroy.h"

#include "gameplay/health.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"

namespace cupful {

void SafeDestroy(engine::SceneObject& target, engine::SceneObject* killer, double delay, bool checkHierarchy) {
  engine::Engine* e = target.engine();
  if (!e) {
    engine::Log::error("SafeDestroy: '" + target.name() + "' is not in a scene");
    return;
  }
  Health* health = target.getComponent<Health>();
  if (!health && checkHierarchy) health = target.getComponentInChildren<Health>();
  if (!health && checkHierarchy) health = target.getComponentInParent<Health>();
  if (!health) {
    e->destroy(target, delay);
    return;
  }
  // The health may die or vanish before a delayed call comes due: both refs read empty then,
  // and damage to a dead health is ignored anyway.
  engine::Ref<Health> ref(health);
  engine::Ref<engine::SceneObject> by(killer);
  e->timers().after(delay, [ref, by] {
    if (Health* h = ref.get()) h->ApplyDamage(by.get(), h->MaxHP());
  });
}

}  // namespace cupful
