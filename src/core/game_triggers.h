#pragma once
/// @file
/// Components that start and lose a level from the scene: RunGameOnStart (Running on the first
/// frame), LoseGameOnDestroy (Lose when its object is destroyed). Lava, which needs to know
/// shapes, is shapes/lava.h.

#include <string>

#include "core/game_state_machine.h"
#include "platform/scene/handle.h"

namespace cupful {

/// Writes Running to the scene's machine on its first frame.
class RunGameOnStart : public engine::Component {
 public:
  void start() override;
};

/// Writes Lose to the scene's machine when its object is destroyed in play; a level that has
/// ended (won, lost or being left) and a scene being unloaded are left alone.
class LoseGameOnDestroy : public engine::Component {
 public:
  /// "loseReason": why the level was lost, for the lose window (empty: the window's own text).
  std::string loseReason;

  void start() override;
  void onDestroy() override;

 private:
  engine::Ref<GameStateMachine> gameStateMachine;
};

}  // namespace cupful
