#pragma once
/// @file
/// Level: which level this scene is, its completion reward, and the analytics events of its
/// start, win and loss.

#include <string>

#include "core/game_state_machine.h"
#include "platform/scene/handle.h"

namespace engine {
class AnalyticsProperties;
}

namespace cupful {

class LevelDB;
class PlayerDB;

/// One in each level scene. Reads the completion state and logs its start on its first
/// frame; logs the win or loss; pays the completion reward at the first win of the level.
class Level : public GameStateListener {
 public:
  /// The level's number, from 1: the number in its scene name and the index (+1) of its entry
  /// in LevelsData.
  int levelNumber = 1;
  /// An experimental level: logs "… experimental" events instead of the numbered ones.
  bool _isExpo = false;

  int LevelNumber() const { return levelNumber; }
  /// `completionReward` of this level's LevelsData entry; 0 (logged) when the asset or the
  /// entry is missing.
  int CompletionReward() const;
  /// Whether this is the last level (levelNumber equals LevelsData.levelsNumber); false
  /// without LevelsData.
  bool IsLast() const;

  /// At the win: pays the completion reward and marks the level completed in one commit, once,
  /// and only if the level was completed neither when this scene started nor since.
  void PickUpCompletionReward();

  bool CompletionRewardPickedUp() const { return completionRewardPickedUp; }
  bool WasWin() const { return wasWin; }
  bool IsLevelWasCompleted() const { return isLevelWasCompleted; }

  /// Finds PlayerDB and LevelDB, reads whether the level was completed before, notes the game
  /// clock and logs the start event(s).
  void start() override;

 protected:
  void OnGameWin() override;
  void OnGameLose() override;

 private:
  // The properties shared by the win and loss events; "Attempts" only for a win.
  engine::AnalyticsProperties EndProperties(bool withAttempts) const;
  void LogEvents(const char* experimentalName, const std::string& numberedName, const char* plainName,
                 const engine::AnalyticsProperties& properties) const;

  engine::Ref<PlayerDB> playerDb;
  engine::Ref<LevelDB> levelDb;
  bool completionRewardPickedUp = false;
  bool rewardSettled_ = false;
  bool wasWin = false;
  bool isLevelWasCompleted = false;
  double _timeFromStart = 0;
};

}  // namespace cupful
