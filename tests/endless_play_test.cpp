// The endless mode played through the real program: a win carries the run to stage 2, a loss
// there starts it over with the bests kept, and a stage left unfinished counts for nothing.
// The record is read back from the save-game store after every run.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "endless/infinity_mode.h"
#include "platform/storage/pref_store.h"
#include "platform/storage/save_store.h"
#include "program_support.h"

namespace fs = std::filesystem;
using cupful::InfinityModeData;

namespace {

struct EndlessPlay : ::testing::Test {
  testing_support::ProgramRuns work{"endless-play"};

  // Runs `scene` for `seconds` with the script tests/levels/`script` (if any) followed by a
  // click on `thenClick` at `clickAt`; returns the run report.
  nlohmann::ordered_json run(const std::string& scene, double seconds, const std::string& script = "",
                             const std::string& thenClick = "", double clickAt = 0) {
    nlohmann::ordered_json events = nlohmann::ordered_json::array();
    if (!script.empty()) {
      std::ifstream in(fs::path(CUPFUL_TEST_DIR) / "levels" / script);
      events = nlohmann::ordered_json::parse(in)["events"];
    }
    if (!thenClick.empty()) events.push_back({{"t", clickAt}, {"click", thenClick}});
    return runEvents(scene, seconds, events);
  }

  nlohmann::ordered_json runEvents(const std::string& scene, double seconds, const nlohmann::ordered_json& events) {
    const testing_support::PlayRun r = work.play({"--scene", scene, "--seconds", std::to_string(seconds)}, events);
    EXPECT_EQ(r.program.status, 0) << r.program.output;
    for (const auto& line : r.report["log"]) EXPECT_EQ(line["level"], "info") << line["text"];
    return r.report;
  }

  InfinityModeData record() {
    auto prefs = engine::PrefStore::open(work.data() / "prefs.sqlite");
    engine::SaveStore saves(*prefs);
    std::optional<InfinityModeData> d = cupful::ReadInfinityModeData(&saves);
    EXPECT_TRUE(d.has_value());
    return d.value_or(InfinityModeData{});
  }
};

}  // namespace

TEST_F(EndlessPlay, AWinCarriesTheRunOnAndALossStartsItOverKeepingTheBests) {
  // Stage 1 from the menu's entry scene: Play, fill the cup, win, Next.
  nlohmann::ordered_json r = run("InfinityMode", 13.5, "Endless1.win.json", "NextButton", 13);
  EXPECT_EQ(r["scenes"], nlohmann::ordered_json::array({"InfinityMode", "InfinityModeActual"}));
  const InfinityModeData won = record();
  EXPECT_GT(won.score, 0);
  EXPECT_EQ(won.completedLevels, 1);
  EXPECT_EQ(won.maxScore, won.score);
  EXPECT_EQ(won.maxCompletedLevels, 1);

  // Stage 2: a little more area, then a shape too big for the cup stays on the fill line.
  r = run("InfinityModeActual", 15, "Endless2.lose.json", "RetryButton", 14);
  EXPECT_EQ(r["scenes"], nlohmann::ordered_json::array({"InfinityModeActual", "InfinityModeActual"}));
  const InfinityModeData lost = record();
  EXPECT_EQ(lost.score, 0);
  EXPECT_EQ(lost.completedLevels, 0);
  EXPECT_GT(lost.maxScore, won.maxScore);  // stage 2 added to the run before it ended
  EXPECT_EQ(lost.maxCompletedLevels, 1);

  // The new run starts at stage 1 and changes nothing until something happens.
  r = run("InfinityModeActual", 1);
  EXPECT_EQ(r["state"], "Running");
  EXPECT_EQ(record(), lost);
}

// A stage left unfinished counts for nothing, however it is left: the program closed, or the
// pause window's Menu. Otherwise its area would be kept each time and the stage come back empty.
TEST_F(EndlessPlay, AStageLeftUnfinishedKeepsTheRecordAsTheStageBegan) {
  run("InfinityMode", 13.5, "Endless1.win.json", "NextButton", 13);
  const InfinityModeData won = record();
  ASSERT_EQ(won.completedLevels, 1);
  // One shape into stage 2's cup (the game runs at once here), then the stage is left.
  const nlohmann::ordered_json drop = {{{"t", 0.5}, {"pointer", "down"}, {"x", 0.442}, {"y", 0.35}},
                               {{"t", 0.93}, {"pointer", "up"}}};
  nlohmann::ordered_json toMenu = drop;
  toMenu.push_back({{"t", 3.0}, {"click", "PauseButton"}});
  toMenu.push_back({{"t", 3.5}, {"click", "PauseMenuButton"}});
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    runEvents("InfinityModeActual", 3, drop);  // closed
    EXPECT_EQ(record(), won);
    nlohmann::ordered_json r = runEvents("InfinityModeActual", 4, toMenu);
    EXPECT_EQ(r["scene"], "MainMenu");
    EXPECT_EQ(record(), won);
  }
}
