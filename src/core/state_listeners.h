#pragma once
/// @file
/// Small state listeners used by many levels: an authored event on entering one state, particle
/// effects on win and loss, and the darkening overlay shown when a level ends.

#include "core/game_state_machine.h"
#include "platform/scene/authored.h"
#include "platform/scene/handle.h"
#include "platform/scene/scene_object.h"

#include "platform/render/particle_system.h"

namespace cupful {

/// Runs `action` each time the machine enters `state`.
class DoActionOnGameState : public GameStateListener {
 public:
  /// The state on whose entry the event runs (Pregame never comes: nothing writes it).
  GameState state = GameState::Running;
  engine::AuthoredEvent action;

 protected:
  void OnStateChange() override;
};

/// Plays a particle effect when the level is won and another when it is lost.
class GameStateVFX : public GameStateListener {
 public:
  /// Played on a win (its object is activated first); empty does nothing.
  engine::Ref<engine::ParticleSystem> winParticles;
  /// Played on a loss; empty does nothing.
  engine::Ref<engine::ParticleSystem> loseParticles;

 protected:
  void OnGameWin() override;
  void OnGameLose() override;
};

/// Activates the darkening overlay `blackin` when the level is won or lost.
class BlackinHandler : public GameStateListener {
 public:
  /// The overlay, normally inactive in the scene; empty does nothing.
  engine::Ref<engine::SceneObject> blackin;

 protected:
  void OnGameWin() override;
  void OnGameLose() override;

 private:
  void Show();
};

}  // namespace cupful
