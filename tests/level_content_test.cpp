// The authored levels themselves: every level scene loads, the level count matches the data,
// and each cup's authored area is the real area of its inside.

#include <gtest/gtest.h>

#include <filesystem>

#include <glm/gtc/quaternion.hpp>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/run.h"
#include "core/game_state_machine.h"
#include "core/game_triggers.h"
#include "cups/cup_calculators.h"
#include "cups/win_rules.h"
#include "economy/suggestions.h"
#include "shapes/spawn_starter.h"
#include "shapes/spawner.h"
#include "levels/game_data.h"
#include "levels/level.h"
#include "platform/data/data_assets.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/render/sprite_renderer.h"
#include "platform/platform.h"
#include "platform/scene/engine.h"
#include "platform/storage/pref_store.h"
#include "platform/storage/save_store.h"
#include "program_support.h"

namespace fs = std::filesystem;

namespace {
struct ContentTest : ::testing::Test {
  engine::Engine eng;
  ContentTest() {
    cupful::app::registerAllComponents();
    engine::DataAssets::setDirectory(fs::path(CUPFUL_ASSET_DIR) / "data");
    cupful::LevelsData::ResetInstance();
    eng.add(engine::PrefStore::openInMemory());
    engine::PlatformConfig config;
    std::string error;
    EXPECT_TRUE(engine::installPlatform(eng, config, error)) << error;
  }
};
}  // namespace

TEST_F(ContentTest, LevelScenesMatchTheLevelDataAndCupAreasAreMeasured) {
  const cupful::LevelsData* levels = cupful::LevelsData::Instance();
  ASSERT_NE(levels, nullptr);
  int scenes = 0;
  while (fs::exists(fs::path(CUPFUL_ASSET_DIR) / "scenes" / ("Level" + std::to_string(scenes + 1) + ".json"))) ++scenes;
  EXPECT_EQ(levels->levelsNumber, scenes);
  for (int n = 1; n <= scenes; ++n) {
    SCOPED_TRACE("Level" + std::to_string(n));
    std::string error;
    ASSERT_TRUE(eng.loadSceneNow("Level" + std::to_string(n), &error)) << error;
    auto* level = eng.scene().find<cupful::Level>();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->levelNumber, n);
    EXPECT_NE(levels->ForLevel(n), nullptr);
    auto cups = eng.scene().findAll<cupful::CupSquareCalculator>();
    // An open cup counts the shapes at rest anywhere: it has no inside to measure, and it
    // listens to the scene's one spawner.
    auto open = eng.scene().findAll<cupful::CupExpandedSquareCalculator>();
    EXPECT_NE(cups.empty(), open.empty()) << "ordinary cups or an open cup";
    for (auto* cup : open) {
      EXPECT_GT(cup->precalculatedCupSquare, 0);
      EXPECT_GT(cup->squareFactor, 0);
      EXPECT_LE(cup->squareFactor, 1);
      EXPECT_EQ(eng.scene().findAll<cupful::ShapeSpawnStarter>().size(), 1u);
    }
    for (auto* cup : cups) {
      // The inside is the cup's trigger box, scaled as the object is.
      auto* box = cup->getComponent<engine::BoxCollider2D>();
      ASSERT_TRUE(box && box->isTrigger());
      glm::vec3 s = cup->transform().lossyScale();
      const float area = box->size().x * std::abs(s.x) * box->size().y * std::abs(s.y);
      EXPECT_NEAR(cup->precalculatedCupSquare, area, 1e-3) << cup->gameObject().name();
      EXPECT_GT(cup->squareFactor, 0);
      EXPECT_LE(cup->squareFactor, 1);
    }
  }
  std::string error;
  EXPECT_TRUE(eng.loadSceneNow("MainMenu", &error)) << error;
}

// Lets a `shape` grown to `size` and turned `degrees` go at x from the spawner nearest it, `wait`
// seconds into the level, and plays 6 s: what went wrong ("" when it rests in a cup below the
// fill line and the level goes on).
static std::string dropOver(engine::Engine& eng, const std::string& scene, const std::string& shape, float size, float degrees,
                     float x, int wait) {
  std::string error;
  if (!eng.loadSceneNow(scene, &error)) return error;
  eng.frame();
  auto* machine = eng.scene().find<cupful::GameStateMachine>();
  machine->CurrentState(cupful::GameState::Running);
  for (int i = 0; i < wait * 60; ++i) eng.frame();
  float y = 0, best = 1e9f;
  for (auto* s : eng.scene().findAll<cupful::BaseSpawner>()) {
    const glm::vec3 at = s->gameObject().transform().position();
    if (std::abs(at.x - x) < best) best = std::abs(at.x - x), y = at.y;
  }
  engine::Engine::Pose pose;
  pose.position = {x, y, 0};
  pose.rotation = glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1));
  engine::SceneObject* o = eng.instantiate(shape, pose);
  if (!o) return "no " + shape;
  o->transform().setLocalScale({size, size, 1});
  for (int i = 0; i < 6 * 60; ++i) eng.frame();
  if (machine->CurrentState() == cupful::GameState::Lose) return "lost";
  const float line = eng.scene().find<cupful::CheckFullLine>()->gameObject().transform().position().y - 0.25f;
  if (o->transform().position().y > line) return "rests at " + std::to_string(o->transform().position().y) + ", over the fill line";
  float counted = 0;
  for (auto* cup : eng.scene().findAll<cupful::CupSquareCalculator>()) counted += cup->ShapesSquare();
  return counted > 0 ? "" : "no cup holds it";
}

// A bought hint must be true for whichever shape comes: each kind's outline, grown to its size
// and let go over the ghost from the spawner, falls into a cup and comes to rest below the fill
// line, at any angle the spin leaves it.
TEST_F(ContentTest, EveryHintOutlineIsASizeThatLandsInTheCup) {
  const int levels = cupful::LevelsData::Instance()->levelsNumber;
  int hints = 0;
  for (int n = 1; n <= levels; ++n) {
    const std::string scene = "Level" + std::to_string(n);
    std::string error;
    ASSERT_TRUE(eng.loadSceneNow(scene, &error)) << error;
    auto* hint = eng.scene().find<cupful::Hint>();
    if (!hint || !hint->hintObject.get()) continue;
    ++hints;
    hint->hintObject->setActive(true);
    auto* ghost = hint->hintObject->getComponent<cupful::GhostFollowsShape>();
    ASSERT_NE(ghost, nullptr) << scene;
    const float x = hint->hintObject->transform().position().x;
    const std::pair<engine::SceneObject*, const char*> kinds[] = {
        {ghost->square.get(), "ShapeSquare"}, {ghost->circle.get(), "ShapeCircle"}, {ghost->triangle.get(), "ShapeTriangle"}};
    std::vector<std::pair<std::string, float>> outlines;
    for (const auto& [outline, shape] : kinds) {
      ASSERT_NE(outline, nullptr) << scene;
      outlines.emplace_back(shape, outline->getComponent<engine::SpriteRenderer>()->size->x);
    }
    // Over moving obstacles there is a moment to let go: one of three, a second apart, must do.
    for (const auto& [shape, size] : outlines) {
      for (float degrees : {0.0f, 20.0f, 45.0f}) {
        std::string failed;
        for (int wait = 0; wait < 3 && (wait == 0 || !failed.empty()); ++wait) {
          failed = dropOver(eng, scene, shape, size, degrees, x, wait);
        }
        EXPECT_EQ(failed, "") << scene << ": a " << shape << " of " << size << " at " << degrees << "°";
      }
    }
  }
  EXPECT_GT(hints, 0);
}

// A level's marked object must survive: a shape let go over a vase breaks it and loses the
// level, saying so; one let go over a cup leaves it standing.
TEST_F(ContentTest, AShapeThatTouchesAVaseBreaksItAndLosesTheLevel) {
  const int levels = cupful::LevelsData::Instance()->levelsNumber;
  int vases = 0;
  for (int n = 1; n <= levels; ++n) {
    const std::string scene = "Level" + std::to_string(n);
    std::string error;
    ASSERT_TRUE(eng.loadSceneNow(scene, &error)) << error;
    const size_t marked = eng.scene().findAll<cupful::LoseGameOnDestroy>().size();
    if (marked == 0) continue;
    ++vases;
    // A small square, so it meets the vase and not a cup's rim beside it.
    const float vaseX = eng.scene().find<cupful::LoseGameOnDestroy>()->gameObject().transform().position().x;
    EXPECT_EQ(dropOver(eng, scene, "ShapeSquare", 0.5f, 0, vaseX, 0), "lost") << scene;
    EXPECT_EQ(eng.scene().find<cupful::GameStateMachine>()->LoseReason(), "A shape broke the glass vase.") << scene;
    EXPECT_EQ(eng.scene().findAll<cupful::LoseGameOnDestroy>().size(), marked - 1) << scene << ": the vase is gone";

    const float cupX = eng.scene().find<cupful::CupSquareCalculator>()->gameObject().transform().position().x;
    EXPECT_EQ(dropOver(eng, scene, "ShapeSquare", 0.8f, 0, cupX, 0), "") << scene;
    EXPECT_EQ(eng.scene().findAll<cupful::LoseGameOnDestroy>().size(), marked) << scene << ": every vase stands";
  }
  EXPECT_GE(vases, 2);
}

// Every scene file loads and plays its first frames without a warning or an error.
TEST_F(ContentTest, EverySceneStartsWithoutAWarning) {
  eng.emplace<engine::SaveStore>(*eng.get<engine::PrefStore>());  // the endless scenes keep a record
  for (const auto& entry : fs::directory_iterator(fs::path(CUPFUL_ASSET_DIR) / "scenes")) {
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    engine::Log::clear();
    std::string error;
    ASSERT_TRUE(eng.loadSceneNow(name, &error)) << error;
    for (int i = 0; i < 10; ++i) eng.frame();
    for (const auto& l : engine::Log::lines()) EXPECT_EQ(l.level, engine::LogLevel::Info) << l.text;
  }
}

// Every level has its win script (each is a LevelWin test, tests/scenarios/README.md) and its
// line in tests/levels/levels.json, which says what the win shows; nothing more.
TEST(LevelTestFiles, EveryLevelHasItsWinScriptAndManifestLine) {
  const fs::path dir = fs::path(CUPFUL_TEST_DIR) / "levels";
  std::ifstream in(dir / "levels.json");
  const nlohmann::json manifest = nlohmann::json::parse(in, nullptr, false);
  ASSERT_TRUE(manifest.is_array());
  std::vector<int> listed;
  for (const auto& level : manifest) listed.push_back(level["level"]);
  std::vector<int> expected;
  for (int n = 1; n <= testing_support::shippedLevelCount(); ++n) {
    expected.push_back(n);
    EXPECT_TRUE(fs::exists(dir / ("Level" + std::to_string(n) + ".win.json"))) << "Level" << n;
  }
  EXPECT_EQ(listed, expected);
  EXPECT_FALSE(fs::exists(dir / ("Level" + std::to_string(expected.size() + 1) + ".win.json")))
      << "a win script for a level the game's data does not have";
}
