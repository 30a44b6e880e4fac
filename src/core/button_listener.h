#pragma once
/// @file
/// ButtonListener: the base of every click component of the game, and the click components of
/// the state core: run (or resume), pause, the start button of a level's guide, and an authored
/// event.

#include <string>

#include "core/game_state_machine.h"
#include "platform/scene/authored.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/button.h"

namespace cupful {

/// On creation, finds the Button on the same scene object and has OnClick() called once per
/// click of it, for as long as both live. Without a Button it never receives clicks.
class ButtonListener : public engine::Component {
 public:
  /// Engine call: finds the Button and subscribes, then runs onAwake(). Final so that no
  /// subclass can skip it.
  void awake() final;

 protected:
  /// Run at the end of awake(), after the subscription.
  virtual void onAwake() {}
  /// The click handler; runs in the frame's pointer dispatch.
  virtual void OnClick() = 0;
  /// The platform button on this object; empty when there is none.
  engine::Ref<engine::Button> button;
};

/// Writes Running to the scene's machine on each click (also the resume button), unless the
/// level has ended.
class RunGameOnClick : public ButtonListener {
 protected:
  void OnClick() override;
};

/// Writes Pause to the scene's machine on each click, unless the level has ended.
class PauseGameOnClick : public ButtonListener {
 protected:
  void OnClick() override;
};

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

/// Runs `action` on each click.
class DoActionOnClick : public ButtonListener {
 public:
  engine::AuthoredEvent action;

 protected:
  void OnClick() override;
};

}  // namespace cupful
