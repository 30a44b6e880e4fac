/*
 * Fits a level scene to the level being played, once, as its objects start. Each component works
 * alone: it reads the Level or the LevelDB, then sets a text, switches objects on or off, or
 * destroys its own.
 */
#include "levels/level_labels.h"

#include "levels/level.h"
#include "levels/level_builder.h"
#include "levels/level_db.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/graphic.h"

namespace cupful {

// The number is appended to the text already there, so a second run on level 3 would turn "Level
// 3" into "Level 33".
void LevelNumberText::start() {
  textMesh = getComponent<engine::Text>();
  if (!textMesh) {
    engine::Log::warning("LevelNumberText on '" + gameObject().name() + "': no Text on its object");
    return;
  }
  if (!level) {
    engine::Log::warning("LevelNumberText on '" + gameObject().name() + "': no Level set");
    return;
  }
  // Level 0 is a player's own level: it is named, not numbered.
  if (level->levelNumber == kPlayerLevelNumber) textMesh->text = "My level";
  else textMesh->text += std::to_string(level->levelNumber);
}

void DisableIfCurrentLevelIsLast::start() {
  const Level* level = scene().find<Level>();
  // A player's own level (0) has no next level either.
  if (level && (level->IsLast() || level->levelNumber == kPlayerLevelNumber)) gameObject().setActive(false);
}

void ShowIfCurrentLevelIsLast::start() {
  const Level* level = scene().find<Level>();
  if (!level || !level->IsLast()) return;
  for (const auto& target : targets)
    if (engine::SceneObject* o = target.get()) o->setActive(true);
}

// Checked at the start only, so a win later in the same scene leaves the object in place.
void DestroyIfCurrentLevelWasCompleted::start() {
  levelDb = scene().find<LevelDB>();
  if (levelDb && levelDb->IsCurrentLevelCompleted()) engine().destroy(gameObject());
}

}  // namespace cupful
