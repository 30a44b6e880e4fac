#pragma once
/// @file
/// ButtonListener: the base of every click component of the game, and the click components of
/// the state core: run (or resume), pause and an authored event (the guide's start button is
/// levels/guide_start.h).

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

/// Runs `action` on each click.
class DoActionOnClick : public ButtonListener {
 public:
  engine::AuthoredEvent action;

 protected:
  void OnClick() override;
};

}  // namespace cupful
