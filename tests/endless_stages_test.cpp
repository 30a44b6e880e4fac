// Endless stages a person can win: every stage from 1 to 50 is proven winnable by the solver,
// and the script it finds wins the stage in the real program from a data folder holding the run
// that reached it (a tenth of a second to a second a stage); and the looking player, a model of
// a person who looks before each press, wins every stage at least a fifth of the time.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/looking_player.h"
#include "app/solver.h"
#include "endless/infinity_mode.h"
#include "platform/scene/engine.h"
#include "platform/storage/pref_store.h"
#include "platform/storage/save_store.h"
#include "program_support.h"

namespace {

constexpr int kStages = 50;

// Plays of the endless scene at `stage` on level seed `seed`.
cupful::app::LevelPlayer::Setup stageSetup(int stage, uint32_t seed) {
  cupful::app::LevelPlayer::Setup setup{"InfinityModeActual", seed};
  setup.prepare = [stage](engine::Engine& e) {
    if (auto* saves = e.get<engine::SaveStore>())
      saves->save(cupful::InfinityModeData::Key, cupful::InfinityModeData::AtStage(stage).ToJson());
  };
  return setup;
}

}  // namespace

class EndlessStageProof : public testing::TestWithParam<int> {};

TEST_P(EndlessStageProof, TheSolverWinsTheStage) {
  const int stage = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  if (stage > 2) GTEST_SKIP() << "too slow under the sanitizers";
#endif
  constexpr uint32_t kSeed = 3;
  cupful::app::LevelPlayer player(stageSetup(stage, kSeed));
  cupful::app::SolveOptions options;
  options.budgetSeconds = 600;
  options.maxPlays = 4000;
  cupful::app::SolveResult result;
  std::string error;
  ASSERT_TRUE(cupful::app::solveLevel(player, options, result, error)) << error;
  ASSERT_TRUE(result.won) << result.stats.plays << " plays";

  testing_support::ProgramRuns work("endless-proof-" + std::to_string(stage));
  {
    std::filesystem::create_directories(work.data());
    auto prefs = engine::PrefStore::open(work.data() / "prefs.sqlite");
    engine::SaveStore saves(*prefs);
    saves.save(cupful::InfinityModeData::Key, cupful::InfinityModeData::AtStage(stage).ToJson());
  }
  const std::filesystem::path script = work.dir() / "stage.json";
  std::ofstream(script) << cupful::app::scriptText(result.plan);
  const testing_support::PlayRun r = work.play(
      {"--scene", "InfinityModeActual", "--seed", std::to_string(kSeed), "--frames", "1800", "--script", script.string()});
  ASSERT_EQ(r.program.status, 0) << r.program.output;
  EXPECT_EQ(r.report["state"], "Win") << cupful::app::scriptText(result.plan);
  for (const auto& line : r.report["log"]) EXPECT_EQ(line["level"], "info") << line["text"];
}

// 40 attempts on seed 0, as tools/levels/measure_levels.py --endless measures the table.
TEST_P(EndlessStageProof, TheLookingPlayerWinsAFifthOfItsAttempts) {
  const int stage = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  if (stage > 2) GTEST_SKIP() << "too slow under the sanitizers";
#endif
  cupful::app::LevelPlayer player(stageSetup(stage, 0));
  cupful::app::LookingOptions options;
  options.attempts = 40;
  cupful::app::LookingResult r;
  std::string error;
  ASSERT_TRUE(cupful::app::playLooking(player, options, r, error)) << error;
  EXPECT_GE(r.wins * 5, r.attempts) << stage << ": " << r.wins << " of " << r.attempts;
}

INSTANTIATE_TEST_SUITE_P(EveryStage, EndlessStageProof, testing::Range(1, kStages + 1),
                         [](const testing::TestParamInfo<int>& info) { return "Stage" + std::to_string(info.param); });
