#include "core/register.h"

#include "core/game_state_machine.h"
#include "platform/scene/registry.h"

namespace cupful {

void registerCoreComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::EnumNames<GameState>::set({{"Pregame", GameState::Pregame},
                                     {"Running", GameState::Running},
                                     {"Pause", GameState::Pause},
                                     {"Win", GameState::Win},
                                     {"Lose", GameState::Lose},
                                     {"Postgame", GameState::Postgame}});
  auto& r = engine::ComponentRegistry::global();
  r.add<GameStateMachine>("GameStateMachine");
}

}  // namespace cupful
