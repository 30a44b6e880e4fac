#include "core/game_triggers.h"

#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene.h"
#include "shapes/shape.h"

namespace cupful {

void RunGameOnStart::start() {
  stateMachine = scene().find<GameStateMachine>();
  if (GameStateMachine* m = stateMachine.get()) m->CurrentState(GameState::Running);
  else engine::Log::warning("RunGameOnStart: the scene has no GameStateMachine");
}

void Lava::onTriggerEnter(engine::Collider& other) {
  if (!other.gameObject().getComponent<Shape>()) return;
  if (GameStateMachine* m = scene().find<GameStateMachine>()) m->CurrentState(GameState::Lose);
}

void LoseGameOnDestroy::start() { gameStateMachine = scene().find<GameStateMachine>(); }

void LoseGameOnDestroy::onDestroy() {
  if (GameStateMachine* m = gameStateMachine.get()) m->CurrentState(GameState::Lose);
}

}  // namespace cupful
