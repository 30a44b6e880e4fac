#include "levels/level.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "levels/game_data.h"
#include "levels/level_builder.h"
#include "levels/level_db.h"
#include "levels/level_seams.h"
#include "levels/number_format.h"
#include "levels/player_db.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/sdk/analytics.h"
#include "shapes/spawn_starter.h"

namespace cupful {


int Level::CompletionReward() const {
  // A level of the player's own is none of the game's levels and has no reward to look up.
  if (levelNumber == kPlayerLevelNumber) return 0;
  const LevelsData* data = LevelsData::Instance();
  if (!data) {
    engine::Log::error("Level " + std::to_string(levelNumber) + ": no LevelsData; the completion reward is 0");
    return 0;
  }
  const LevelData* entry = data->ForLevel(levelNumber);
  if (!entry) {
    engine::Log::error("Level " + std::to_string(levelNumber) + ": LevelsData has no entry for it; the completion reward is 0");
    return 0;
  }
  return entry->completionReward;
}

bool Level::IsLast() const {
  const LevelsData* data = LevelsData::Instance();
  return data && levelNumber == data->levelsNumber;
}

void Level::start() {
  playerDb = scene().find<PlayerDB>();
  levelDb = scene().find<LevelDB>();
  isLevelWasCompleted = levelDb && levelDb->IsCurrentLevelCompleted();
  _timeFromStart = engine().time().time();
  // A level scene copied by hand keeps the number of the level it was copied from, and would
  // save its wins and attempts as that level's.
  const int named = LevelNumberFromName(scene().name());
  if (named > 0 && named != levelNumber)
    engine::Log::warning("Level in scene '" + scene().name() + "': levelNumber is " + std::to_string(levelNumber) +
                         ", not the number in the scene's name; its progress is saved as level " +
                         std::to_string(levelNumber) + "'s");

  const engine::AnalyticsProperties properties{{"LevelNumber", std::int64_t{levelNumber}}};
  LogEvents("Start experimental", FormatPattern("{0} {1}", {"Start level: ", std::to_string(levelNumber)}), "Start level",
            properties);
}

engine::AnalyticsProperties Level::EndProperties(bool withAttempts) const {
  // Both are optional in a scene: absent reads as 0.
  const ShapeSpawnProvider* spawns = scene().find<ShapeSpawnProvider>();
  const ICupTotals* cups = scene().find<ICupTotals>();
  const int taps = spawns ? spawns->CountOfTaps() : 0;
  const float cupsSquare = cups ? cups->CupsSquare() : 0.0f;

  engine::AnalyticsProperties p;
  p.set("LevelNumber", levelNumber);
  // LevelDB::awake has already counted the current run, so a win at the first try reports 1.
  if (withAttempts) p.set("Attempts", levelDb ? levelDb->GetCurrentLevelAttempts() : 0);
  // Time since start() on the game clock: begun at 12 and ended at 47.5, it is 35.5 before
  // formatting.
  p.set("ElapsedTime", FormatHashDecimals(engine().time().time() - _timeFromStart));
  p.set("Taps", taps);
  // The sum is a float; log the decimal it stands for (4.62, not 4.619999885559082).
  p.set("SquareGained", FloatAsShortestDouble(cupsSquare));
  // No taps: there is no proportion (a division by 0), written as for 0.
  p.set("Proportion", FormatHashDecimals(taps == 0 ? 0.0 : static_cast<double>(cupsSquare) / taps));
  return p;
}

void Level::LogEvents(const char* experimentalName, const std::string& numberedName, const char* plainName,
                      const engine::AnalyticsProperties& properties) const {
  engine::Analytics* analytics = engine().get<engine::Analytics>();
  if (!analytics) return;  // a build or test without the service logs nothing
  // An experimental level logs one event, with its number only in the properties. Other levels log
  // two: one with the number in its name and one whose name is the same for each level.
  if (_isExpo) {
    analytics->logEvent(experimentalName, properties);
    return;
  }
  analytics->logEvent(numberedName, properties);
  analytics->logEvent(plainName, properties);
}

void Level::OnGameWin() {
  wasWin = true;
  LogEvents("Win experimental", FormatPattern("Win level: {0}", {std::to_string(levelNumber)}), "Win level",
            EndProperties(true));
  PickUpCompletionReward();
}

void Level::OnGameLose() {
  LogEvents("Lose experimental", FormatPattern("Lose level: {0}", {std::to_string(levelNumber)}), "Lose level",
            EndProperties(false));
}

void Level::PickUpCompletionReward() {
  // Settled once per scene, whichever of the win's listeners (this or LevelDB) comes first.
  if (rewardSettled_) return;
  rewardSettled_ = true;
  if (isLevelWasCompleted) return;  // paid only for the first completion
  if (!playerDb) {
    engine::Log::error("Level " + std::to_string(levelNumber) + ": no PlayerDB to pay the completion reward into");
    return;
  }
  // The reward and the completion are one commit, so a kill at the win keeps both or neither,
  // and a level another copy of the game has completed meanwhile pays nothing.
  const std::string completed = LevelDB::LevelCompletedKey + std::to_string(levelNumber);
  completionRewardPickedUp = playerDb->AddMoneyWith(CompletionReward(), {completed}, completed);
}

}  // namespace cupful
