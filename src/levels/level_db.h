#pragma once
/// @file
/// LevelDB: completed levels, the last level entered and the attempts of each level, all kept
/// in the preference store.

#include "core/game_state_machine.h"
#include "platform/scene/handle.h"

namespace cupful {

class Level;

/// One in every scene that reads or writes progress (the level scenes and the level grid's
/// scene). Every value goes straight to and from the preference store; only the current
/// level number is kept. Level numbers are written in decimal after the key prefixes.
class LevelDB : public GameStateListener {
 public:
  /// Prefix of the per-level completion key (presence only; the value is 1).
  static constexpr const char* LevelCompletedKey = "LevelCompleted_";
  /// The key of the last level entered, used alone.
  static constexpr const char* LastLevelKey = "LastLevel_";
  /// Prefix of the per-level attempt counter.
  static constexpr const char* LevelAttemptsKey = "LevelAttempts_";
  /// Prefix of the per-level best stars (a whole number from 1 to 3; absent: none earned).
  static constexpr const char* LevelStarsKey = "LevelStars_";

  /// Counts the attempt: finds the scene's Level (records it as the last level entered), takes
  /// its number (0 without one) and adds 1 to that number's attempts. Runs on creation, so
  /// before any first frame of the scene.
  void awake() override;

  void SetLastLevel(int levelNumber);
  /// "LastLevel_", default 1. A stored number outside the levels of LevelsData gives the first
  /// level not yet completed, with a warning.
  int GetLastLevel() const;
  void SetLevelCompleted(int levelNumber);
  /// SetLevelCompleted for the scene's Level; nothing (logged) without one.
  void SetCurrentLevelCompleted();
  bool IsLevelCompleted(int levelNumber) const;
  /// IsLevelCompleted for the scene's Level; false without one.
  bool IsCurrentLevelCompleted() const;
  void SetLevelAttempts(int levelNumber, int newAttempts);
  /// "LevelAttempts_" n, default 0.
  int GetLevelAttempts(int levelNumber) const;
  /// GetLevelAttempts for the current level number (0 in a scene without a Level).
  int GetCurrentLevelAttempts() const;

  /// The best stars of level n's wins: 0 to 3 (0 when none is recorded, or when the stored
  /// value is not a whole number in 1..3, which is warned about once).
  int GetLevelStars(int levelNumber) const;
  /// Records a win's stars (more than 3 count as 3; fewer than 1 record nothing) when they beat
  /// the best recorded, which is never lowered. Returns whether they did.
  bool RecordLevelStars(int levelNumber, int stars);

  /// The level number the attempts are counted under.
  int CurrentLevelNumber() const { return _currentLevelNumber; }

 protected:
  /// Records the scene's Level as completed, together with its completion reward when one is
  /// due (Level::PickUpCompletionReward).
  void OnGameWin() override;

 private:
  engine::Ref<Level> level;
  int _currentLevelNumber = 0;
};

}  // namespace cupful
