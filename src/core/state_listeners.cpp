#include "core/state_listeners.h"

namespace cupful {

void DoActionOnGameState::OnStateChange() {
  GameStateMachine* m = gameStateMachine();
  if (m && m->CurrentState() == state && action.hasCalls()) action.invoke();
}

void BlackinHandler::OnGameWin() { Show(); }
void BlackinHandler::OnGameLose() { Show(); }

void BlackinHandler::Show() {
  if (engine::SceneObject* o = blackin.get()) o->setActive(true);
}

}  // namespace cupful
