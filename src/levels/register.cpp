/*
 * Makes the level components known to the component registry under the names that scene files use.
 * Each entry ties a name to a C++ type and may add the types it relies on, the members a scene can
 * set and the methods that can be called by name. The entries run from the game's start and level
 * data through navigation, windows and labels to the level grid, stars and tip. The quoted names
 * are separate from the C++ identifiers, so renaming a class or member leaves existing scenes
 * working only while its string stays the same.
 */
#include "levels/register.h"

#include "levels/guide_start.h"
#include "levels/level.h"
#include "levels/level_db.h"
#include "levels/level_seams.h"
#include "levels/level_grid.h"
#include "levels/level_labels.h"
#include "levels/level_stars.h"
#include "levels/navigation.h"
#include "levels/player_db.h"
#include "levels/scene_loader.h"
#include "levels/windows.h"
#include "platform/scene/registration.h"
#include "platform/ui/layout.h"
#include "shapes/spawn_starter.h"

namespace cupful {

void registerLevelsComponents() {
  // The function's own address is the key for the first-time check. Later calls return before the
  // first add, so no component is registered twice.
  if (!engine::ComponentRegistry::firstTime(&registerLevelsComponents)) return;
  auto& r = engine::ComponentRegistry::global();
  r.add<StartGameOnClick>("StartGameOnClick")
      .needs<GameStateMachine>()
      .needs<Level>()
      .needs<ShapeSpawnProvider>()
      .field("helpButton", &StartGameOnClick::helpButton, "Shown when the guide is skipped")
      .method("StartGame", &StartGameOnClick::StartGame)
      .method("CheckIfRead", &StartGameOnClick::CheckIfRead);
  // Level declares the most dependencies here, so a scene that holds one also has to provide the
  // state machine, the spawn provider, the cup totals, the money and the level records.
  r.add<Level>("Level")
      .needs<GameStateMachine>()
      .needs<ShapeSpawnProvider>()
      .needs<ICupTotals>()
      .needs<PlayerDB>()
      .needs<LevelDB>()
      .field("levelNumber", &Level::levelNumber, "The level's number, from 1: the number in its scene name and the index (+1) of its entry in LevelsData")
      .field("_isExpo", &Level::_isExpo, "An experimental level: logs \"… experimental\" events instead of the numbered ones")
      .method("PickUpCompletionReward", &Level::PickUpCompletionReward);
  r.add<LevelDB>("LevelDB").method("SetCurrentLevelCompleted", &LevelDB::SetCurrentLevelCompleted);
  // There are no fields to author: the balance lives in the preference store under
  // PlayerDB::MoneyKey, not in the scene.
  r.add<PlayerDB>("PlayerDB");
  // nextSceneName is left out because each request writes it. StartSceneLoading and
  // FinishSceneLoading are both callable by name, since with loadSceneImmediately off something
  // outside the loader has to make the second call.
  r.add<SceneLoader>("SceneLoader")
      .field("loadSceneImmediately", &SceneLoader::loadSceneImmediately, "True: a request loads at once. False: it waits for FinishSceneLoading() (an authored event, for example the end of a closing animation)")
      .field("menuSceneName", &SceneLoader::menuSceneName, "Where LoadMainMenu goes instead of GameData's main menu, when set (a player's level returns to the editor)")
      .method("ReloadCurrentScene", &SceneLoader::ReloadCurrentScene)
      .method("LoadMainMenu", &SceneLoader::LoadMainMenu)
      .method("LoadLevel", &SceneLoader::LoadLevel)
      .method("LoadInfinityMode", &SceneLoader::LoadInfinityMode)
      .method("LoadInfinityModeActual", &SceneLoader::LoadInfinityModeActual)
      .method("StartSceneLoading", &SceneLoader::StartSceneLoading)
      .method("FinishSceneLoading", &SceneLoader::FinishSceneLoading);
  // The class is empty: its type alone marks the object, so there is nothing to configure.
  r.add<MainCanvas>("MainCanvas");

  r.add<LoadMenuOnClick>("LoadMenuOnClick")
      .needs<SceneLoader>();
  r.add<LoadNextLevelOnClick>("LoadNextLevelOnClick")
      .needs<SceneLoader>()
      .needs<Level>();
  r.add<LoadLastLevelOnClick>("LoadLastLevelOnClick")
      .needs<SceneLoader>();
  // There is no level field, because the target comes from the button's place under its parent.
  // Reordering the buttons therefore changes which level each one opens: the button at index 4
  // opens level 5.
  r.add<LoadLevelBySiblingIndexOnClick>("LoadLevelBySiblingIndexOnClick")
      .needs<SceneLoader>();
  r.add<LoadInfinityModeOnClick>("LoadInfinityModeOnClick")
      .needs<SceneLoader>();
  r.add<LoadInfinityModeActualOnClick>("LoadInfinityModeActualOnClick")
      .needs<SceneLoader>();
  r.add<ReloadSceneOnClick>("ReloadSceneOnClick")
      .needs<SceneLoader>();
  r.add<ReloadSceneIfClickOnSprite>("ReloadSceneIfClickOnSprite")
      .needs<SceneLoader>();

  r.add<WinWindowHandler>("WinWindowHandler")
      .needs<GameStateMachine>()
      .field("winWindow", &WinWindowHandler::winWindow, "The win window's scene object, authored inactive")
      .field("openDelay", &WinWindowHandler::openDelay, "Seconds of game clock between the win and the window; 0 opens it at once");
  // Opening and closing are callable by name as well as driven by the loss, so a scene event can
  // close the window again. An opening by name still obeys canOpen.
  r.add<LoseWindowHandler>("LoseWindowHandler")
      .needs<GameStateMachine>()
      .field("loseWindow", &LoseWindowHandler::loseWindow, "The lose window's scene object, authored inactive")
      .field("openDelay", &LoseWindowHandler::openDelay, "Seconds of game clock between the loss and the window; 0 opens it at once")
      .method("OpenLoseWindow", &LoseWindowHandler::OpenLoseWindow)
      .method("CloseLoseWindow", &LoseWindowHandler::CloseLoseWindow);
  // No GameStateMachine is declared as needed; OnStateChange() treats a missing machine as not
  // paused.
  r.add<PauseWindowHandler>("PauseWindowHandler").field("pauseWindow", &PauseWindowHandler::pauseWindow, "The pause panel's scene object, authored inactive");
  r.add<LoseReasonText>("LoseReasonText")
      .needs<GameStateMachine>();
  // Level supplies both the amount and whether this win paid it, so the label has no amount of its
  // own to author.
  r.add<LevelCompletionRewardText>("LevelCompletionRewardText")
      .needs<Level>()
      .field("shownWith", &LevelCompletionRewardText::shownWith, "Objects shown only with the reward (its caption, its coin)");
  r.add<LevelNumberText>("LevelNumberText").field("level", &LevelNumberText::level, "The scene's Level (authored)");
  r.add<DisableIfCurrentLevelIsLast>("DisableIfCurrentLevelIsLast")
      .needs<Level>();
  r.add<DestroyIfCurrentLevelWasCompleted>("DestroyIfCurrentLevelWasCompleted")
      .needs<LevelDB>();
  r.add<ShowIfCurrentLevelIsLast>("ShowIfCurrentLevelIsLast")
      .needs<Level>()
      .field("targets", &ShowIfCurrentLevelIsLast::targets, "Objects activated on the last level (its ending)");

  // The three templates match the three states a level button can have: closed, current and
  // completed. SpawnInfinity and InfinityTemplate begin with a capital, unlike the other keys of
  // this component, and scene files must keep that spelling.
  r.add<LevelGrid>("LevelGrid")
      .needs<LevelDB>()
      .field("closedTemplate", &LevelGrid::closedTemplate, "Button of a level that is not playable yet")
      .field("currentTemplate", &LevelGrid::currentTemplate, "Button of a playable level that is not completed")
      .field("completedTemplate", &LevelGrid::completedTemplate, "Button of a completed level")
      .field("levelButtonNumber", &LevelGrid::levelButtonNumber,
             "Buttons for levels 1 up to the largest whole number not above this (at most 1000)")
      .field("SpawnInfinity", &LevelGrid::SpawnInfinity, "Adds the endless-mode button after the level buttons")
      .field("InfinityTemplate", &LevelGrid::InfinityTemplate, "The endless-mode button")
      .field("openAllLevels", &LevelGrid::openAllLevels, "Shows every level with the completed template");
  r.add<LevelButtonText>("LevelButtonText")
      .field("customPositions", &LevelButtonText::customPositions,
             "Entry n, when present, is the local position of level n's label (entry 0 is never used)")
      .field("characterSpacing20", &LevelButtonText::characterSpacing20, "Character spacing of level 20's label only");
  r.add<LevelGridFocus>("LevelGridFocus")
      .field("pageView", &LevelGridFocus::pageView, "The grid's PageView, turned to the page of the first open level");
  // Needs the spawn provider for the count of presses and LevelDB to keep the best result.
  r.add<LevelStars>("LevelStars")
      .needs<ShapeSpawnProvider>()
      .needs<LevelDB>();
  // The row does not decide how many stars are earned. WinStarsView and LevelButtonStars sit
  // beside it and supply the number, one from the current win and the other from the records.
  r.add<StarRow>("StarRow")
      .field("stars", &StarRow::stars, "The row's stars, in order (graphics: star glyphs or images)")
      .field("earnedColor", &StarRow::earnedColor, "The colour of an earned star")
      .field("emptyColor", &StarRow::emptyColor, "The colour of a star not earned")
      .field("popId", &StarRow::popId, "The id of each star's TweenList tweens played when the row is shown animated");
  r.add<WinStarsView>("WinStarsView")
      .needs<LevelStars>()
      .field("caption", &WinStarsView::caption, "Text that says the win's presses against par (optional)");
  // Reads recorded stars from LevelDB, so unlike WinStarsView it does not need LevelStars in the
  // scene.
  r.add<LevelButtonStars>("LevelButtonStars").needs<LevelDB>();
  r.add<ShowTipAfterAttempts>("ShowTipAfterAttempts")
      .needs<LevelDB>().field("attemptsToShow", &ShowTipAfterAttempts::attemptsToShow, "The attempt from which the tip is shown");
}

}  // namespace cupful
