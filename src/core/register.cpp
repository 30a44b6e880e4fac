#include "core/register.h"

#include <iterator>

#include "core/authored_actions.h"
#include "core/button_listener.h"
#include "core/game_state_machine.h"
#include "core/game_triggers.h"
#include "core/pausable.h"
#include "core/state_listeners.h"
#include "platform/input/key.h"
#include "platform/scene/registry.h"

namespace cupful {

void registerCoreComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::EnumNames<GameState>::set({std::begin(gameStateNames), std::end(gameStateNames)});
  engine::registerInputEnums();
  auto& r = engine::ComponentRegistry::global();
  r.add<GameStateMachine>("GameStateMachine");
  r.add<DoActionOnGameState>("DoActionOnGameState")
      .field("state", &DoActionOnGameState::state)
      .field("action", &DoActionOnGameState::action);
  r.add<GameStateVFX>("GameStateVFX")
      .field("winParticles", &GameStateVFX::winParticles)
      .field("loseParticles", &GameStateVFX::loseParticles);
  r.add<BlackinHandler>("BlackinHandler").field("blackin", &BlackinHandler::blackin);
  r.add<RunGameOnStart>("RunGameOnStart");
  r.add<RunGameOnClick>("RunGameOnClick");
  r.add<PauseGameOnClick>("PauseGameOnClick");
  r.add<StartGameOnClick>("StartGameOnClick")
      .field("helpButton", &StartGameOnClick::helpButton)
      .method("StartGame", &StartGameOnClick::StartGame)
      .method("CheckIfRead", &StartGameOnClick::CheckIfRead);
  r.add<Lava>("Lava").field("loseReason", &Lava::loseReason);
  r.add<LoseGameOnDestroy>("LoseGameOnDestroy").field("loseReason", &LoseGameOnDestroy::loseReason);
  r.add<PausableManager>("PausableManager");
  r.add<PausableObject>("PausableObject");
  r.add<DoActionOnStart>("DoActionOnStart")
      .field("action", &DoActionOnStart::action)
      .field("minDelay", &DoActionOnStart::minDelay)
      .field("maxDelay", &DoActionOnStart::maxDelay);
  r.add<DoActionOnKeyDown>("DoActionOnKeyDown")
      .field("keyCode", &DoActionOnKeyDown::keyCode)
      .field("action", &DoActionOnKeyDown::action);
  r.add<DoActionOnClick>("DoActionOnClick").field("action", &DoActionOnClick::action);
}

}  // namespace cupful
