#include "levels/level_db.h"

#include <algorithm>
#include <climits>
#include <string>

#include "levels/game_data.h"
#include "levels/level.h"
#include "levels/prefs.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/storage/pref_store.h"

namespace cupful {

namespace {

// For level 7 the attempts prefix gives "LevelAttempts_7".
std::string key(const char* prefix, int levelNumber) { return prefix + std::to_string(levelNumber); }

// Clamps where a plain cast could wrap: 4294967301 becomes INT_MAX, not 5.
int toInt(std::int64_t v) { return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v); }

}  // namespace

void LevelDB::awake() {
  level = scene().find<Level>();  // optional: menus have none, and count as level 0
  // Level 0 is a player's own level: it is none of the game's, so Play never resumes it.
  if (level && level->levelNumber > 0) SetLastLevel(level->levelNumber);
  _currentLevelNumber = level ? level->levelNumber : 0;
  // Counted in the store itself: saturating, from 0 again after a nonsense value, and with
  // no addition of another copy of the game lost.
  if (auto* prefs = levelPrefs(engine(), "LevelDB")) prefs->addInt(key(LevelAttemptsKey, _currentLevelNumber), 1, 0, 0, INT_MAX);
}

void LevelDB::SetLastLevel(int levelNumber) {
  if (auto* prefs = levelPrefs(engine(), "LevelDB")) prefs->setInt(LastLevelKey, levelNumber);
}

int LevelDB::GetLastLevel() const {
  auto* prefs = levelPrefs(engine(), "LevelDB");
  const int stored = prefs ? toInt(prefs->getInt(LastLevelKey, 1)) : 1;
  const LevelsData* levels = LevelsData::Instance();
  if (!levels || (stored >= 1 && stored <= levels->levelsNumber)) return stored;
  // A stored number that names no level (written by hand, or left by a longer level list):
  // the first level not yet won, which is always open.
  int open = 1;
  while (open < levels->levelsNumber && IsLevelCompleted(open)) ++open;
  engine::Log::warning("LevelDB: the stored last level " + std::to_string(stored) + " is not one of the " +
                       std::to_string(levels->levelsNumber) + " levels; level " + std::to_string(open) + " is played");
  return open;
}

void LevelDB::SetLevelCompleted(int levelNumber) {
  if (auto* prefs = levelPrefs(engine(), "LevelDB")) prefs->setInt(key(LevelCompletedKey, levelNumber), 1);
}

void LevelDB::SetCurrentLevelCompleted() {
  if (!level) {
    engine::Log::error("LevelDB: no Level in scene '" + engine().activeSceneName() + "' to mark as completed");
    return;
  }
  SetLevelCompleted(level->levelNumber);
}

bool LevelDB::IsLevelCompleted(int levelNumber) const {
  auto* prefs = levelPrefs(engine(), "LevelDB");
  // Only presence counts, so a stored 0 would also mean completed.
  return prefs && prefs->hasKey(key(LevelCompletedKey, levelNumber));
}

bool LevelDB::IsCurrentLevelCompleted() const { return level && IsLevelCompleted(level->levelNumber); }

void LevelDB::SetLevelAttempts(int levelNumber, int newAttempts) {
  if (auto* prefs = levelPrefs(engine(), "LevelDB")) prefs->setInt(key(LevelAttemptsKey, levelNumber), newAttempts);
}

int LevelDB::GetLevelAttempts(int levelNumber) const {
  auto* prefs = levelPrefs(engine(), "LevelDB");
  // The range ends at INT_MAX, so the cast to int loses nothing.
  return prefs ? static_cast<int>(prefs->getIntInRange(key(LevelAttemptsKey, levelNumber), 0, 0, INT_MAX)) : 0;
}

int LevelDB::GetCurrentLevelAttempts() const { return GetLevelAttempts(_currentLevelNumber); }

int LevelDB::GetLevelStars(int levelNumber) const {
  auto* prefs = levelPrefs(engine(), "LevelDB");
  return prefs ? static_cast<int>(prefs->getIntInRange(key(LevelStarsKey, levelNumber), 0, 1, 3)) : 0;
}

bool LevelDB::RecordLevelStars(int levelNumber, int stars) {
  if (stars < 1) return false;
  auto* prefs = levelPrefs(engine(), "LevelDB");
  // Raised in one transaction: a worse win, here or in another copy of the game, never lowers it.
  return prefs && prefs->raiseInt(key(LevelStarsKey, levelNumber), std::min(stars, 3), 1, 3);
}

void LevelDB::OnGameWin() {
  if (!level) return;
  // The level pays its reward together with the completion; the mark alone is for a win
  // that pays nothing (a level completed before, or no PlayerDB).
  level->PickUpCompletionReward();
  if (!IsLevelCompleted(level->levelNumber)) SetLevelCompleted(level->levelNumber);
}

}  // namespace cupful
