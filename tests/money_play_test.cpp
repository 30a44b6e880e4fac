// Money through the real program: a loss never takes coins, a win's reward survives the game
// being closed or killed on the win window, a purchase is paid once or not at all whatever
// moment a kill lands on, and two copies of the game on one data folder keep each other's coins.

#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/storage/pref_store.h"
#include "program_support.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

json scriptFile(const std::string& name) {
  std::ifstream in(std::string(CUPFUL_TEST_DIR) + "/levels/" + name);
  return json::parse(in)["events"];
}

json with(json events, std::initializer_list<json> more) {
  for (const json& e : more) events.push_back(e);
  return events;
}

// Level 3's lava loss, then its suggestion window's "Buy" (it opens on the second attempt).
json buyLevel3() { return with(scriptFile("Level3.lose.json"), {{{"t", 5.0}, {"click", "SuggestionPayButton"}}}); }

// One data folder and the runs on it (testing_support::ProgramRuns), with the store at hand.
struct Folder {
  testing_support::ProgramRuns runs;
  explicit Folder(const std::string& tag) : runs("money-" + tag) {}
  const fs::path& dir() const { return runs.dir(); }
  fs::path data() const { return runs.data(); }

  // The arguments of a headless run of `scene` with `events`; `tag` names its script and report.
  std::vector<std::string> args(const std::string& scene, const json& events, int frames,
                                const std::string& tag = "run") const {
    std::ofstream(dir() / (tag + ".script.json")) << json{{"events", events}}.dump();
    return {"--headless", "--seed", "7", "--scene", scene, "--frames", std::to_string(frames),
            "--script", (dir() / (tag + ".script.json")).string(), "--data-dir", data().string(),
            "--report", (dir() / (tag + ".json")).string()};
  }
  json report(const std::string& tag = "run") const {
    std::ifstream in(dir() / (tag + ".json"));
    return in ? json::parse(in, nullptr, false) : json();
  }
  // Runs to the end, with `env` ("NAME=value") added to the program's environment.
  json play(const std::string& scene, const json& events, int frames, const std::vector<std::string>& env = {}) {
    fs::remove(dir() / "run.json");
    auto r = testing_support::runCupful(args(scene, events, frames), env);
    EXPECT_EQ(r.status, 0) << r.output;
    return report();
  }
  // Opens the store as the game does (for setting up and for reading what a killed run left).
  std::unique_ptr<engine::PrefStore> store() const { return engine::PrefStore::open(data() / "prefs.sqlite"); }
  std::int64_t money() const { return store()->getInt("Money", 0); }
};

// Traced commits of a whole run, the state at open included (the store's kill counts them so).
int commitsOf(Folder& f, const std::string& scene, const json& events, int frames) {
  const fs::path trace = f.dir() / "trace.jsonl";
  fs::remove(trace);
  f.play(scene, events, frames, {"CUPFUL_STORE_TRACE=" + trace.string()});
  std::ifstream in(trace);
  int lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

}  // namespace

TEST(MoneyPlay, ALossOnTheFillLineTakesNoCoins) {
  Folder f("loss");
  f.play("Level2", json::array(), 2);
  f.store()->setInt("Money", 16);
  // Four big drops piled over the fill line, away from the cup: the line's time runs out.
  json pile = json::array({{{"t", 0.3}, {"click", "PlayButton"}}});
  for (int i = 0; i < 4; ++i) {
    pile.push_back({{"t", 0.8 + 1.8 * i}, {"pointer", "down"}, {"x", 0.5}, {"y", 0.35}});
    pile.push_back({{"t", 2.0 + 1.8 * i}, {"pointer", "up"}});
  }
  for (int loss = 1; loss <= 2; ++loss) {
    const json r = f.play("Level2", pile, 1000);
    EXPECT_EQ(r["state"], "Lose") << loss;
    EXPECT_EQ(r["money"], 16) << loss;
  }
}

TEST(MoneyPlay, AWinPaysItsRewardAtOnceAndOnlyOnce) {
  Folder f("win");
  const json win = scriptFile("Level1.win.json");
  // The program ends on the win window, as a player closing the game there.
  json r = f.play("Level1", win, 600);
  ASSERT_EQ(r["state"], "Win");
  EXPECT_EQ(r["money"], 3 + 10) << "the cup's 3 and the completion reward";
  EXPECT_EQ(r["prefs"]["LevelCompleted_1"], 1);
  // Next once the win window is up, a few seconds after the script's last release.
  r = f.play("Level1", with(win, {{{"t", win.back()["t"].get<double>() + 3.5}, {"click", "NextButton"}}}), 700);
  EXPECT_EQ(r["scenes"], json::array({"Level1", "Level2"}));
  EXPECT_EQ(r["money"], 3 + 10 + 3) << "a replay pays its cup only";
}

// The multiplier's charge goes back to 0 when the program ends, also in scenes where no win
// window ever opened.
TEST(MoneyPlay, QuittingResetsTheMultipliersChargeInEveryScene) {
  const struct {
    const char* scene;
    const char* script;
  } cases[] = {{"Level1", "Level1.lose.json"}, {"MainMenu", nullptr}};
  for (const auto& c : cases) {
    Folder f(c.scene);
    f.play(c.scene, json::array(), 2);
    f.store()->setInt("MoneyMultiplierCharge", 3);
    const json r = f.play(c.scene, c.script ? scriptFile(c.script) : json::array(), 400);
    EXPECT_EQ(r["prefs"]["MoneyMultiplierCharge"], 0) << c.scene;
  }
}

// Killed right after each commit of a run, the store holds a payout or a purchase whole or not
// at all; playing on from there pays every coin exactly once.
// The environment that has the store kill its process right after its kth traced commit.
std::vector<std::string> killAfter(const Folder& f, int k) {
  return {"CUPFUL_STORE_TRACE=" + (f.dir() / "killed.jsonl").string(), "CUPFUL_STORE_KILL=after " + std::to_string(k)};
}

TEST(MoneyPlay, AKillAfterAnyCommitLeavesPaymentsWholeOrNotMade) {
  {
    SCOPED_TRACE("the win of level 1 and Next");
    Folder f("kill-win");
    const json winNext = with(scriptFile("Level1.win.json"), {{{"t", 10.5}, {"click", "NextButton"}}});
    const int commits = commitsOf(f, "Level1", winNext, 700);
    ASSERT_GT(commits, 3);
    for (int k = 1; k <= commits; ++k) {
      fs::remove_all(f.data());
      auto killed = testing_support::runCupful(f.args("Level1", winNext, 700), killAfter(f, k));
      EXPECT_NE(killed.status, 0) << "killed after commit " << k;
      auto left = f.store();
      const std::int64_t money = left->getInt("Money", 0);
      const bool completed = left->hasKey("LevelCompleted_1");
      left->setInt("AdCharge", 5);  // no interstitial in the way of the replay
      left.reset();
      EXPECT_EQ(completed, money >= 10) << "commit " << k << ": completed " << completed << ", money " << money;
      const json r = f.play("Level1", winNext, 700);
      EXPECT_EQ(r["money"], money + 3 + (completed ? 0 : 10)) << "commit " << k;
    }
  }
  {
    SCOPED_TRACE("buying level 3 on its second loss");
    Folder f("kill-buy");
    auto setUp = [&] {
      fs::remove_all(f.data());
      f.play("Level3", json::array(), 2);
      auto s = f.store();
      s->setInt("Money", 40);
      s->setInt("LevelAttempts_3", 1);  // this run is the second attempt
    };
    setUp();
    const int commits = commitsOf(f, "Level3", buyLevel3(), 400);
    ASSERT_EQ(f.report()["scene"], "Level4") << "bought and on to the next level";
    for (int k = 1; k <= commits; ++k) {
      setUp();
      auto killed = testing_support::runCupful(f.args("Level3", buyLevel3(), 400), killAfter(f, k));
      EXPECT_NE(killed.status, 0) << "killed after commit " << k;
      auto left = f.store();
      const bool bought = left->hasKey("HintActivated3");
      EXPECT_EQ(left->hasKey("LevelCompleted_3"), bought) << "commit " << k;
      EXPECT_EQ(left->getInt("Money", 0), bought ? 10 : 40) << "commit " << k;
    }
  }
}

namespace {

// Runs the program on another thread; wait() returns its exit status.
struct Background {
  std::future<testing_support::ProgramResult> result;
  explicit Background(std::vector<std::string> args)
      : result(std::async(std::launch::async, [args = std::move(args)] { return testing_support::runCupful(args); })) {}
  int wait() { return result.get().status; }
};

}  // namespace

// Two copies of the game on one data folder, started together: what each earns is added to
// what the other earns, and coins enough for one purchase buy one, paid once.
TEST(MoneyPlay, TwoCopiesOnOneDataFolderKeepEachOthersCoins) {
  const json win1 = scriptFile("Level1.win.json"), win2 = scriptFile("Level2.win.json");
  // What each win pays alone.
  std::int64_t alone = 0;
  for (const auto& [scene, script] : {std::pair{"Level1", win1}, std::pair{"Level2", win2}}) {
    Folder f(std::string("alone-") + scene);
    alone += f.play(scene, script, 700)["money"].get<std::int64_t>();
  }
  ASSERT_GT(alone, 10 + 15) << "both completion rewards and some cup coins";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Folder f("both-" + std::to_string(round));
    f.play("MainMenu", json::array(), 2);  // the store exists before both start
    Background a(f.args("Level1", win1, 700, "a")), b(f.args("Level2", win2, 700, "b"));
    EXPECT_EQ(a.wait(), 0);
    EXPECT_EQ(b.wait(), 0);
    EXPECT_EQ(f.money(), alone);
  }
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Folder f("spend-" + std::to_string(round));
    f.play("Level3", json::array(), 2);
    {
      auto s = f.store();
      s->setInt("Money", 40);  // one purchase of 30
      s->setInt("LevelAttempts_3", 1);  // both runs are at least the second attempt
    }
    Background a(f.args("Level3", buyLevel3(), 400, "a")), b(f.args("Level3", buyLevel3(), 400, "b"));
    EXPECT_EQ(a.wait(), 0);
    EXPECT_EQ(b.wait(), 0);
    const int bought = (f.report("a")["scene"] == "Level4") + (f.report("b")["scene"] == "Level4");
    EXPECT_EQ(bought, 1);
    EXPECT_EQ(f.money(), 40 - 30 * bought);
  }
}
