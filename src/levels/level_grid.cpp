/*
 * Builds the level-select grid from stored progress and opens it on the page that matters to the
 * player. LevelGrid makes one child per level in number order, and a child's sibling position is
 * what its label turns back into the level number. LevelGridFocus sits on the same object and must
 * start after LevelGrid, since it counts the finished children and asks KindOf, which relies on
 * the LevelDB found in LevelGrid's start.
 */
#include "levels/level_grid.h"

#include <cmath>
#include <string>

#include "levels/game_data.h"
#include "levels/level_builder.h"
#include "levels/level_db.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"

namespace cupful {

// ---------------------------------------------------------------- LevelGrid

int LevelGrid::ButtonCount() const {
  // The limits are tested on the double before the cast, because converting a value outside int's
  // range is undefined. 12.7 gives 12, and 0.5 gives 0.
  if (!(levelButtonNumber >= 1)) return 0;  // also NaN
  if (levelButtonNumber > MaxButtons) return MaxButtons;
  return static_cast<int>(std::floor(levelButtonNumber));
}

LevelGrid::ButtonKind LevelGrid::KindOf(int levelNumber) const {
  const LevelDB* db = levelDb.get();
  auto completed = [db](int n) { return db && db->IsLevelCompleted(n); };
  // Tested first, so a completed level keeps its template even when the level before it is not
  // completed. With levels 1 and 2 completed, 3 is Current and 4 is Closed.
  if (openAllLevels || completed(levelNumber)) return ButtonKind::Completed;
  if (levelNumber == 1 || completed(levelNumber - 1)) return ButtonKind::Current;
  return ButtonKind::Closed;
}

const engine::TemplateRef& LevelGrid::TemplateOf(ButtonKind kind) const {
  switch (kind) {
    case ButtonKind::Completed: return completedTemplate;
    case ButtonKind::Current: return currentTemplate;
    case ButtonKind::Closed: break;
  }
  return closedTemplate;
}

void LevelGrid::start() {
  levelDb = scene().find<LevelDB>();
  if (!levelDb)
    engine::Log::warning("LevelGrid on '" + gameObject().name() + "': the scene has no LevelDB; no level shows as completed");
  if (levelButtonNumber > MaxButtons)
    engine::Log::warning("LevelGrid on '" + gameObject().name() + "': levelButtonNumber " +
                         std::to_string(levelButtonNumber) + " is more than " + std::to_string(MaxButtons) +
                         "; only " + std::to_string(MaxButtons) + " buttons are made");
  const int count = ButtonCount();
  // Ascending order gives each button the position its label reads. The endless button must follow
  // them, because LevelGridFocus takes the last child for it.
  for (int n = 1; n <= count; ++n) engine().instantiate(TemplateOf(KindOf(n)).name, &gameObject());
  if (SpawnInfinity) engine().instantiate(InfinityTemplate.name, &gameObject());
}

// ---------------------------------------------------------------- LevelButtonText

void LevelButtonText::start() {
  textMesh = getComponent<engine::Text>();
  const engine::SceneObject* button = transform().parent();
  if (!textMesh || !button) {
    engine::Log::warning("LevelButtonText on '" + gameObject().name() + "': " +
                         (textMesh ? "no parent button" : "no Text on its object"));
    return;
  }
  const int n = button->transform().siblingIndex() + IndexOffset;
  textMesh->text = std::to_string(n);
  if (n == 20) textMesh->characterSpacing = characterSpacing20;
  // Entry n exists only when the list holds at least n + 1 entries, so level 3 needs four. Without
  // one the label keeps its template's position.
  if (static_cast<size_t>(n) < customPositions.size())
    transform().setLocalPosition({customPositions[static_cast<size_t>(n)].x, customPositions[static_cast<size_t>(n)].y, 0});
}

// ---------------------------------------------------------------- LevelGridFocus

void LevelGridFocus::start() {
  const LevelGrid* grid = getComponent<LevelGrid>();
  const engine::GridLayout* layout = getComponent<engine::GridLayout>();
  engine::PageView* view = pageView.get();
  if (!grid || !layout || !view) {
    engine::Log::warning("LevelGridFocus on '" + gameObject().name() + "': needs a LevelGrid and a GridLayout on its " +
                         "object and a PageView set; the grid stays on its first page");
    return;
  }
  const int endlessIndex = static_cast<int>(transform().childCount()) - 1;
  int index = -1;
  // Back from a level or the endless mode: the page of what was just left.
  const std::vector<std::string>& scenes = engine().loadedScenes();
  // The entry before the last is the scene just left. The size check also keeps the unsigned
  // size() - 2 from wrapping round.
  if (const GameData* data = GameData::Instance(); data && scenes.size() >= 2) {
    const std::string& left = scenes[scenes.size() - 2];
    if (left == data->infinityModeSceneName || left == data->infinityModeActualSceneName) {
      // Without an endless button index stays -1, and the search below chooses the page.
      if (grid->SpawnInfinity) index = endlessIndex;
    } else if (const int n = LevelNumberFromName(left, data->levelScenePrefix); n >= 1 && n <= grid->ButtonCount()) {
      index = n - 1;
    }
  }
  // Otherwise the first level open and not completed; the endless button (or the last level)
  // once nothing is left to open.
  if (index < 0) {
    // Stands when the loop finds no Current button, as with openAllLevels, where KindOf gives
    // Completed for every level.
    index = endlessIndex;
    for (int n = 1; n <= grid->ButtonCount(); ++n)
      if (grid->KindOf(n) == LevelGrid::ButtonKind::Current) {
        index = n - 1;
        break;
      }
  }
  view->ShowPageAtOnce(layout->pageOf(index));
}

}  // namespace cupful
