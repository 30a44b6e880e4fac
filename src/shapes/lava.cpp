/*
 * Loses the level through the scene's GameStateMachine when a Shape enters the trigger; without a
 * machine nothing happens.
 */
#include "shapes/lava.h"

#include "core/game_state_machine.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene.h"
#include "shapes/shape.h"

namespace cupful {

void Lava::onTriggerEnter(engine::Collider& other) {
  if (!other.gameObject().getComponent<Shape>()) return;
  if (GameStateMachine* m = scene().find<GameStateMachine>()) m->LoseBecause(loseReason);
}

}  // namespace cupful
