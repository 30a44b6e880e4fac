// Stars for a win: the rule, the best kept in the data folder across runs, the win window's row
// and the grid's buttons, and every level's par against the proofs it comes from.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/run.h"
#include "core/game_state_machine.h"
#include "levels/game_data.h"
#include "levels/level_grid.h"
#include "levels/level_stars.h"
#include "platform/data/data_assets.h"
#include "platform/platform.h"
#include "platform/scene/engine.h"
#include "platform/storage/pref_store.h"
#include "platform/ui/graphic.h"
#include "program_support.h"
#include "test_support.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

Json readJson(const fs::path& path) {
  std::ifstream in(path);
  return Json::parse(in);
}

// How many of the row's stars show as earned; -1 when a star is in neither colour.
int earnedShown(const cupful::StarRow& row) {
  int earned = 0;
  for (const auto& ref : row.stars) {
    const engine::Graphic* star = ref.get();
    if (!star) return -1;
    if (star->color == row.earnedColor)
      ++earned;
    else if (!(star->color == row.emptyColor))
      return -1;
  }
  return earned;
}

// The shipped game's data and scenes, played in-process with the preferences in memory.
struct ShippedGame : ::testing::Test {
  engine::Engine eng;
  engine::PrefStore* prefs = nullptr;
  fs::path dataDir = fs::path(CUPFUL_ASSET_DIR) / "data";

  void SetUp() override {
    cupful::app::registerAllComponents();
    engine::DataAssets::setDirectory(dataDir);
    engine::DataAssets::clearCache();
    cupful::LevelsData::ResetInstance();
    prefs = &eng.add(engine::PrefStore::openInMemory());
    engine::PlatformConfig config;
    std::string error;
    ASSERT_TRUE(engine::installPlatform(eng, config, error)) << error;
  }
  void TearDown() override {
    engine::DataAssets::setDirectory(fs::path(CUPFUL_ASSET_DIR) / "data");
    engine::DataAssets::clearCache();
    cupful::LevelsData::ResetInstance();
  }
  void load(const std::string& scene) {
    std::string error;
    ASSERT_TRUE(eng.loadSceneNow(scene, &error)) << error;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) eng.frame();
  }
};

}  // namespace

TEST(Stars, RuleRatesPressesAgainstPar) {
  struct Case {
    int presses, par, stars;
  } cases[] = {
      {1, 3, 3}, {3, 3, 3}, {4, 3, 2}, {5, 3, 2}, {6, 3, 1}, {400, 3, 1},  // at, within 2 over, further over
      {0, 1, 3}, {3, 1, 2}, {4, 1, 1},                                    // a one-press level
      {2, 0, 0}, {2, -4, 0},                                              // no par: no stars
  };
  for (const Case& c : cases) EXPECT_EQ(cupful::StarsForWin(c.presses, c.par), c.stars) << c.presses << " presses, par " << c.par;
}

// Played by the program from one data folder, as a player's sessions: the best stars stay, a
// worse win never lowers them, and a nonsense stored value counts as none.
TEST(Stars, TheBestWinIsKeptInTheDataFolderAndNeverLowered) {
  const Json shipped = readJson(fs::path(CUPFUL_TEST_DIR) / "levels" / "Level1.win.json")["events"];
  const int par = readJson(fs::path(CUPFUL_ASSET_DIR) / "data" / "LevelsData.json")["levelDatas"][0]["par"].get<int>();
  const int presses = static_cast<int>(std::count_if(shipped.begin(), shipped.end(), [](const Json& e) { return e.value("pointer", "") == "down"; }));
  const int good = cupful::StarsForWin(presses, par), poor = cupful::StarsForWin(presses + 3, par);
  ASSERT_GT(good, poor) << "level 1's script and the same with three taps more must earn different stars";
  // The same win after three quick taps.
  Json slow = Json::array();
  for (double t : {0.2, 0.5, 0.8}) {
    slow.push_back({{"t", t}, {"pointer", "down"}, {"x", 0.15}, {"y", 0.4}});
    slow.push_back({{"t", t + 0.05}, {"pointer", "up"}});
  }
  for (Json e : shipped) {
    e["t"] = e["t"].get<double>() + 1.2;
    slow.push_back(e);
  }
  testing_support::ProgramRuns work("stars");
  fs::create_directories(work.data());
  engine::PrefStore::open(work.data() / "prefs.sqlite")->setText("LevelStars_1", "lots");

  struct Run {
    const char* what;
    const Json* events;
    int kept;
  } runs[] = {{"three presses more", &slow, poor}, {"the script", &shipped, good}, {"three presses more again", &slow, good}};
  for (const Run& r : runs) {
    const double end = (*r.events).back()["t"].get<double>() + 8;
    const testing_support::PlayRun run = work.play({"--scene", "Level1", "--seed", "0", "--seconds", std::to_string(end)}, *r.events);
    ASSERT_EQ(run.program.status, 0) << run.program.output;
    ASSERT_EQ(run.report["state"], "Win") << r.what << ": the script no longer wins level 1";
    EXPECT_EQ(run.report["prefs"]["LevelStars_1"], r.kept) << r.what;
  }
}

// The win window's row: the win's stars and its presses against par; a level without a par
// shows no row and keeps nothing.
TEST_F(ShippedGame, TheWinWindowShowsTheStarsOfTheWin) {
  load("Level1");
  frames(3);
  eng.scene().find<cupful::GameStateMachine>()->CurrentState(cupful::GameState::Win);
  frames(150);  // the window opens after 1.2 s, the stars pop in over the next second
  const cupful::StarRow* row = eng.scene().find<cupful::StarRow>();
  ASSERT_NE(row, nullptr) << "no star row shown on the win window";
  EXPECT_EQ(earnedShown(*row), 3);
  for (const auto& star : row->stars) EXPECT_NEAR(star->transform().localScale().x, 1.0f, 1e-3) << "the pop ends at full size";
  const engine::Text* caption = row->getComponent<cupful::WinStarsView>()->caption.get();
  ASSERT_NE(caption, nullptr);
  const int par = cupful::LevelsData::Instance()->ForLevel(1)->par;
  EXPECT_EQ(caption->text, "0 presses, par " + std::to_string(par));
  EXPECT_EQ(prefs->getInt("LevelStars_1"), 3);
}

TEST_F(ShippedGame, ALevelWithoutAParShowsNoStars) {
  // The shipped data with level 1's par taken away.
  const fs::path dir = fs::temp_directory_path() / ("cupful-stars-data-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::copy(dataDir, dir);
  Json levels = readJson(dir / "LevelsData.json");
  levels["levelDatas"][0].erase("par");
  std::ofstream(dir / "LevelsData.json") << levels.dump();
  engine::DataAssets::setDirectory(dir);
  engine::DataAssets::clearCache();
  cupful::LevelsData::ResetInstance();

  load("Level1");
  frames(3);
  eng.scene().find<cupful::GameStateMachine>()->CurrentState(cupful::GameState::Win);
  frames(150);
  EXPECT_EQ(eng.scene().find<cupful::StarRow>(), nullptr) << "the row stays hidden";
  EXPECT_FALSE(prefs->hasKey("LevelStars_1"));
  fs::remove_all(dir);
}

// The grid: each completed level's button shows its best stars; a level bought without a win
// shows none earned, and an open level's button has no row.
TEST_F(ShippedGame, TheGridShowsEachCompletedLevelsBestStars) {
  for (int n : {1, 2, 3}) prefs->setInt("LevelCompleted_" + std::to_string(n), 1);
  prefs->setInt("LevelStars_1", 3);
  prefs->setInt("LevelStars_2", 1);
  prefs->setInt("LevelStars_4", 2);  // not completed (a stale value): level 4 is the open one
  load("MainMenu");
  frames(5);
  const cupful::LevelGrid* grid = eng.scene().find<cupful::LevelGrid>();
  ASSERT_NE(grid, nullptr);
  const auto& buttons = grid->transform().children();
  ASSERT_GE(buttons.size(), 5u);
  const int expected[] = {3, 1, 0};
  for (int i = 0; i < 3; ++i) {
    const cupful::StarRow* row = buttons[static_cast<size_t>(i)]->getComponentInChildren<cupful::StarRow>();
    ASSERT_NE(row, nullptr) << "level " << i + 1;
    EXPECT_EQ(earnedShown(*row), expected[i]) << "level " << i + 1;
  }
  EXPECT_EQ(buttons[3]->getComponentInChildren<cupful::StarRow>(), nullptr) << "level 4 is open, not completed";
}

// A par is the fewest presses of the level's proven wins (its win script, and from
// difficulty.json the solver's proof on seed 3 and the looking player's median win), as
// tools/levels/measure_levels.py records it: so a three-star win is known to exist, and a
// re-measured level whose par was not recorded again fails here.
TEST(Stars, EveryLevelsParIsTheFewestPressesOfItsProvenWins) {
  const fs::path levels = fs::path(CUPFUL_TEST_DIR) / "levels";
  const Json data = readJson(fs::path(CUPFUL_ASSET_DIR) / "data" / "LevelsData.json");
  const Json table = readJson(levels / "difficulty.json");
  const int count = data["levelsNumber"].get<int>();
  ASSERT_EQ(static_cast<int>(data["levelDatas"].size()), count);
  for (int n = 1; n <= count; ++n) {
    int fewest = 0;
    const Json script = readJson(levels / ("Level" + std::to_string(n) + ".win.json"));
    for (const Json& e : script["events"])
      if (e.value("pointer", "") == "down") ++fewest;
    for (const Json& row : table["levels"])
      if (row["level"] == n) {
        if (row.contains("proof") && row["proof"].contains("presses")) fewest = std::min(fewest, row["proof"]["presses"].get<int>());
        if (row.contains("lookingPresses")) fewest = std::min(fewest, row["lookingPresses"].get<int>());
      }
    EXPECT_GE(fewest, 1) << "level " << n;
    EXPECT_EQ(data["levelDatas"][static_cast<size_t>(n - 1)].value("par", 0), fewest)
        << "level " << n << ": run tools/levels/measure_levels.py --stars and build/cupful author levels";
  }
}
