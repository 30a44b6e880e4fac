#pragma once
/// @file
/// ButtonListener: the base of every click component of the game, and the click components of
/// the state core: run (or resume), pause, and an authored event.

#include "core/game_state_machine.h"
#include "platform/scene/authored.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/button.h"

namespace cupful {

/// On creation, finds the Button on the same scene object and has OnClick() called once per
/// click of it, for as long as both live. Without a Button it never receives clicks. Subclasses
/// that override awake() call the base first.
class ButtonListener : public engine::Component {
 public:
  void awake() override;

 protected:
  /// The click handler; runs in the frame's pointer dispatch.
  virtual void OnClick() = 0;
  /// The platform button on this object; empty when there is none.
  engine::Ref<engine::Button> button;
};

/// Writes Running to the scene's machine on each click (also the resume button).
class RunGameOnClick : public ButtonListener {
 protected:
  void OnClick() override;
};

/// Writes Pause to the scene's machine on each click.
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
