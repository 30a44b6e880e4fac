#pragma once
/// @file
/// Navigation: one small click component per kind of destination, each asking the scene's
/// SceneLoader for it, and the press-on-a-sprite reload control.

#include "core/button_listener.h"
#include "platform/scene/handle.h"

namespace cupful {

class Level;
class LevelDB;
class SceneLoader;
class ShapeSpawnProvider;

/// LoadMainMenu() on each click.
class LoadMenuOnClick : public ButtonListener {
 protected:
  void OnClick() override;

 private:
  engine::Ref<SceneLoader> sceneLoader;
};

/// LoadLevel(level.levelNumber + 1) with the scene's Level; nothing on the last level.
class LoadNextLevelOnClick : public ButtonListener {
 protected:
  void OnClick() override;

 private:
  engine::Ref<Level> level;
  engine::Ref<SceneLoader> sceneLoader;
};

/// LoadLevel(levelDb.GetLastLevel()): the level entered most recently (1 on a fresh install).
class LoadLastLevelOnClick : public ButtonListener {
 protected:
  void OnClick() override;

 private:
  engine::Ref<LevelDB> levelDb;
  engine::Ref<SceneLoader> sceneLoader;
};

/// LoadLevel(sibling index + IndexOffset): the buttons 0, 1, 2… under one parent open levels
/// 1, 2, 3….
class LoadLevelBySiblingIndexOnClick : public ButtonListener {
 public:
  static constexpr int IndexOffset = 1;

 protected:
  void OnClick() override;

 private:
  engine::Ref<SceneLoader> sceneLoader;
};

/// LoadInfinityMode() on each click.
class LoadInfinityModeOnClick : public ButtonListener {
 protected:
  void OnClick() override;

 private:
  engine::Ref<SceneLoader> sceneLoader;
};

/// LoadInfinityModeActual() on the scene's loader on each click.
class LoadInfinityModeActualOnClick : public ButtonListener {
 protected:
  void OnClick() override;
};

/// Switches shape spawning off, then ReloadCurrentScene(), so the press that hit the button
/// never also spawns a shape in the scene being left.
class ReloadSceneOnClick : public ButtonListener {
 protected:
  void OnClick() override;

 private:
  engine::Ref<SceneLoader> sceneLoader;
  engine::Ref<ShapeSpawnProvider> shapeSpawnProvider;
};

/// The same as ReloadSceneOnClick for a press on a collider of its scene object.
class ReloadSceneIfClickOnSprite : public engine::Component {
 public:
  void onPointerDownOnCollider() override;

 private:
  engine::Ref<ShapeSpawnProvider> shapeSpawnProvider;
  engine::Ref<SceneLoader> sceneLoader;
};

}  // namespace cupful
