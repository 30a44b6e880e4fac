#include "levels/register.h"

#include "levels/level.h"
#include "levels/level_db.h"
#include "levels/level_labels.h"
#include "levels/navigation.h"
#include "levels/player_db.h"
#include "levels/scene_loader.h"
#include "levels/windows.h"
#include "platform/scene/registry.h"

namespace cupful {

void registerLevelsComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  auto& r = engine::ComponentRegistry::global();
  r.add<Level>("Level")
      .needs<GameStateMachine>("GameStateMachine")
      .needs<PlayerDB>("PlayerDB")
      .needs<LevelDB>("LevelDB")
      .field("levelNumber", &Level::levelNumber, "The level's number, from 1: the number in its scene name and the index (+1) of its entry in LevelsData")
      .field("_isExpo", &Level::_isExpo, "An experimental level: logs \"… experimental\" events instead of the numbered ones")
      .method("PickUpCompletionReward", &Level::PickUpCompletionReward);
  r.add<LevelDB>("LevelDB").method("SetCurrentLevelCompleted", &LevelDB::SetCurrentLevelCompleted);
  r.add<PlayerDB>("PlayerDB");
  r.add<SceneLoader>("SceneLoader")
      .field("loadSceneImmediately", &SceneLoader::loadSceneImmediately, "True: a request loads at once. False: it waits for FinishSceneLoading() (an authored event, for example the end of a closing animation)")
      .method("ReloadCurrentScene", &SceneLoader::ReloadCurrentScene)
      .method("LoadMainMenu", &SceneLoader::LoadMainMenu)
      .method("LoadLevel", &SceneLoader::LoadLevel)
      .method("LoadInfinityMode", &SceneLoader::LoadInfinityMode)
      .method("LoadInfinityModeActual", &SceneLoader::LoadInfinityModeActual)
      .method("StartSceneLoading", &SceneLoader::StartSceneLoading)
      .method("FinishSceneLoading", &SceneLoader::FinishSceneLoading);
  r.add<MainCanvas>("MainCanvas");

  r.add<LoadMenuOnClick>("LoadMenuOnClick")
      .needs<SceneLoader>("SceneLoader");
  r.add<LoadNextLevelOnClick>("LoadNextLevelOnClick")
      .needs<SceneLoader>("SceneLoader")
      .needs<Level>("Level");
  r.add<LoadLastLevelOnClick>("LoadLastLevelOnClick")
      .needs<SceneLoader>("SceneLoader");
  r.add<LoadLevelBySiblingIndexOnClick>("LoadLevelBySiblingIndexOnClick")
      .needs<SceneLoader>("SceneLoader");
  r.add<LoadInfinityModeOnClick>("LoadInfinityModeOnClick")
      .needs<SceneLoader>("SceneLoader");
  r.add<LoadInfinityModeActualOnClick>("LoadInfinityModeActualOnClick")
      .needs<SceneLoader>("SceneLoader");
  r.add<ReloadSceneOnClick>("ReloadSceneOnClick")
      .needs<SceneLoader>("SceneLoader");
  r.add<ReloadSceneIfClickOnSprite>("ReloadSceneIfClickOnSprite")
      .needs<SceneLoader>("SceneLoader");

  r.add<WinWindowHandler>("WinWindowHandler")
      .needs<GameStateMachine>("GameStateMachine")
      .field("winWindow", &WinWindowHandler::winWindow, "The win window's scene object, authored inactive")
      .field("openDelay", &WinWindowHandler::openDelay, "Seconds of game clock between the win and the window; 0 opens it at once");
  r.add<LoseWindowHandler>("LoseWindowHandler")
      .needs<GameStateMachine>("GameStateMachine")
      .field("loseWindow", &LoseWindowHandler::loseWindow, "The lose window's scene object, authored inactive")
      .field("openDelay", &LoseWindowHandler::openDelay, "Seconds of game clock between the loss and the window; 0 opens it at once")
      .method("OpenLoseWindow", &LoseWindowHandler::OpenLoseWindow)
      .method("CloseLoseWindow", &LoseWindowHandler::CloseLoseWindow);
  r.add<PauseWindowHandler>("PauseWindowHandler").field("pauseWindow", &PauseWindowHandler::pauseWindow, "The pause panel's scene object, authored inactive");
  r.add<LoseReasonText>("LoseReasonText");
  r.add<LevelCompletionRewardText>("LevelCompletionRewardText")
      .needs<Level>("Level");
  r.add<LevelNumberText>("LevelNumberText").field("level", &LevelNumberText::level, "The scene's Level (authored)");
  r.add<DisableIfCurrentLevelIsLast>("DisableIfCurrentLevelIsLast")
      .needs<Level>("Level");
  r.add<DestroyIfCurrentLevelWasCompleted>("DestroyIfCurrentLevelWasCompleted")
      .needs<LevelDB>("LevelDB");
  r.add<ShowTipAfterAttempts>("ShowTipAfterAttempts")
      .needs<LevelDB>("LevelDB").field("attemptsToShow", &ShowTipAfterAttempts::attemptsToShow, "The attempt from which the tip is shown");
}

}  // namespace cupful
