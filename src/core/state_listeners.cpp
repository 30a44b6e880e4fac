/*
 * Turns the state changes delivered by GameStateListener into an authored event, particles or an
 * overlay; an empty handle makes the reaction do nothing.
 */
#include "core/state_listeners.h"

namespace cupful {

void DoActionOnGameState::OnStateChange() {
  GameStateMachine* m = gameStateMachine();
  // OnStateChange carries no state, so the machine is asked; if an earlier handler has already
  // moved it on, the newer state is compared.
  if (m && m->CurrentState() == state && action.hasCalls()) action.invoke();
}

namespace {
void playEffect(engine::ParticleSystem* effect) {
  if (!effect) return;
  effect->gameObject().setActive(true);
  effect->play();
}
}  // namespace

void GameStateVFX::OnGameWin() { playEffect(winParticles.get()); }
void GameStateVFX::OnGameLose() { playEffect(loseParticles.get()); }

void BlackinHandler::OnGameWin() { Show(); }
void BlackinHandler::OnGameLose() { Show(); }

void BlackinHandler::Show() {
  if (engine::SceneObject* o = blackin.get()) o->setActive(true);
}

}  // namespace cupful
