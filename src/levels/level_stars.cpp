/*
 * Turns a win into stars and shows them. On a win LevelStars compares the presses with the level's
 * par, keeps the result for the win view and hands it to LevelDB, which stores the best.
 * WinStarsView must start after that, because it reads the result once and hides itself when there
 * are no stars. LevelButtonStars shows the stored best in the level grid instead, and both draw
 * through StarRow.
 */
#include "levels/level_stars.h"

#include <algorithm>
#include <string>

#include "levels/game_data.h"
#include "levels/level.h"
#include "levels/level_db.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/tween/tween_list.h"
#include "platform/ui/graphic.h"
#include "shapes/spawn_starter.h"

namespace cupful {

// 0 is kept for a level without a par, so a win on a level with one earns at least 1 star, however
// many presses it took. With par 5, 5 presses give MaxStars, 5 + TwoStarSlack still give 2, and
// one more gives 1.
int StarsForWin(int presses, int par) {
  if (par <= 0) return 0;
  if (presses <= par) return MaxStars;
  if (presses <= par + TwoStarSlack) return 2;
  return 1;
}

// ---------------------------------------------------------------- LevelStars

void LevelStars::OnGameWin() {
  const Level* level = scene().find<Level>();
  if (!level) return;  // the endless mode: no stars
  const LevelsData* levels = LevelsData::Instance();
  const LevelData* data = levels ? levels->ForLevel(level->levelNumber) : nullptr;
  // A level without data gets par 0, which StarsForWin turns into no stars.
  par_ = data ? data->par : 0;
  // A missing provider or LevelDB is warned about as a needed service; the win then counts no
  // presses, or keeps no stars.
  const ShapeSpawnProvider* provider = scene().find<ShapeSpawnProvider>();
  presses_ = provider ? provider->CountOfTaps() + provider->CountOfHolds() : 0;
  stars_ = StarsForWin(presses_, par_);
  if (stars_ == 0) return;
  if (LevelDB* db = scene().find<LevelDB>()) db->RecordLevelStars(level->levelNumber, stars_);
}

// ---------------------------------------------------------------- StarRow

void StarRow::Show(int earned, bool animate) {
  // Keeps the count within the row: 5 earned in a row of three lights three, and a negative count
  // lights none.
  earned = std::clamp(earned, 0, static_cast<int>(stars.size()));
  for (size_t i = 0; i < stars.size(); ++i) {
    engine::Graphic* star = stars[i].get();
    if (!star) continue;
    star->color = static_cast<int>(i) < earned ? earnedColor : emptyColor;
    // The colour is set either way; the pop runs on empty stars too, not just the earned ones.
    if (!animate) continue;
    if (auto* pop = star->getComponent<engine::TweenList>()) pop->restart(popId);
  }
}

// ---------------------------------------------------------------- WinStarsView

void WinStarsView::start() {
  StarRow* row = getComponent<StarRow>();
  const LevelStars* stars = scene().find<LevelStars>();
  if (!row) engine::Log::warning("WinStarsView on '" + gameObject().name() + "': no StarRow on its object");
  if (!row || !stars || stars->Stars() == 0) {  // (no stars: a level without a par)
    gameObject().setActive(false);
    return;
  }
  row->Show(stars->Stars(), true);
  if (engine::Text* text = caption.get()) {
    // This win's presses, not the best ever: 1 reads "1 press, par 3", 4 reads "4 presses, par 3".
    const int p = stars->Presses();
    text->text = std::to_string(p) + (p == 1 ? " press" : " presses") + ", par " + std::to_string(stars->Par());
  }
}

// ---------------------------------------------------------------- LevelButtonStars

void LevelButtonStars::start() {
  StarRow* row = getComponent<StarRow>();
  const engine::SceneObject* button = transform().parent();
  const LevelDB* db = scene().find<LevelDB>();
  if (!row || !button) {
    engine::Log::warning("LevelButtonStars on '" + gameObject().name() + "': " +
                         (row ? "no parent button" : "no StarRow on its object"));
    return;
  }
  if (!db) {  // warned about as a needed service
    row->Show(0, false);
    return;
  }
  // The parent button's position gives the level, as in LevelButtonText: position 0 is level 1. A
  // level with no stars recorded reads 0 and shows an empty row.
  row->Show(db->GetLevelStars(button->transform().siblingIndex() + 1), false);
}

}  // namespace cupful
