#include "core/button_listener.h"

#include "platform/log/log.h"
#include "platform/scene/scene.h"

namespace cupful {

namespace {
void writeState(engine::Scene& scene, GameState state, const char* who) {
  if (GameStateMachine* m = scene.find<GameStateMachine>()) m->CurrentState(state);
  else engine::Log::warning(std::string(who) + ": the scene has no GameStateMachine");
}
}  // namespace

void ButtonListener::awake() {
  button = getComponent<engine::Button>();
  if (engine::Button* b = button.get()) b->clicked.subscribe(this, [this] { OnClick(); });
  else engine::Log::warning("'" + gameObject().name() + "' has a click component but no Button");
}

void RunGameOnClick::OnClick() { writeState(scene(), GameState::Running, "RunGameOnClick"); }

void PauseGameOnClick::OnClick() { writeState(scene(), GameState::Pause, "PauseGameOnClick"); }

void DoActionOnClick::OnClick() {
  if (action.hasCalls()) action.invoke();
}

}  // namespace cupful
