#include "core/game_triggers.h"

#include "platform/scene/scene.h"

namespace cupful {

void RunGameOnStart::start() { writeSceneState(scene(), GameState::Running, "RunGameOnStart"); }

void LoseGameOnDestroy::start() { gameStateMachine = scene().find<GameStateMachine>(); }

void LoseGameOnDestroy::onDestroy() {
  // Only a death in play loses: not one of an ended level, nor the scene going away.
  if (scene().unloading()) return;
  GameStateMachine* m = gameStateMachine.get();
  if (m && !m->HasEnded()) m->LoseBecause(loseReason);
}

}  // namespace cupful
