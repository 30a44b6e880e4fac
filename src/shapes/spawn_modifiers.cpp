/*
 * Adjusts freshly spawned objects through one shared subscription: the base class hooks the
 * spawner's event on enable and drops it on disable, and each subclass supplies the change.
 * Handlers run after the spawner has placed the object, so a position written here replaces the
 * spawner's.
 */
#include "shapes/spawn_modifiers.h"

#include "platform/log/log.h"
#include "platform/physics/rigidbody3d.h"
#include "platform/scene/engine.h"
#include "shapes/spawn_starter.h"
#include "shapes/spawner.h"

namespace cupful {

// Without a spawner this logs an error, yet AfterEnable() still runs.
void BaseSpawnModifier::onEnable() {
  spawner = getComponent<BaseSpawner>();
  if (BaseSpawner* s = spawner.get())
    token_ = s->ObjectSpawned.subscribe(this, [this](engine::SceneObject* o) { OnObjectSpawn(o); });
  else
    engine::Log::error("Spawn modifier on '" + gameObject().name() + "' has no spawner on its object");
  AfterEnable();
}

void BaseSpawnModifier::onDisable() {
  if (BaseSpawner* s = spawner.get()) s->ObjectSpawned.unsubscribe(token_);
  token_ = 0;
}

void PhysicsSpawnModifier::OnObjectSpawn(engine::SceneObject* instance) {
  if (!instance) return;
  if (auto* body = instance->getComponent<engine::Rigidbody3D>()) {
    body->addForce(force);
    body->addTorque(torque);
  }
}

void PositionSpawnModifier::OnObjectSpawn(engine::SceneObject* instance) {
  engine::SceneObject* target = swift.get();
  if (!instance || !target) return;
  // When several modifiers set the position, the one enabled last wins.
  instance->transform().setPosition(target->transform().position());
  instance->transform().setRotation(target->transform().rotation());
}

void TouchPositionModifier::AfterEnable() { shapeSpawnStarter = getComponent<ShapeSpawnStarter>(); }

void TouchPositionModifier::OnObjectSpawn(engine::SceneObject* instance) {
  const ShapeSpawnStarter* starter = shapeSpawnStarter.get();
  // The inside test also guards the dereference below, as it is false when there is no press
  // point.
  if (!instance || !starter || !starter->IsClickInsideSpawner()) return;
  instance->transform().setPosition(*starter->PressPoint());  // inside: there is a press point
}

}  // namespace cupful
