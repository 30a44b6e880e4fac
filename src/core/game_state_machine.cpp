/*
 * Holds a level's state and spreads each change of it. Writers come in through writeSceneState or,
 * for player controls, writeSceneStateFromControl, which both look the machine up in the scene.
 * CurrentState(value) filters the write, stores it and raises the events; an enabled listener
 * receives StateChanged and turns it into calls of its own virtual handlers.
 */
#include "core/game_state_machine.h"

#include <string>

#include "platform/log/log.h"
#include "platform/scene/scene.h"

namespace cupful {

const char* gameStateName(GameState state) {
  for (const auto& [name, value] : gameStateNames)
    if (value == state) return name;
  return "Unknown";
}

void GameStateMachine::CurrentState(GameState value) {
  // Only the direct step between Win and Lose is refused. Lose to Running is accepted, which is
  // why player controls take the stricter writeSceneStateFromControl.
  if ((value == GameState::Lose && currentState == GameState::Win) ||
      (value == GameState::Win && currentState == GameState::Lose)) {
    engine::Log::info("We can`t lose after the win");
    return;
  }
  if (value == currentState) {
    engine::Log::info(std::string("The same state was set up: ") + gameStateName(value));
    return;
  }
  currentState = value;  // stored first: every handler sees the new state
  // The switch below reads `value`, not currentState, so a handler here that writes another state
  // does not change which event follows.
  StateChanged.raise(value);
  switch (value) {
    case GameState::Win: Win.raise(); break;
    case GameState::Lose: Lose.raise(); break;
    case GameState::Postgame: Postgame.raise(); break;
    default: break;
  }
}

void GameStateMachine::LoseBecause(const std::string& reason) {
  // Kept before the write so that handlers of the loss can already read it; after the write
  // HasEnded() would be true for a fresh loss too.
  if (!HasEnded()) loseReason = reason;
  CurrentState(GameState::Lose);
}

void writeSceneState(engine::Scene& scene, GameState state, const char* who) {
  if (GameStateMachine* m = scene.find<GameStateMachine>()) m->CurrentState(state);
  else engine::Log::warning(std::string(who) + ": the scene has no GameStateMachine");
}

void writeSceneStateFromControl(engine::Scene& scene, GameState state, const char* who) {
  GameStateMachine* m = scene.find<GameStateMachine>();
  // A missing machine passes this test and gets its warning from writeSceneState.
  if (m && m->HasEnded()) {
    engine::Log::info(std::string(who) + ": the level has ended; " + gameStateName(state) + " is not written");
    return;
  }
  writeSceneState(scene, state, who);
}

void GameStateListener::onEnable() {
  // Optional here (menus have no machine); subclasses that need one declare it at registration.
  machine_ = scene().find<GameStateMachine>();
  if (GameStateMachine* m = machine_.get())
    token_ = m->StateChanged.subscribe(this, [this](GameState s) { GameStateChanged(s); });
  onEnabled();
}

void GameStateListener::onDisable() {
  onDisabled();
  if (GameStateMachine* m = machine_.get()) m->StateChanged.unsubscribe(token_);
  token_ = 0;
}

void GameStateListener::GameStateChanged(GameState state) {
  switch (state) {
    case GameState::Running: OnGameRun(); break;
    case GameState::Pause: OnGamePause(); break;
    case GameState::Win: OnGameWin(); break;
    case GameState::Lose: OnGameLose(); break;
    case GameState::Postgame: OnPostgame(); break;
    case GameState::Pregame: break;
  }
  OnStateChange();
}

}  // namespace cupful
