// The economy through the real program: the reward multiplier on level 1's win window, and level
// 3's suggestion offered on its second loss, bought with too little money (nothing happens)
// and with a rewarded advertisement that ends normally or fails to show.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "program_support.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

struct ProgramRun {
  json report;
  std::string output;
  int status = -1;
};

// A work folder with a data folder kept across runs, and an assets folder when the advertising
// settings must differ from the shipped ones.
struct Work {
  fs::path dir;
  fs::path assets = CUPFUL_ASSET_DIR;
  explicit Work(const std::string& tag) {
    dir = fs::temp_directory_path() / ("cupful-economy-" + std::to_string(::getpid()) + "-" + tag);
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Work() { fs::remove_all(dir); }

  void adFailure(const std::string& mode) {
    assets = dir / "assets";
    fs::copy(CUPFUL_ASSET_DIR, assets, fs::copy_options::recursive);
    std::ifstream in(assets / "data" / "AdvertisingSettings.json");
    json settings = json::parse(in);
    in.close();
    settings["failure"] = mode;
    std::ofstream(assets / "data" / "AdvertisingSettings.json") << settings.dump(2);
  }

  ProgramRun play(const std::string& scene, const json& events, int frames) {
    std::ofstream(dir / "script.json") << json{{"events", events}}.dump();
    auto r = testing_support::runCupful("--headless --seed 7 --scene " + scene + " --frames " + std::to_string(frames) +
                                        " --script " + (dir / "script.json").string() + " --data-dir " +
                                        (dir / "data").string() + " --assets " + assets.string() + " --report " +
                                        (dir / "r.json").string());
    ProgramRun run{json(), r.output, r.status};
    std::ifstream in(dir / "r.json");
    if (in) run.report = json::parse(in, nullptr, false);
    return run;
  }
};

json scriptFile(const std::string& name) {
  std::ifstream in(std::string(CUPFUL_TEST_DIR) + "/levels/" + name);
  return json::parse(in)["events"];
}

json with(json events, std::initializer_list<json> more) {
  for (const json& e : more) events.push_back(e);
  return events;
}

const json* lastEvent(const json& report, const std::string& name) {
  const json* found = nullptr;
  for (const auto& e : report["analytics"])
    if (e["name"] == name) found = &e;
  return found;
}

}  // namespace

TEST(EconomyPlay, TheMultiplierOnAWinPaysTheCupsAreaAgainAfterTheAdvertisement) {
  Work w("multiply");
  // Level 1 is won by about 8 s; the window offers the multiplier (the charge starts spent).
  ProgramRun run = w.play("Level1", with(scriptFile("Level1.win.json"), {{{"t", 10.0}, {"click", "MultiplierButton"}},
                                                                   {{"t", 10.5}, {"click", "MultiplierButton"}},
                                                                   {{"t", 17.5}, {"click", "AdCloseButton"}}}),
                   1200);
  ASSERT_EQ(run.status, 0) << run.output;
  const json& r = run.report;
  EXPECT_EQ(r["state"], "Win");
  const json* bonus = lastEvent(r, "MultiplyMoney");
  ASSERT_NE(bonus, nullptr) << r["log"].dump();
  const double reward = bonus->at("properties").at("Reward").get<double>();
  // The cups' required 3.024 (5.04 x 0.6 in floats: 3.0240002) once or twice more.
  EXPECT_TRUE(std::abs(reward - 3.024) < 1e-5 || std::abs(reward - 6.048) < 1e-5) << reward;
  EXPECT_EQ(r["money"], 3 + static_cast<int>(reward)) << "the cups paid 3 at the win, the bonus its whole coins";
  int multiplies = 0;
  for (const auto& e : r["analytics"]) multiplies += e["name"] == "MultiplyMoney";
  EXPECT_EQ(multiplies, 1) << "the second click did nothing";
  EXPECT_EQ(r["prefs"]["MoneyMultiplierCharge"], 0) << "quitting sets it to 0";
}

TEST(EconomyPlay, ASuggestionOnTheSecondLossIsBoughtByAnAdvertisementWhateverItsEnd) {
  const json lava = scriptFile("Level3.lose.json");
  struct Case {
    const char* failure;
    json buy;
  };
  const Case cases[] = {
      {"none", with(lava, {{{"t", 5.0}, {"click", "SuggestionPayButton"}},
                           {{"t", 5.5}, {"click", "SuggestionWatchButton"}},
                           {{"t", 12.5}, {"click", "AdCloseButton"}}})},
      {"failToShow", with(lava, {{{"t", 5.5}, {"click", "SuggestionWatchButton"}}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    Work w(c.failure);
    if (std::string(c.failure) != "none") w.adFailure(c.failure);
    ProgramRun first = w.play("Level3", lava, 400);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(first.report["state"], "Lose");
    EXPECT_FALSE(first.report["prefs"].contains("OpenNumber3")) << "not offered on the first loss";

    ProgramRun second = w.play("Level3", c.buy, 1000);
    ASSERT_EQ(second.status, 0) << second.output;
    const json& r = second.report;
    EXPECT_EQ(r["prefs"]["OpenNumber3"], 2) << "offered on the second";
    EXPECT_EQ(r["scene"], "Level4") << "bought: on to the next level";
    EXPECT_EQ(r["prefs"]["LevelCompleted_3"], 1);
    EXPECT_EQ(r["prefs"]["HintActivated3"], 1);
    EXPECT_EQ(r["money"], first.report["money"]) << "money untouched: 0 was too little, the advertisement is free";
    const json* bought = lastEvent(r, "SuggestionActivation");
    ASSERT_NE(bought, nullptr);
    EXPECT_EQ(bought->at("properties"), json({{"Type", "Level purchase"}}));
  }
}

namespace {

// Four big drops on one spot: they pile up over the fill line and lose the level.
json pileUp(bool guide) {
  json events = json::array();
  double t = 0.5;
  if (guide) {
    events.push_back({{"t", 0.3}, {"click", "PlayButton"}});
    t = 0.8;
  }
  for (int i = 0; i < 4; ++i, t += 1.8) {
    events.push_back({{"t", t}, {"pointer", "down"}, {"x", 0.5}, {"y", 0.35}});
    events.push_back({{"t", t + 1.2}, {"pointer", "up"}});
  }
  return events;
}

}  // namespace

TEST(EconomyPlay, ABoughtHintIsShownOnEveryLaterStartOfLevelTwo) {
  Work w("hint");
  const json lose = pileUp(true);  // the guide is read once; later its button is hidden and the click does nothing
  for (int attempt = 1; attempt <= 2; ++attempt) {
    ProgramRun run = w.play("Level2", lose, 1000);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.report["state"], "Lose") << attempt;
    EXPECT_FALSE(run.report["prefs"].contains("OpenNumber2")) << "level 2 offers its hint every 4th attempt";
  }
  // The third loss offers it; an advertisement buys it and the level starts again with it.
  ProgramRun bought = w.play("Level2", with(lose, {{{"t", 13.0}, {"click", "SuggestionWatchButton"}},
                                                   {{"t", 20.5}, {"click", "AdCloseButton"}}}),
                             23 * 60);
  ASSERT_EQ(bought.status, 0) << bought.output;
  EXPECT_EQ(bought.report["prefs"]["HintActivated2"], 1);
  EXPECT_EQ(bought.report["scenes"], json::array({"Level2", "Level2"})) << "a hint reloads the level";
  ProgramRun later = w.play("Level2", json::array(), 60);
  ASSERT_EQ(later.status, 0) << later.output;
  const json* shown = lastEvent(later.report, "SuggestionActivation");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->at("properties"), json({{"Type", "Hint"}}));
  EXPECT_EQ(later.report["state"], "Running");
}

// Buying level 5 through its buy-level form passes it and goes on to level 6 (buying the last
// level goes to the menu instead: economy_test's purchase cases).
TEST(EconomyPlay, BuyingALevelThroughItsFormPassesItAndGoesOn) {
  Work w("last");
  const json lose = pileUp(false);
  ProgramRun first = w.play("Level5", lose, 1000);
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_EQ(first.report["state"], "Lose");
  // Level 5's buy-level form (attemptsToShow 2) opens on the second loss.
  ProgramRun second = w.play("Level5", with(lose, {{{"t", 12.5}, {"click", "SuggestionWatchButton"}},
                                                   {{"t", 20.0}, {"click", "AdCloseButton"}}}),
                             22 * 60);
  ASSERT_EQ(second.status, 0) << second.output;
  const json& r = second.report;
  EXPECT_EQ(r["scene"], "Level6");
  EXPECT_EQ(r["prefs"]["LevelCompleted_5"], 1);
  const json* bought = lastEvent(r, "SuggestionActivation");
  ASSERT_NE(bought, nullptr);
  EXPECT_EQ(bought->at("properties"), json({{"Type", "Level buy"}}));
}
