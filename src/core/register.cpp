/*
 * Ties the type and field names used in scene files to the state core's C++ classes and members. A
 * single function fills the global registry, starting with the enum names and going on to the
 * components. The strings are the contract with the scenes: renaming one here cuts off the scenes
 * that use it, while a C++ member can be renamed freely.
 */
#include "core/register.h"

#include <iterator>

#include "core/authored_actions.h"
#include "core/button_listener.h"
#include "core/game_state_machine.h"
#include "core/game_triggers.h"
#include "core/state_listeners.h"
#include "platform/input/key.h"
#include "platform/scene/registration.h"

namespace cupful {

void registerCoreComponents() {
  // The function's own address is the key, so a repeated call returns here and adds nothing twice.
  if (!engine::ComponentRegistry::firstTime(&registerCoreComponents)) return;
  engine::EnumNames<GameState>::set({std::begin(gameStateNames), std::end(gameStateNames)});
  engine::registerInputEnums();
  auto& r = engine::ComponentRegistry::global();
  r.add<GameStateMachine>("GameStateMachine");
  // needs<GameStateMachine>() marks the types that listen to the scene's machine or write to it.
  r.add<DoActionOnGameState>("DoActionOnGameState")
      .needs<GameStateMachine>()
      .field("state", &DoActionOnGameState::state, "The state on whose entry the event runs (Pregame never comes: nothing writes it)")
      .field("action", &DoActionOnGameState::action, "Authored calls run on entering the state");
  r.add<GameStateVFX>("GameStateVFX")
      .needs<GameStateMachine>()
      .field("winParticles", &GameStateVFX::winParticles, "Played on a win (its object is activated first); empty does nothing")
      .field("loseParticles", &GameStateVFX::loseParticles, "Played on a loss; empty does nothing");
  r.add<BlackinHandler>("BlackinHandler")
      .needs<GameStateMachine>().field("blackin", &BlackinHandler::blackin, "The overlay, normally inactive in the scene; empty does nothing");
  r.add<RunGameOnStart>("RunGameOnStart")
      .needs<GameStateMachine>();
  r.add<RunGameOnClick>("RunGameOnClick")
      .needs<GameStateMachine>();
  r.add<PauseGameOnClick>("PauseGameOnClick")
      .needs<GameStateMachine>();
  // Only the reason is a field. The machine is looked up in start(), so an object destroyed before
  // then loses nothing.
  r.add<LoseGameOnDestroy>("LoseGameOnDestroy")
      .needs<GameStateMachine>().field("loseReason", &LoseGameOnDestroy::loseReason, "Why the level was lost, for the lose window (empty: the window's own text)");
  r.add<DoActionOnStart>("DoActionOnStart")
      .field("action", &DoActionOnStart::action, "Authored calls run once, between minDelay and maxDelay after its first frame")
      .field("minDelay", &DoActionOnStart::minDelay, "Seconds of game clock")
      .field("maxDelay", &DoActionOnStart::maxDelay, "Seconds of game clock");
  r.add<DoActionOnKeyDown>("DoActionOnKeyDown")
      .field("keyCode", &DoActionOnKeyDown::keyCode, "The key, by name (\"Escape\", \"Space\", \"A\"\u2026)")
      .field("action", &DoActionOnKeyDown::action, "Authored calls run on each frame the key went down");
  // The button isn't a field: ButtonListener finds it on the same object in awake().
  r.add<DoActionOnClick>("DoActionOnClick").field("action", &DoActionOnClick::action, "Authored calls run on each click of the button");
}

}  // namespace cupful
