#pragma once
/// @file
/// StartGameOnClick: the start button of a level's guide panel. It lives with the levels
/// because it reads the level number and switches the shape spawning, which the state core
/// below it knows nothing of.

#include <string>

#include "core/button_listener.h"
#include "core/game_state_machine.h"
#include "platform/scene/handle.h"
#include "platform/ui/button.h"

namespace cupful {

class ShapeSpawnProvider;
class Level;

/// The start button of a level's guide panel (the panel is this button's parent object). On
/// its first frame it switches spawning off and, when the guide of this level was read before
/// ("GuideRead" + level number in the preference store), starts play at once, shows
/// `helpButton` and hides the panel. Otherwise the level waits in Pregame for the click. A
/// click once the level has ended does nothing.
class StartGameOnClick : public ButtonListener {
 public:
  /// Shown when the guide is skipped.
  engine::Ref<engine::Button> helpButton;
  /// Prefix of the per-level preference key; only the key's presence is tested.
  static constexpr const char* GuideReadKey = "GuideRead";

  /// Writes Running, switches spawning on and stores 1 under "GuideRead" + level number.
  void StartGame();
  /// Starts play at once when the key exists, shows the help button and hides the panel.
  void CheckIfRead();

  void start() override;

 protected:
  void OnClick() override;

 private:
  std::string Key() const;
  engine::Ref<ShapeSpawnProvider> shapeSpawnProvider;
  engine::Ref<GameStateMachine> gameStateMachine;
  engine::Ref<Level> level;
};

}  // namespace cupful
