/*
 * Holds a level back until its guide has been read. start() finds the scene's objects and then
 * looks for the stored key; a known guide and a click on the button both end in StartGame, which
 * sets the game running, allows spawning and stores the key.
 */
#include "levels/guide_start.h"

#include "levels/level.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/storage/pref_store.h"
#include "shapes/spawn_starter.h"

namespace cupful {

void StartGameOnClick::start() {
  shapeSpawnProvider = scene().find<ShapeSpawnProvider>();
  // Must come before CheckIfRead, which may start play and allow spawning again; in the reverse
  // order a level with a read guide would begin with spawning off.
  if (ShapeSpawnProvider* p = shapeSpawnProvider.get()) p->CanSpawn(false);
  gameStateMachine = scene().find<GameStateMachine>();
  level = scene().find<Level>();
  CheckIfRead();
}

// Level 3 gives "GuideRead3"; without a Level the key is empty, which the callers take as nothing
// to look up or store.
std::string StartGameOnClick::Key() const {
  const Level* l = level.get();
  return l ? std::string(GuideReadKey) + std::to_string(l->LevelNumber()) : std::string();
}

void StartGameOnClick::CheckIfRead() {
  const std::string key = Key();
  const engine::PrefStore* prefs = engine().get<engine::PrefStore>();
  if (key.empty() || !prefs || !prefs->hasKey(key)) return;
  StartGame();
  if (engine::Button* help = helpButton.get()) help->gameObject().setActive(true);
  // The panel is this button's own parent, so hiding it deactivates this object too; it is left
  // until last.
  if (engine::SceneObject* panel = gameObject().transform().parent()) panel->setActive(false);
}

void StartGameOnClick::OnClick() {
  // The guide can be shown again during play; its Play must not revive an ended level.
  if (const GameStateMachine* m = gameStateMachine.get(); m && m->HasEnded()) {
    engine::Log::info("StartGameOnClick: the level has ended; Running is not written");
    return;
  }
  StartGame();
}

void StartGameOnClick::StartGame() {
  if (GameStateMachine* m = gameStateMachine.get()) m->CurrentState(GameState::Running);
  if (ShapeSpawnProvider* p = shapeSpawnProvider.get()) p->CanSpawn(true);
  const std::string key = Key();
  // Play has already begun by now, so a missing Level costs only the memory of the guide.
  if (key.empty()) return;
  if (engine::PrefStore* prefs = engine().get<engine::PrefStore>()) prefs->setInt(key, 1);
  else engine::Log::error("StartGameOnClick: no preference store; the guide of " + key + " is not remembered");
}

}  // namespace cupful
