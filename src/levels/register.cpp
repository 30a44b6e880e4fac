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
      .field("levelNumber", &Level::levelNumber)
      .field("_isExpo", &Level::_isExpo)
      .method("PickUpCompletionReward", &Level::PickUpCompletionReward);
  r.add<LevelDB>("LevelDB").method("SetCurrentLevelCompleted", &LevelDB::SetCurrentLevelCompleted);
  r.add<PlayerDB>("PlayerDB");
  r.add<SceneLoader>("SceneLoader")
      .field("loadSceneImmediately", &SceneLoader::loadSceneImmediately)
      .method("ReloadCurrentScene", &SceneLoader::ReloadCurrentScene)
      .method("LoadMainMenu", &SceneLoader::LoadMainMenu)
      .method("LoadLevel", &SceneLoader::LoadLevel)
      .method("LoadInfinityMode", &SceneLoader::LoadInfinityMode)
      .method("LoadInfinityModeActual", &SceneLoader::LoadInfinityModeActual)
      .method("StartSceneLoading", &SceneLoader::StartSceneLoading)
      .method("FinishSceneLoading", &SceneLoader::FinishSceneLoading);
  r.add<MainCanvas>("MainCanvas");

  r.add<LoadMenuOnClick>("LoadMenuOnClick");
  r.add<LoadNextLevelOnClick>("LoadNextLevelOnClick");
  r.add<LoadLastLevelOnClick>("LoadLastLevelOnClick");
  r.add<LoadLevelBySiblingIndexOnClick>("LoadLevelBySiblingIndexOnClick");
  r.add<LoadInfinityModeOnClick>("LoadInfinityModeOnClick");
  r.add<LoadInfinityModeActualOnClick>("LoadInfinityModeActualOnClick");
  r.add<ReloadSceneOnClick>("ReloadSceneOnClick");
  r.add<ReloadSceneIfClickOnSprite>("ReloadSceneIfClickOnSprite");

  r.add<WinWindowHandler>("WinWindowHandler")
      .field("winWindow", &WinWindowHandler::winWindow)
      .field("openDelay", &WinWindowHandler::openDelay);
  r.add<LoseWindowHandler>("LoseWindowHandler")
      .field("loseWindow", &LoseWindowHandler::loseWindow)
      .field("openDelay", &LoseWindowHandler::openDelay)
      .method("OpenLoseWindow", &LoseWindowHandler::OpenLoseWindow)
      .method("CloseLoseWindow", &LoseWindowHandler::CloseLoseWindow);
  r.add<PauseWindowHandler>("PauseWindowHandler").field("pauseWindow", &PauseWindowHandler::pauseWindow);
  r.add<LoseReasonText>("LoseReasonText");
  r.add<LevelCompletionRewardText>("LevelCompletionRewardText");
  r.add<LevelNumberText>("LevelNumberText").field("level", &LevelNumberText::level);
  r.add<DisableIfCurrentLevelIsLast>("DisableIfCurrentLevelIsLast");
  r.add<DestroyIfCurrentLevelWasCompleted>("DestroyIfCurrentLevelWasCompleted");
  r.add<ShowTipAfterAttempts>("ShowTipAfterAttempts").field("attemptsToShow", &ShowTipAfterAttempts::attemptsToShow);
}

}  // namespace cupful
