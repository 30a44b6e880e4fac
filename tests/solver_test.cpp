// The level solver: its command line refuses bad input with a clear message, and it proves
// every level: the script it finds on a seed other than the shipped scripts' wins that level in
// the real program from a fresh data folder.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include <nlohmann/json.hpp>

#include "app/solver.h"
#include "program_support.h"

namespace fs = std::filesystem;

namespace {

// Level 1 to the last level of the game's data.
std::vector<std::string> levelScenes() {
  std::vector<std::string> out;
  for (int n = 1; n <= testing_support::shippedLevelCount(); ++n) out.push_back("Level" + std::to_string(n));
  return out;
}

// Plays `script` in the program on `work`'s data folder; the run report's state.
std::string stateAfter(testing_support::ProgramRuns& work, const std::string& scene, uint32_t seed,
                       const fs::path& script) {
  const testing_support::PlayRun r =
      work.play({"--scene", scene, "--seed", std::to_string(seed), "--frames", "1800", "--script", script.string()});
  if (r.program.status != 0) return "exit " + std::to_string(r.program.status) + ": " + r.program.output;
  return r.report.is_object() && r.report["state"].is_string() ? r.report["state"].get<std::string>() : "no report";
}

}  // namespace

TEST(SolverCommand, RefusesBadInputWithAMessage) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{"solve"}, 2, "--scene is required"},
      {{"solve", "--scene"}, 2, "--scene needs a value"},
      {{"solve", "--scene", "Level1", "--budget", "0"}, 2, "--budget needs a number of seconds"},
      {{"solve", "--scene", "Level1", "--budget", "soon"}, 2, "--budget needs a number of seconds"},
      {{"solve", "--scene", "Level1", "--seed", "-1"}, 2, "--seed needs a whole number"},
      {{"solve", "--scene", "Level1", "--search", "soon"}, 2, "--search needs a whole number"},
      {{"solve", "--scene", "Level1", "--speed", "2"}, 2, "unknown option '--speed'"},
      {{"solve", "--scene", "../Level1"}, 2, "is not a plain name"},
      {{"solve", "--scene", "Level99"}, 1, "no scene 'Level99'"},
      {{"solve", "--scene", "MainMenu", "--budget", "5"}, 1, "'MainMenu' is not a level"},
      {{"solve", "--scene", "Level1", "--budget", "30", "--out", "/nonexistent-dir/x.json"}, 1, "/nonexistent-dir/x.json"},
      {{"solve", "--scene", "Level1", "--difficulty", "0"}, 2, "--difficulty needs a number of attempts"},
      {{"solve", "--scene", "Level1", "--plan", "x.json"}, 2, "--plan is for --difficulty"},
      {{"solve", "--scene", "Level1", "--difficulty", "3", "--player", "lucky"}, 2, "--player is 'looking', 'blind' or 'tricks'"},
      {{"solve", "--scene", "Level1", "--player", "looking"}, 2, "--player is for --difficulty"},
      {{"solve", "--scene", "Level1", "--difficulty", "3", "--trick", "taps every 0.3 s"}, 2, "--trick is for --player tricks"},
      {{"solve", "--scene", "Level1", "--difficulty", "3", "--player", "tricks", "--trick", "luck"}, 1, "no blind trick named 'luck'"},
      {{"solve", "--scene", "Level1", "--difficulty", "3", "--player", "looking", "--plan", "x.json"}, 2, "--plan is for --player blind"},
      {{"solve", "--scene", "Level1", "--difficulty", "3", "--plan", "/nonexistent.json"}, 1, "the plan '/nonexistent.json' does not exist"},
      {{"solve", "--scene", "Level1", "--difficulty", "3", "--plan", CUPFUL_ASSET_DIR "/data/LevelsData.json"}, 1, "not a script"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    auto r = testing_support::runCupful(c.args);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("[info]"), std::string::npos) << "the plays' log lines are not echoed";
  }
}

// The command writes a script that wins, and says what it found.
TEST(SolverCommand, WritesAWinningScript) {
  testing_support::ProgramRuns work("solver-cmd");
  const fs::path out = work.dir() / "Level2.json";
  auto r = testing_support::runCupful({"solve", "--scene", "Level2", "--seed", "5", "--budget", "120", "--out", out.string()});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("cupful solve: Level2 won with"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("frames/s"), std::string::npos) << r.output;
  std::ifstream in(out);
  const auto script = nlohmann::json::parse(in, nullptr, false);
  ASSERT_TRUE(script.is_object() && script["events"].is_array()) << r.output;
  EXPECT_EQ(script["events"][0]["click"], "PlayButton") << "level 2 waits behind its guide panel";
  EXPECT_EQ(stateAfter(work, "Level2", 5, out), "Win");
}

TEST(Solver, ReadsAScriptBackIntoAPlan) {
  cupful::app::Plan plan;
  std::string error;
  ASSERT_TRUE(cupful::app::planFromScript(R"({"events": [{"t": 0.3, "click": "PlayButton"},
      {"t": 0.8, "pointer": "down", "x": 0.56, "y": 0.35}, {"t": 1.1, "key": "Escape"},
      {"t": 1.25, "pointer": "up"}, {"t": 2, "pointer": "down", "x": 0.2, "y": 0.3}]})",
                                          plan, error))
      << error;
  EXPECT_EQ(plan.click, "PlayButton");
  ASSERT_EQ(plan.presses.size(), 1u) << "a press without its release is left out";
  EXPECT_NEAR(plan.presses[0].hold, 0.45, 1e-9);
  EXPECT_FLOAT_EQ(plan.presses[0].at.x, 0.56f);
  // Written back, the plan plays the same presses.
  cupful::app::Plan again;
  ASSERT_TRUE(cupful::app::planFromScript(cupful::app::scriptText(plan), again, error)) << error;
  EXPECT_EQ(cupful::app::scriptText(again), cupful::app::scriptText(plan));
  EXPECT_FALSE(cupful::app::planFromScript("[1, 2]", plan, error));
  EXPECT_FALSE(cupful::app::planFromScript("{\"events\": []}", plan, error));
}

// The model player over level 2's shipped script: a share, said plainly.
TEST(SolverCommand, MeasuresTheModelPlayer) {
  auto r = testing_support::runCupful({"solve", "--scene", "Level2", "--seed", "0", "--difficulty", "4", "--plan",
                                       CUPFUL_TEST_DIR "/levels/Level2.win.json"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Level2: the model player won "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" of 4 attempts ("), std::string::npos) << r.output;
}

// Every level, on a seed the shipped scripts don't use. The search follows its seed, so the
// number of plays it needs is the same on every machine; the cap bounds the test's time
// (seconds to twenty seconds a level in an optimised build). The sanitizer build, many times
// slower, proves the first two.
class SolverProves : public testing::TestWithParam<std::string> {};

TEST_P(SolverProves, TheLevelOnAnotherSeed) {
  const std::string level = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  if (level != "Level1" && level != "Level2") GTEST_SKIP() << "too slow under the sanitizers";
#endif
  constexpr uint32_t kSeed = 3;
  testing_support::ProgramRuns work("solver-prove-" + level);
  cupful::app::LevelPlayer player({level, kSeed});
  cupful::app::SolveOptions options;
  options.budgetSeconds = 600;
  options.maxPlays = 4000;
  cupful::app::SolveResult result;
  std::string error;
  ASSERT_TRUE(cupful::app::solveLevel(player, options, result, error)) << error;
  ASSERT_TRUE(result.won) << result.stats.plays << " plays";
  EXPECT_EQ(result.outcome.state, cupful::GameState::Win);
  const fs::path script = work.dir() / (level + ".json");
  {
    std::ofstream f(script);
    f << cupful::app::scriptText(result.plan);
  }
  EXPECT_EQ(stateAfter(work, level, kSeed, script), "Win") << cupful::app::scriptText(result.plan);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, SolverProves, testing::ValuesIn(levelScenes()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(Solver, FindsTheLevels) { EXPECT_GE(levelScenes().size(), 5u); }
