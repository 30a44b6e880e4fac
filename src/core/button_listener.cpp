/*
 * Turns clicks of the Button on the same object into work: awake() subscribes once, and each click
 * then reaches the subclass through the virtual OnClick().
 */
#include "core/button_listener.h"

#include "platform/log/log.h"
#include "platform/scene/scene.h"

namespace cupful {

void ButtonListener::awake() {
  button = getComponent<engine::Button>();
  if (engine::Button* b = button.get()) b->clicked.subscribe(this, [this] { OnClick(); });
  else engine::Log::warning("'" + gameObject().name() + "' has a click component but no Button");
  // Runs even when no Button was found, so an override can't assume that `button` is set.
  onAwake();
}

void RunGameOnClick::OnClick() { writeSceneStateFromControl(scene(), GameState::Running, "RunGameOnClick"); }

void PauseGameOnClick::OnClick() { writeSceneStateFromControl(scene(), GameState::Pause, "PauseGameOnClick"); }

void DoActionOnClick::OnClick() {
  if (action.hasCalls()) action.invoke();
}

}  // namespace cupful
