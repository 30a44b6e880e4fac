#include "core/game_triggers.h"

#include "platform/physics/collider.h"
#include "platform/scene/scene.h"
#include "shapes/shape.h"

namespace cupful {

void RunGameOnStart::start() { writeSceneState(scene(), GameState::Running, "RunGameOnStart"); }

void Lava::onTriggerEnter(engine::Collider& other) {
  if (!other.gameObject().getComponent<Shape>()) return;
  if (GameStateMachine* m = scene().find<GameStateMachine>()) m->CurrentState(GameState::Lose);
}

void LoseGameOnDestroy::start() { gameStateMachine = scene().find<GameStateMachine>(); }

void LoseGameOnDestroy::onDestroy() {
  if (GameStateMachine* m = gameStateMachine.get()) m->CurrentState(GameState::Lose);
}

}  // namespace cupful
