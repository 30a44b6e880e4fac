/*
 * Turns clicks and presses into requests to the scene's SceneLoader. Each handler looks up what it
 * needs at the moment of the click through findNow, which logs a warning and returns null when the
 * object is absent, and the handler then does nothing. The two reload controls share one helper
 * that also stops shape spawning.
 */
#include "levels/navigation.h"

#include <string>

#include "levels/level.h"
#include "levels/level_db.h"
#include "levels/scene_loader.h"
#include "platform/log/log.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "shapes/spawn_starter.h"

namespace cupful {

namespace {

// The scene's T, found now; a warning naming the caller when there is none.
template <class T>
T* findNow(const engine::Component& self, engine::Ref<T>& slot, const char* who, const char* what) {
  // The slot is overwritten on each call, also with an empty result, so it never keeps an object
  // found by an earlier click.
  slot = self.scene().find<T>();
  if (!slot) engine::Log::warning(std::string(who) + " on '" + self.gameObject().name() + "': the scene has no " + what);
  return slot.get();
}

// Spawning off, then reload: shared by the reload button and the reload sprite.
void reload(const engine::Component& self, engine::Ref<ShapeSpawnProvider>& spawns, engine::Ref<SceneLoader>& loader,
            const char* who) {
  // Spawning goes off before the reload is requested. A scene without a ShapeSpawnProvider is
  // accepted without a warning, and the reload still goes ahead.
  spawns = self.scene().find<ShapeSpawnProvider>();
  if (spawns) spawns->CanSpawn(false);
  if (SceneLoader* l = findNow(self, loader, who, "SceneLoader")) l->ReloadCurrentScene();
}

}  // namespace

void LoadMenuOnClick::OnClick() {
  if (SceneLoader* l = findNow(*this, sceneLoader, "LoadMenuOnClick", "SceneLoader")) l->LoadMainMenu();
}

void LoadNextLevelOnClick::OnClick() {
  Level* lv = findNow(*this, level, "LoadNextLevelOnClick", "Level");
  // Looked up even when the Level is missing, so one click reports both absences.
  SceneLoader* l = findNow(*this, sceneLoader, "LoadNextLevelOnClick", "SceneLoader");
  if (lv && l) l->LoadLevel(lv->levelNumber + 1);
}

void LoadLastLevelOnClick::OnClick() {
  LevelDB* db = findNow(*this, levelDb, "LoadLastLevelOnClick", "LevelDB");
  SceneLoader* l = findNow(*this, sceneLoader, "LoadLastLevelOnClick", "SceneLoader");
  if (db && l) l->LoadLevel(db->GetLastLevel());
}

void LoadLevelBySiblingIndexOnClick::OnClick() {
  // The index is that of this component's own object, so it belongs on the button itself: the
  // button at index 4 opens level 5.
  if (SceneLoader* l = findNow(*this, sceneLoader, "LoadLevelBySiblingIndexOnClick", "SceneLoader"))
    l->LoadLevel(transform().siblingIndex() + IndexOffset);
}

void LoadInfinityModeOnClick::OnClick() {
  if (SceneLoader* l = findNow(*this, sceneLoader, "LoadInfinityModeOnClick", "SceneLoader")) l->LoadInfinityMode();
}

void LoadInfinityModeActualOnClick::OnClick() {
  engine::Ref<SceneLoader> loader;
  if (SceneLoader* l = findNow(*this, loader, "LoadInfinityModeActualOnClick", "SceneLoader")) l->LoadInfinityModeActual();
}

void ReloadSceneOnClick::OnClick() { reload(*this, shapeSpawnProvider, sceneLoader, "ReloadSceneOnClick"); }

// Acts on the press, without waiting for a release.
void ReloadSceneIfClickOnSprite::onPointerDownOnCollider() {
  reload(*this, shapeSpawnProvider, sceneLoader, "ReloadSceneIfClickOnSprite");
}

}  // namespace cupful
