#pragma once
/// @file
/// GameStateMachine: the one owner of a level's state, and GameStateListener, the base of
/// components that react to every change of it.

#include <string>

#include "core/game_state.h"
#include "platform/scene/component.h"
#include "platform/scene/event.h"

namespace cupful {

/// One per level scene. Starts in Pregame; every change of state goes through CurrentState.
class GameStateMachine : public engine::Component {
 public:
  GameState CurrentState() const { return currentState; }
  /// Runs the transition rule: Win after Lose and Lose after Win are refused ("We can`t lose
  /// after the win"), as is a write of the current state; otherwise the state is stored first,
  /// then StateChanged is raised, then Win, Lose or Postgame for those states.
  void CurrentState(GameState value);

  /// Whether the level has ended: won, lost, or being left. The player's own controls (play,
  /// resume, pause) leave an ended level alone; only the end windows' buttons act on it.
  bool HasEnded() const {
    return currentState == GameState::Win || currentState == GameState::Lose || currentState == GameState::Postgame;
  }
  /// Writes Lose, first keeping `reason` (a sentence for the lose window) unless the level has
  /// already ended; a refused write leaves the earlier reason.
  void LoseBecause(const std::string& reason);
  /// Why the level was lost, as given to LoseBecause(); empty otherwise.
  const std::string& LoseReason() const { return loseReason; }

  engine::Event<GameState> StateChanged;
  engine::Event<> Win;
  engine::Event<> Lose;
  engine::Event<> Postgame;

 private:
  GameState currentState = GameState::Pregame;
  std::string loseReason;
};

/// Writes `state` to the scene's machine; without one, logs a warning that names `who`.
void writeSceneState(engine::Scene& scene, GameState state, const char* who);
/// The same for a player's control (a button): nothing is written once the level has ended,
/// with a log line naming `who`, so no control takes an ended level back into play.
void writeSceneStateFromControl(engine::Scene& scene, GameState state, const char* who);

/// Receives every state change while enabled: the per-state handler (OnGameRun, OnGamePause,
/// OnGameWin, OnGameLose, OnPostgame; none for Pregame), then OnStateChange.
class GameStateListener : public engine::Component {
 public:
  /// Engine calls: subscribe to the scene's machine, then run onEnabled(); run onDisabled(),
  /// then unsubscribe. Final so that no subclass can skip them.
  void onEnable() final;
  void onDisable() final;

 protected:
  /// Run after the listener subscribed (the machine is found) / before it unsubscribes.
  virtual void onEnabled() {}
  virtual void onDisabled() {}

  /// The scene's machine, found each time the listener is enabled; empty without one.
  GameStateMachine* gameStateMachine() const { return machine_.get(); }

  virtual void OnGameRun() {}
  virtual void OnGamePause() {}
  virtual void OnGameWin() {}
  virtual void OnGameLose() {}
  virtual void OnPostgame() {}
  virtual void OnStateChange() {}

 private:
  void GameStateChanged(GameState state);
  engine::Ref<GameStateMachine> machine_;
  engine::SubscriptionToken token_ = 0;
};

}  // namespace cupful
