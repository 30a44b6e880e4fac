// Every level played through the real program from a fresh data folder, by the scripts in
// tests/levels/, with the run report checked: state, money, progress keys and analytics.

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "program_support.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

struct PlayRun {
  json report;
  std::string output;
  int status = -1;
};

PlayRun play(const std::string& scene, const std::string& script, int frames, const std::string& tag) {
  fs::path dir = fs::temp_directory_path() / ("cupful-play-" + std::to_string(::getpid()) + "-" + tag);
  fs::remove_all(dir);
  PlayRun run;
  auto r = testing_support::runCupful("--headless --scene " + scene + " --frames " + std::to_string(frames) +
                                      " --script " + std::string(CUPFUL_TEST_DIR) + "/levels/" + script +
                                      " --data-dir " + (dir / "data").string() + " --report " + (dir / "r.json").string());
  run.status = r.status;
  run.output = r.output;
  std::ifstream in(dir / "r.json");
  if (in) run.report = json::parse(in, nullptr, false);
  fs::remove_all(dir);
  return run;
}

std::vector<std::string> eventNames(const json& report) {
  std::vector<std::string> out;
  for (const auto& e : report["analytics"]) out.push_back(e["name"]);
  return out;
}

const json* event(const json& report, const std::string& name) {
  for (const auto& e : report["analytics"])
    if (e["name"] == name) return &e;
  return nullptr;
}

}  // namespace

// tests/levels/levels.json (written by the level tool) says of each level whether it opens behind
// its guide panel and the area its cups require, which the win reports as SquareGained.
namespace {

json levelManifest() {
  std::ifstream in(std::string(CUPFUL_TEST_DIR) + "/levels/levels.json");
  const json levels = json::parse(in, nullptr, false);
  return levels.is_array() ? levels : json::array();
}

// The frames a script needs: its last event, then time for the shapes to settle and the win to
// be counted.
int framesFor(const std::string& script) {
  std::ifstream in(std::string(CUPFUL_TEST_DIR) + "/levels/" + script);
  const json j = json::parse(in, nullptr, false);
  double last = 0;
  if (j.is_object() && j["events"].is_array())
    for (const auto& e : j["events"]) last = std::max(last, e.value("t", 0.0));
  return static_cast<int>((last + 10) * 60);
}

std::vector<int> levelNumbers() {
  std::vector<int> out;
  for (const json& level : levelManifest()) out.push_back(level["level"]);
  return out;
}

}  // namespace

class LevelsPlayWin : public testing::TestWithParam<int> {};

TEST_P(LevelsPlayWin, TheLevelIsWonByItsScript) {
  const int number = GetParam();
  json level;
  for (const json& l : levelManifest())
    if (l["level"] == number) level = l;
  const std::string n = std::to_string(number);
  const std::string script = "Level" + n + ".win.json";
  PlayRun run = play("Level" + n, script, framesFor(script), "win" + n);
  ASSERT_EQ(run.status, 0) << run.output;
  const json& r = run.report;
  EXPECT_EQ(r["state"], "Win");
  const json& prefs = r["prefs"];
  EXPECT_EQ(prefs["Money"], r["money"]);
  EXPECT_GE(r["money"].get<int>(), 0);  // what the cups pay for the area they hold (whole coins per cup)
  EXPECT_EQ(prefs["LevelCompleted_" + n], 1);
  EXPECT_EQ(prefs["LevelAttempts_" + n], 1);
  EXPECT_EQ(prefs["LastLevel_"], number);
  EXPECT_EQ(prefs.contains("GuideRead" + n), level["guide"].get<bool>());
  EXPECT_EQ(eventNames(r), (std::vector<std::string>{"Start level:  " + n, "Start level", "Win level: " + n, "Win level"}));
  const json* win = event(r, "Win level");
  ASSERT_NE(win, nullptr);
  std::vector<std::string> keys;
  for (auto& [k, v] : win->at("properties").items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"LevelNumber", "Attempts", "ElapsedTime", "Taps", "SquareGained", "Proportion"}));
  EXPECT_EQ(win->at("properties")["LevelNumber"], number);
  EXPECT_EQ(win->at("properties")["Attempts"], 1);
  EXPECT_GE(win->at("properties")["Taps"].get<int>(), 1);
  const json& gained = win->at("properties")["SquareGained"];
  EXPECT_NEAR(gained.get<double>(), level["required"].get<double>(), 1e-4);
  EXPECT_LE(gained.dump().size(), 9u) << gained.dump();  // logged as the decimal it stands for
  for (const auto& line : r["log"]) EXPECT_NE(line["level"], "error") << line["text"];
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelsPlayWin, testing::ValuesIn(levelNumbers()),
                         [](const testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });

// The manifest covers every level the game's data holds.
TEST(LevelsPlay, TheManifestListsEveryLevel) {
  std::ifstream in(std::string(CUPFUL_ASSET_DIR) + "/data/LevelsData.json");
  const json data = json::parse(in, nullptr, false);
  ASSERT_TRUE(data.is_object());
  std::vector<int> expected;
  for (int i = 1; i <= data["levelsNumber"].get<int>(); ++i) expected.push_back(i);
  EXPECT_EQ(levelNumbers(), expected);
}

TEST(LevelsPlay, FillLineAndLavaLoseTheirLevels) {
  struct Case {
    int level;
    const char* cause;
  };
  const Case cases[] = {{1, "fill line"}, {3, "lava"}};
  for (const Case& c : cases) {
    const std::string n = std::to_string(c.level);
    PlayRun run = play("Level" + n, "Level" + n + ".lose.json", 900, "lose" + n);
    ASSERT_EQ(run.status, 0) << run.output;
    const json& r = run.report;
    SCOPED_TRACE(c.cause);
    EXPECT_EQ(r["state"], "Lose");
    EXPECT_FALSE(r["prefs"].contains("LevelCompleted_" + n));
    EXPECT_EQ(r["prefs"]["LevelAttempts_" + n], 1);
    EXPECT_EQ(eventNames(r), (std::vector<std::string>{"Start level:  " + n, "Start level", "Lose level: " + n, "Lose level"}));
    const json* lose = event(r, "Lose level");
    ASSERT_NE(lose, nullptr);
    EXPECT_FALSE(lose->at("properties").contains("Attempts"));
    EXPECT_GE(r["money"].get<int>(), 0);
  }
}

// Win level 1, go to the next level (the completion reward is paid on leaving), lose level 2
// twice on the fill line, retry, and win it on the third entry.
TEST(LevelsPlay, PlayerWalksThroughTwoLevels) {
  PlayRun run = play("Level1", "walkthrough.json", 2540, "walk");
  ASSERT_EQ(run.status, 0) << run.output;
  const json& r = run.report;
  EXPECT_EQ(r["scene"], "Level2");
  EXPECT_EQ(r["state"], "Win");
  EXPECT_EQ(r["scenes"], json::array({"Level1", "Level2", "Level2", "Level2"}));
  const json& prefs = r["prefs"];
  EXPECT_EQ(prefs["LevelAttempts_1"], 1);
  EXPECT_EQ(prefs["LevelAttempts_2"], 3);
  EXPECT_EQ(prefs["LevelCompleted_1"], 1);
  EXPECT_EQ(prefs["LevelCompleted_2"], 1);
  EXPECT_EQ(prefs["GuideRead2"], 1);
  EXPECT_EQ(prefs["LastLevel_"], 2);

  std::vector<std::string> names = eventNames(r);
  const std::vector<std::string> expected = {
      "Start level:  1", "Start level", "Win level: 1",  "Win level",   "Start level:  2", "Start level",
      "Lose level: 2",   "Lose level",  "Start level:  2", "Start level", "Lose level: 2",   "Lose level",
      "Start level:  2", "Start level", "Win level: 2",  "Win level"};
  EXPECT_EQ(names, expected);
  int winsSeen = 0;
  for (const auto& e : r["analytics"]) {
    if (e["name"] == "Win level") {
      ++winsSeen;
      EXPECT_EQ(e["properties"]["Attempts"], winsSeen == 1 ? 1 : 3);
    }
    if (e["name"] == "Lose level") {
      EXPECT_FALSE(e["properties"].contains("Attempts"));
    }
  }
  // Level 1's cups paid 3 at its win and its completion reward of 10 came on leaving; each
  // loss on level 2 paid the area left in the cup after the failed shape was taken out, and
  // the last win paid the cup's area again.
  EXPECT_EQ(r["money"], 11);

  // The ad charge: 2 at the start of the run, 1 in level 1, topped up to 2 by the win, 1 in
  // level 2, 0 at the retry, which shows an interstitial at once (skipped by the script);
  // quitting puts it back to 2, and the multiplier's charge to 0.
  int shows = 0;
  for (const auto& l : r["log"]) shows += l["text"] == "Show ad.";
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(prefs["AdCharge"], 2);
  EXPECT_EQ(prefs["MoneyMultiplierCharge"], 0);
}
