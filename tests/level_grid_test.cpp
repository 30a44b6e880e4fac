// The level-select grid: which template each level's button is made from, the button labels,
// and the main menu's pages with 5, 30 and 60 levels.

#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/run.h"
#include "levels/game_data.h"
#include "levels/level_db.h"
#include "levels/level_grid.h"
#include "levels/navigation.h"
#include "levels_support.h"
#include "platform/data/data_assets.h"
#include "platform/platform.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"
#include "platform/storage/pref_store.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui_system.h"
#include "program_support.h"
#include "test_support.h"

namespace fs = std::filesystem;
using cupful::LevelGrid;

namespace {

// A grid in a code-built scene whose templates are objects named after their kind; the level
// templates hold a label with LevelButtonText.
struct GridTest : ::testing::Test {
  // `prefs` is initialised from `eng`, so `eng` must stay declared above it.
  engine::Engine eng;
  engine::PrefStore& prefs = eng.add(engine::PrefStore::openInMemory());
  // Shared, because the template test hands this same source to an engine of its own for each
  // case.
  std::shared_ptr<testing_support::CodeSceneSource> source = std::make_shared<testing_support::CodeSceneSource>();
  // The templates read this when a button is made, not when the fixture is built, so a test may
  // fill it any time before the first frame.
  std::vector<glm::vec2> customPositions;

  GridTest() {
    for (const char* kind : {"completed", "current", "closed"})
      source->templates[kind] = [this, kind](engine::StagedObjects& s) {
        // The button is named after its template, which lets kinds() tell from the children's
        // names which template each level took.
        engine::SceneObject& button = testing_support::stage(s, kind);
        engine::SceneObject& label = testing_support::stage(s, "label", &button);
        // A placeholder no level number can equal, so a label that was not filled in fails the
        // text check.
        label.addComponent<engine::Text>().text = "?";
        auto& text = label.addComponent<cupful::LevelButtonText>();
        text.customPositions = customPositions;
        text.characterSpacing20 = -7;
      };
    source->templates["endless"] = [](engine::StagedObjects& s) { testing_support::stage(s, "endless"); };
    eng.setSceneSource(source);
  }

  // Nothing is built here: the buttons appear on the next eng.frame(), so a test can still change
  // the fields of the returned grid before that. The LevelDB is created first, since the grid
  // takes the levels' progress from it.
  LevelGrid& grid(double buttons, bool infinity = false, bool openAll = false) {
    eng.scene().createObject("systems").addComponent<cupful::LevelDB>();
    auto& g = eng.scene().createObject("grid").addComponent<LevelGrid>();
    g.completedTemplate.name = "completed";
    g.currentTemplate.name = "current";
    g.closedTemplate.name = "closed";
    g.InfinityTemplate.name = "endless";
    g.levelButtonNumber = buttons;
    g.SpawnInfinity = infinity;
    g.openAllLevels = openAll;
    return g;
  }

  // The names of the grid's children, in order.
  static std::vector<std::string> kinds(const LevelGrid& g) {
    std::vector<std::string> out;
    for (const engine::SceneObject* c : g.transform().children()) out.push_back(c->name());
    return out;
  }
  // Levels count from 1 and children from 0. This holds because the endless button comes after the
  // levels; that button has no label, so `level` must be one of the numbered buttons.
  static const engine::Text& label(const LevelGrid& g, int level) {
    return *g.transform().children()[static_cast<size_t>(level - 1)]->transform().children()[0]->getComponent<engine::Text>();
  }
};

}  // namespace

// A completed level takes "completed". Of the others, level 1 and any level right after a
// completed one take "current", and the rest "closed". With 1 and 3 completed out of 6, levels 2
// and 4 are current and 5 and 6 closed. openAllLevels overrides this and makes each button
// "completed".
TEST_F(GridTest, EachLevelTakesTheTemplateOfItsProgress) {
  struct Case {
    const char* name;
    std::set<int> completed;
    double buttons;
    bool openAll;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"fresh install", {}, 5, false, {"current", "closed", "closed", "closed", "closed"}},
      {"1 and 3 completed", {1, 3}, 6, false, {"completed", "current", "completed", "current", "closed", "closed"}},
      {"a bought level 2 opens 3", {2}, 4, false, {"current", "completed", "current", "closed"}},
      {"openAllLevels", {2}, 3, true, {"completed", "completed", "completed"}},
      {"0.5 makes none", {}, 0.5, false, {}},
  };
  // Each case has its own engine and preferences, so neither the progress nor the grid of one case
  // can show up in the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Engine local;
    engine::PrefStore& p = local.add(engine::PrefStore::openInMemory());
    local.setSceneSource(source);
    // The progress is stored before the first frame, when the grid chooses its templates.
    for (int n : c.completed) p.setInt("LevelCompleted_" + std::to_string(n), 1);
    local.scene().createObject("systems").addComponent<cupful::LevelDB>();
    auto& g = local.scene().createObject("grid").addComponent<LevelGrid>();
    g.completedTemplate.name = "completed";
    g.currentTemplate.name = "current";
    g.closedTemplate.name = "closed";
    g.levelButtonNumber = c.buttons;
    g.openAllLevels = c.openAll;
    // One frame makes the buttons. The labels would need a second one, but this test looks at the
    // templates alone.
    local.frame();
    EXPECT_EQ(kinds(g), c.expected);
  }
}

// The count is cut down to a whole number, so 12.5 gives 12 levels, and the endless button makes
// 13 children. Level 1 is completed and level 2 current, which leaves 3 to 12, ten levels, closed.
TEST_F(GridTest, TwelveAndAHalfMakesTwelveAndTheEndlessButtonComesLastWithoutShiftingNumbers) {
  prefs.setInt("LevelCompleted_1", 1);
  LevelGrid& g = grid(12.5, true);
  eng.frame();
  eng.frame();  // the labels take their numbers on their own first frame
  const std::vector<std::string> k = kinds(g);
  ASSERT_EQ(k.size(), 13u);
  EXPECT_EQ(k.back(), "endless");
  EXPECT_EQ(std::count(k.begin(), k.end(), "closed"), 10);
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(label(g, n).text, std::to_string(n));
}

// The level number itself is the index, so with 10 entries level 1 takes entry 1, at (1, 101),
// level 9 takes entry 9, and entry 0 goes unused. Level 10 is already past the end and stays at
// the origin. The 21st button shows that the special spacing stops after level 20.
TEST_F(GridTest, LabelsTakeCustomPositionsBelowTheArrayLengthAndLevel20ItsSpacing) {
  customPositions.resize(10);
  for (size_t i = 0; i < customPositions.size(); ++i) customPositions[i] = {static_cast<float>(i), 100.0f + i};
  LevelGrid& g = grid(21);
  eng.frame();
  eng.frame();
  for (int n = 1; n <= 21; ++n) {
    SCOPED_TRACE(n);
    const glm::vec3 p = label(g, n).transform().localPosition();
    if (n < 10) EXPECT_EQ(p, glm::vec3(n, 100 + n, 0));
    else EXPECT_EQ(p, glm::vec3(0));
    EXPECT_EQ(label(g, n).characterSpacing, n == 20 ? -7 : 0);
  }
}

TEST_F(GridTest, WithoutLevelDbOnlyLevelOneIsOpenAndAHugeCountIsCapped) {
  auto& g = eng.scene().createObject("grid").addComponent<LevelGrid>();
  g.currentTemplate.name = "current";
  g.closedTemplate.name = "closed";
  g.levelButtonNumber = 1e12;
  // ButtonCount() is asked directly and the count is set back to 3 before any frame runs, so the
  // capped grid is not actually built.
  EXPECT_EQ(g.ButtonCount(), LevelGrid::MaxButtons);
  g.levelButtonNumber = 3;
  eng.frame();
  // With no progress to read, the grid still builds as on a fresh install, and the missing LevelDB
  // is reported in the log.
  EXPECT_EQ(kinds(g), (std::vector<std::string>{"current", "closed", "closed"}));
  EXPECT_TRUE(testing_levels::logged("LevelGrid on 'grid': the scene has no LevelDB"));
}

// ---------------------------------------------------------------- the main menu's pages

namespace {

// Runs the shipped menu scene on the full platform, unlike GridTest with its code-built one. The
// preferences are in memory, so each test starts without progress and leaves none behind.
// LevelsData is reset after the data folder is set, so no instance from an earlier test is used.
struct MenuTest : ::testing::Test {
  engine::Engine eng;
  engine::PrefStore* prefs = nullptr;
  MenuTest() {
    cupful::app::registerAllComponents();
    engine::DataAssets::setDirectory(fs::path(CUPFUL_ASSET_DIR) / "data");
    cupful::LevelsData::ResetInstance();
    prefs = &eng.add(engine::PrefStore::openInMemory());
    engine::PlatformConfig config;
    std::string error;
    EXPECT_TRUE(engine::installPlatform(eng, config, error)) << error;
  }

  // Loads the menu with `levels` level buttons and lets it build.
  LevelGrid& menu(int levels) {
    std::string error;
    EXPECT_TRUE(eng.loadSceneNow("MainMenu", &error)) << error;
    LevelGrid* g = eng.scene().find<LevelGrid>();
    EXPECT_NE(g, nullptr);
    // Set between the load and the first frame, so the grid builds with this count instead of the
    // one in the scene file.
    g->levelButtonNumber = levels;
    for (int i = 0; i < 40; ++i) eng.frame();  // long enough for a page slide to end
    return *g;
  }

  // Looked up on each call, because loading a scene replaces its objects and a kept pointer would
  // dangle.
  engine::PageView& pages() { return *eng.scene().find<engine::PageView>(); }
  engine::UISystem& ui() { return *eng.get<engine::UISystem>(); }

  // Which of the grid's children the pointer hits at their centres.
  std::vector<int> reachable(const LevelGrid& g) {
    // Gives child indices from 0, so level n appears as n - 1. A button counts when the topmost
    // hit at its centre is the button itself or a direct child such as its label. One on another
    // page, or covered by something else, is left out.
    std::vector<int> out;
    const auto& kids = g.transform().children();
    for (size_t i = 0; i < kids.size(); ++i) {
      const glm::vec2 c = kids[i]->getComponent<engine::RectTransform>()->pixelRect().center();
      engine::Graphic* hit = ui().raycast(c);
      if (hit && (&hit->gameObject() == kids[i] || hit->gameObject().transform().parent() == kids[i]))
        out.push_back(static_cast<int>(i));
    }
    return out;
  }
};

// The end is not included: range(0, 6) gives 0 to 5, and it is empty when `from` is not below
// `to`.
std::vector<int> range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i < to; ++i) v.push_back(i);
  return v;
}

}  // namespace

// Five levels and the endless button take 6 of a page's 20 cells, so there is nothing to turn to
// and both pager buttons are switched off.
TEST_F(MenuTest, FiveLevelsFitOnePageWithoutPagerControls) {
  LevelGrid& g = menu(5);
  EXPECT_EQ(pages().pageCount(), 1);
  EXPECT_EQ(reachable(g), range(0, 6));  // five levels and the endless button
  EXPECT_FALSE(pages().nextButton->gameObject().activeSelf());
  EXPECT_FALSE(pages().previousButton->gameObject().activeSelf());
}

TEST_F(MenuTest, ThirtyAndSixtyLevelsAreReachedPageByPage) {
  for (int levels : {30, 60}) {
    SCOPED_TRACE(levels);
    LevelGrid& g = menu(levels);
    // Division rounded up, at 20 cells a page: 30 levels give 50 / 20 = 2 pages and 60 give 80 /
    // 20 = 4, the fourth for the endless button alone.
    const int count = (levels + 1 + 19) / 20;  // the endless button needs a cell too
    ASSERT_EQ(pages().pageCount(), count);
    EXPECT_EQ(pages().currentPage(), 0);
    EXPECT_FALSE(pages().previousButton->interactable);
    std::vector<int> seen;
    for (int page = 0; page < count; ++page) {
      if (page > 0) {
        pages().nextButton->click();
        // The slide must end first, or the buttons' centres would be measured while the pages are
        // still moving.
        for (int i = 0; i < 40; ++i) eng.frame();
      }
      EXPECT_EQ(pages().currentPage(), page);
      // The last page is cut off after the endless button: with 30 levels, page 1 holds indices 20
      // to 30.
      EXPECT_EQ(reachable(g), range(page * 20, std::min(levels + 1, page * 20 + 20))) << "page " << page;
      EXPECT_EQ(pages().pageLabel->text, std::to_string(page + 1) + " / " + std::to_string(count));
    }
    EXPECT_FALSE(pages().nextButton->interactable);
    pages().previousButton->click();
    for (int i = 0; i < 40; ++i) eng.frame();
    EXPECT_EQ(pages().currentPage(), count - 2);
  }
}

// Without a level just left, the page is that of the first level not completed: after 19 it is
// level 20, index 19, page 0; after 20 it is index 20, page 1. With all 60 completed it is the
// endless button's page, index 60, page 3. A level just left wins over progress: Level27 is index
// 26, page 1, though 5 are completed.
TEST_F(MenuTest, MenuOpensOnThePageOfTheLevelJustLeftOrElseOfTheFirstOpenLevel) {
  struct Case {
    int completedUpTo;
    const char* left;  // the scene the menu was loaded from, if any
    int page;
  };
  const Case cases[] = {
      {0, nullptr, 0},          {19, nullptr, 0},       {20, nullptr, 1}, {45, nullptr, 2}, {60, nullptr, 3},
      {45, "Level3", 0},        {5, "Level27", 1},      {5, "InfinityMode", 3},
      {45, "KitShowcase", 2},  // not a level: the first open level's page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.completedUpTo) + " " + (c.left ? c.left : "-"));
    // The cases share one store, so the last one's progress must go before the next is written.
    prefs->deleteAll();
    for (int n = 1; n <= c.completedUpTo; ++n) prefs->setInt("LevelCompleted_" + std::to_string(n), 1);
    std::string error;
    if (c.left) {
      // Loading this scene first makes it the one the menu is entered from. Cases without one come
      // straight from the previous case's menu.
      EXPECT_TRUE(eng.loadSceneNow(c.left, &error)) << error;
    }
    menu(60);
    EXPECT_EQ(pages().currentPage(), c.page);
  }
}

TEST_F(MenuTest, AClosedButtonShakesAndLoadsNothing) {
  LevelGrid& g = menu(5);
  // Index 3 is level 4. With no progress just level 1 is open, so this button came from the closed
  // template.
  engine::SceneObject& closed = *g.transform().children()[3];
  EXPECT_EQ(closed.getComponent<cupful::LoadLevelBySiblingIndexOnClick>(), nullptr);
  closed.getComponent<engine::Button>()->click();
  // One frame is enough for the shake to move the button; the 60 below let it run out.
  eng.frame();
  EXPECT_NE(closed.transform().localPosition().x, 0.0f);  // shaking
  for (int i = 0; i < 60; ++i) eng.frame();
  EXPECT_EQ(eng.activeSceneName(), "MainMenu");
  EXPECT_NEAR(closed.transform().localPosition().x, 0.0f, 1e-3);  // and back in its cell
}

// ---------------------------------------------------------------- through the program

namespace {

// Where level `n`'s button of the menu lies, as fractions of the view from its top-left corner.
glm::vec2 menuButtonFraction(engine::Engine& eng, int n) {
  std::string error;
  EXPECT_TRUE(eng.loadSceneNow("MainMenu", &error)) << error;
  // The grid needs its first frames to make the buttons and lay them out; before that there is no
  // child to measure.
  for (int i = 0; i < 3; ++i) eng.frame();
  const LevelGrid* g = eng.scene().find<LevelGrid>();
  const engine::SceneObject* button = g->transform().children().at(static_cast<size_t>(n - 1));
  const engine::Screen& screen = *eng.get<engine::Screen>();
  const glm::vec2 c = button->getComponent<engine::RectTransform>()->pixelRect(screen).center();
  const engine::PixelRect v = screen.viewport();
  // The viewport need not start at the window's corner, so its origin is taken off before
  // dividing. A fraction fits the script's pointer events without depending on the pixel size of
  // this test's screen.
  return {(c.x - v.x) / v.w, (c.y - v.y) / v.h};
}

}  // namespace

// Level 1 won by its own script, then Menu, then a tap on level 2's button lands in Level2.
TEST_F(MenuTest, WinningLevelOneOpensLevelTwoFromTheGrid) {
  // Measured in this process, before the program runs, because the tap has to be written into the
  // script in advance. Progress changes a button's template, not its cell, so the place still
  // holds after the win.
  const glm::vec2 at = menuButtonFraction(eng, 2);
  std::ifstream in(fs::path(CUPFUL_TEST_DIR) / "levels" / "Level1.win.json");
  nlohmann::json script = nlohmann::json::parse(in);
  // The new events are timed from the script's last one, so a re-recorded win needs no change
  // here. If it ends at 20 s, Menu is clicked at 28, level 2 is pressed at 29 and released at
  // 29.05, and the run stops at 30.
  const double end = script["events"].back()["t"].get<double>();
  script["events"].push_back({{"t", end + 8}, {"click", "WinMenuButton"}});
  script["events"].push_back({{"t", end + 9}, {"pointer", "down"}, {"x", at.x}, {"y", at.y}});
  script["events"].push_back({{"t", end + 9.05}, {"pointer", "up"}});

  testing_support::ProgramRuns work("menu");
  const testing_support::PlayRun run =
      work.play({"--scene", "Level1", "--seconds", std::to_string(end + 10)}, nlohmann::ordered_json(script["events"]));
  ASSERT_EQ(run.program.status, 0) << run.program.output;
  const nlohmann::ordered_json& report = run.report;
  // Level2 can be reached this way just because the win was saved: otherwise its button would be a
  // closed one, which shakes and loads nothing.
  EXPECT_EQ(report["scenes"], nlohmann::ordered_json::array({"Level1", "MainMenu", "Level2"}));
  EXPECT_EQ(report["prefs"]["LevelCompleted_1"], 1);
  EXPECT_EQ(report["prefs"]["LastLevel_"], 2);
}
