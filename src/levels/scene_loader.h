#pragma once
/// @file
/// SceneLoader: every move between scenes goes through it, and it moves the level to Postgame
/// before leaving. MainCanvas marks the scene's main user-interface canvas.

#include <string>

#include "core/game_state_machine.h"
#include "levels/game_data.h"
#include "platform/scene/component.h"

namespace cupful {

/// One per scene. Destinations come from the GameData and LevelsData assets. The load itself
/// happens at the end of the frame (the platform replaces the scene then), so the whole frame
/// of the request still runs in the old scene.
class SceneLoader : public GameStateListener {
 public:
  /// True: a request loads at once. False: it waits for FinishSceneLoading() (an authored
  /// event, for example the end of a closing animation).
  bool loadSceneImmediately = true;
  /// The scene chosen by the last request.
  std::string nextSceneName;
  /// Where LoadMainMenu() goes instead of GameData's main menu, when set: a player's level
  /// played from the editor returns to the editor.
  std::string menuSceneName;

  /// The name of the scene that is active now.
  std::string CurrentSceneName() const;

  void ReloadCurrentScene();
  void LoadMainMenu();
  /// Loads levelScenePrefix + levelNumber; a number above LevelsData.levelsNumber is ignored
  /// (no state change, no load).
  void LoadLevel(int levelNumber);
  void LoadInfinityMode();
  void LoadInfinityModeActual();
  /// True when the GameData asset exists; otherwise logs "No GameData to load main menu!".
  bool CheckGameData() const;
  /// Writes Postgame to the scene's machine (if any), then FinishSceneLoading() when
  /// loadSceneImmediately is set.
  void StartSceneLoading();
  /// Asks the platform for nextSceneName in place of the current scene (nothing when empty).
  void FinishSceneLoading();

 private:
  // CheckGameData(), then `field` of GameData as the next scene, then StartSceneLoading().
  void LoadNamed(std::string GameData::*field);
};

/// Marks the scene object of the scene's main user-interface canvas, for finding it by type.
class MainCanvas : public engine::Component {};

}  // namespace cupful
