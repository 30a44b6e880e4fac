/*
 * Writes the level's state from an object's life: Running when it starts, Lose with an authored
 * reason when it is destroyed.
 */
#include "core/game_triggers.h"

#include "platform/scene/scene.h"

namespace cupful {

void RunGameOnStart::start() { writeSceneState(scene(), GameState::Running, "RunGameOnStart"); }

void LoseGameOnDestroy::start() { gameStateMachine = scene().find<GameStateMachine>(); }

// Writes nothing if start() found no machine or the machine was destroyed first.
void LoseGameOnDestroy::onDestroy() {
  if (GameStateMachine* m = gameStateMachine.get()) m->LoseBecause(loseReason);
}

}  // namespace cupful
