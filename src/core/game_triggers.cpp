#include "core/game_triggers.h"

#include "platform/physics/collider.h"
#include "platform/scene/scene.h"
#include "shapes/shape.h"

namespace cupful {

void RunGameOnStart::start() { writeSceneState(scene(), GameState::Running, "RunGameOnStart"); }

void Lava::onTriggerEnter(engine::Collider& other) {
  if (!other.gameObject().getComponent<Shape>()) return;
  if (GameStateMachine* m = scene().find<GameStateMachine>()) m->LoseBecause(loseReason);
}

void LoseGameOnDestroy::start() { gameStateMachine = scene().find<GameStateMachine>(); }

void LoseGameOnDestroy::onDestroy() {
  if (GameStateMachine* m = gameStateMachine.get()) m->LoseBecause(loseReason);
}

}  // namespace cupful
