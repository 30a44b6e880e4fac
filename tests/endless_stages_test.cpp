// Endless stages a person can win: every stage from 1 to 50 is proven winnable by the solver,
// and the script it finds wins the stage in the real program from a data folder holding the run
// that reached it (a tenth of a second to a second a stage).

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/solver.h"
#include "endless/infinity_mode.h"
#include "platform/scene/engine.h"
#include "platform/storage/pref_store.h"
#include "platform/storage/save_store.h"
#include "program_support.h"

namespace {

constexpr int kStages = 50;

// The save-game record of a run that has won `stage` - 1 stages.
cupful::InfinityModeData runAt(int stage) { return cupful::InfinityModeData{0, stage - 1, 0, stage - 1}; }

}  // namespace

class EndlessStageProof : public testing::TestWithParam<int> {};

TEST_P(EndlessStageProof, TheSolverWinsTheStage) {
  const int stage = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  if (stage > 2) GTEST_SKIP() << "too slow under the sanitizers";
#endif
  constexpr uint32_t kSeed = 3;
  cupful::app::LevelPlayer::Setup setup{"InfinityModeActual", kSeed};
  setup.prepare = [stage](engine::Engine& e) {
    if (auto* saves = e.get<engine::SaveStore>()) saves->save(cupful::InfinityModeData::Key, runAt(stage).ToJson());
  };
  cupful::app::LevelPlayer player(setup);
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
    saves.save(cupful::InfinityModeData::Key, runAt(stage).ToJson());
  }
  const std::filesystem::path script = work.dir() / "stage.json";
  std::ofstream(script) << cupful::app::scriptText(result.plan);
  const testing_support::PlayRun r = work.play(
      {"--scene", "InfinityModeActual", "--seed", std::to_string(kSeed), "--frames", "1800", "--script", script.string()});
  ASSERT_EQ(r.program.status, 0) << r.program.output;
  EXPECT_EQ(r.report["state"], "Win") << cupful::app::scriptText(result.plan);
  for (const auto& line : r.report["log"]) EXPECT_EQ(line["level"], "info") << line["text"];
}

INSTANTIATE_TEST_SUITE_P(EveryStage, EndlessStageProof, testing::Range(1, kStages + 1),
                         [](const testing::TestParamInfo<int>& info) { return "Stage" + std::to_string(info.param); });
