/*
 * Turns each request for a destination into a scene name and then runs one shared leaving
 * sequence. The request stores nextSceneName, StartSceneLoading() moves the state machine to
 * Postgame, and FinishSceneLoading() asks the engine for the scene, either at once or when called
 * later.
 */
#include "levels/scene_loader.h"

#include "platform/log/log.h"
#include "platform/scene/engine.h"

namespace cupful {

std::string SceneLoader::CurrentSceneName() const { return engine().activeSceneName(); }

void SceneLoader::ReloadCurrentScene() {
  nextSceneName = CurrentSceneName();
  StartSceneLoading();
}

bool SceneLoader::CheckGameData() const {
  if (GameData::Instance()) return true;
  // The same wording for every destination.
  engine::Log::error("No GameData to load main menu!");
  return false;
}

void SceneLoader::LoadNamed(std::string GameData::*field) {
  if (!CheckGameData()) return;
  nextSceneName = GameData::Instance()->*field;
  StartSceneLoading();
}

void SceneLoader::LoadMainMenu() {
  // The override is tested before GameData, so a scene that sets it can leave even without that
  // asset.
  if (menuSceneName.empty()) return LoadNamed(&GameData::mainMenuSceneName);
  nextSceneName = menuSceneName;
  StartSceneLoading();
}
void SceneLoader::LoadInfinityMode() { LoadNamed(&GameData::infinityModeSceneName); }
void SceneLoader::LoadInfinityModeActual() { LoadNamed(&GameData::infinityModeActualSceneName); }

// The checks come before any write, so a refused request leaves both nextSceneName and the game
// state as they were.
void SceneLoader::LoadLevel(int levelNumber) {
  if (!CheckGameData()) return;
  const LevelsData* levels = LevelsData::Instance();
  if (!levels) {
    engine::Log::error("No LevelsData to load level " + std::to_string(levelNumber) + "!");
    return;
  }
  if (levelNumber > levels->levelsNumber) return;  // past the last level: ignored
  nextSceneName = GameData::Instance()->levelScenePrefix + std::to_string(levelNumber);
  StartSceneLoading();
}

void SceneLoader::StartSceneLoading() {
  // Postgame is set before the load is requested, because the old scene keeps running until the
  // frame ends.
  if (GameStateMachine* machine = gameStateMachine()) machine->CurrentState(GameState::Postgame);
  if (loadSceneImmediately) FinishSceneLoading();
}

void SceneLoader::FinishSceneLoading() {
  if (nextSceneName.empty()) return;
  engine().loadScene(nextSceneName);
}

}  // namespace cupful
