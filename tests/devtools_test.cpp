// The in-game test runner (counts, texts, log lines) and the screenshot maker (numbered files,
// folders, the stored number), in code-built scenes and through the real program.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "core/game_state_machine.h"
#include "devtools/screenshot_maker.h"
#include "devtools/test_runner.h"
#include "levels/game_data.h"
#include "levels_support.h"
#include "platform/scene/engine.h"
#include "platform/storage/data_folder.h"
#include "platform/ui/graphic.h"
#include "test_support.h"

namespace fs = std::filesystem;
using cupful::GameState;
using engine::SceneObject;
using testing_levels::logged;
using testing_support::stage;

namespace {

// A test scene built in code: the state machine, the three test components and the two count
// texts with their logger.
struct TestRunnerScene : ::testing::Test {
  // Members are destroyed in reverse order: the engine goes first, then the scene source and the
  // data folder it was built on. The scene builders capture this, so the engine must not outlive
  // the fixture.
  testing_levels::DataFolder data;
  std::shared_ptr<testing_support::CodeSceneSource> source = std::make_shared<testing_support::CodeSceneSource>();
  engine::Engine eng;
  // Read by the "Tests" builder at each load, not when the fixture is made, so a test sets it
  // before enter().
  bool machineStartsInWin = false;

  TestRunnerScene() {
    eng.setSceneSource(source);
    source->scenes["Empty"] = [](engine::StagedObjects&) {};
    source->scenes["Tests"] = [this](engine::StagedObjects& s) {
      auto& machine = stage(s, "Machine").addComponent<cupful::GameStateMachine>();
      // Putting the machine in Win before the test components run makes the GameStateMachine check
      // the one that fails, which gives 3 of 4.
      if (machineStartsInWin) machine.CurrentState(GameState::Win);
      SceneObject& tests = stage(s, "Tests");
      tests.addComponent<cupful::TestManager>();
      tests.addComponent<cupful::CoreTests>();
      tests.addComponent<cupful::RandomTests>();
      tests.addComponent<cupful::AwakeTest>();
      auto& passed = stage(s, "Passed").addComponent<engine::Text>();
      auto& failed = stage(s, "Failed").addComponent<engine::Text>();
      auto& logger = stage(s, "Logger").addComponent<cupful::TestManagerLogger>();
      // The logger writes to these two texts, so both are staged before the references are made.
      logger.passedText = engine::Ref<engine::Text>(&passed);
      logger.failedText = engine::Ref<engine::Text>(&failed);
    };
  }
  // The log is cleared first so that logged() finds only lines of this load, and one frame runs
  // before the texts are read. A failed ASSERT_TRUE here leaves enter() only; the calling test
  // goes on.
  void enter() {
    engine::Log::clear();
    std::string error;
    ASSERT_TRUE(eng.loadSceneNow("Tests", &error)) << error;
    eng.frame();
  }
  // The result is dereferenced unchecked, so the name must exist in the loaded scene. Inactive
  // objects are found too: the all-pass case asks for "Failed" while it is hidden.
  SceneObject& object(const char* name) { return *eng.scene().findObject(name); }
  std::string text(const char* name) { return object(name).getComponent<engine::Text>()->text; }
  cupful::TestManager& manager() { return *eng.scene().find<cupful::TestManager>(); }
};

TEST_F(TestRunnerScene, CountsShowOnScreenAndEachResultIsLogged) {
  struct Case {
    const char* name;
    const char* gameData;
    bool startsInWin;
    const char* passed;
    const char* failed;  // nullptr: the failed text is hidden
    const char* failedLine;
  };
  // The scene reports 4 tests in each case, so passed and failed add up to 4: each of the last two
  // rows breaks one check, giving 3 and 1.
  const Case cases[] = {
      {"all pass", R"({"defaultFixedDeltaTime": 0.02})", false, "Passed: 4 / 4", nullptr, nullptr},
      {"no usable GameData", R"({"defaultFixedDeltaTime": -1})", false, "Passed: 3 / 4", "Failed: 1 / 4",
       "<color=red> Failed: GameData exists</color>"},
      {"machine already won", R"({"defaultFixedDeltaTime": 0.02})", true, "Passed: 3 / 4", "Failed: 1 / 4",
       "<color=red> Failed: GameStateMachine works</color>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The new settings are written and the old instance reset before enter(), so the load meets
    // this row's data and not what an earlier row left behind.
    data.write("GameData", c.gameData);
    cupful::GameData::ResetInstance();
    machineStartsInWin = c.startsInWin;
    enter();
    EXPECT_EQ(text("Passed"), c.passed);
    EXPECT_EQ(object("Failed").activeSelf(), c.failed != nullptr);
    if (c.failed) {
      EXPECT_EQ(text("Failed"), c.failed);
    }
    if (c.failedLine) {
      EXPECT_TRUE(logged(c.failedLine));
    }
    // Expected in each of the three cases, so the scene-load check is shown to pass on the second
    // and third load as well as the first.
    EXPECT_TRUE(logged("<color=green> Passed: The creation step runs at every scene load</color>"));
    // The state machine was driven to Win and back to Running by the core tests.
    EXPECT_EQ(eng.scene().find<cupful::GameStateMachine>()->CurrentState(), GameState::Running);
  }
  // The instance is shared beyond this fixture; without the reset the last row's settings would
  // stay for tests that run later in the same process.
  cupful::GameData::ResetInstance();
}

TEST_F(TestRunnerScene, UnreportedAndTwiceReportedTestsAndTheFinishLine) {
  enter();
  // Creating a test raises the total at once, from 4 to 5, while the passed count stays at 4
  // because nothing was reported.
  auto silent = manager().CreateTest("never reported");
  EXPECT_EQ(text("Passed"), "Passed: 4 / 5");
  auto twice = manager().CreateTest("twice");
  // The first report brings the passed count from 4 to 5, and the later false does not take it
  // back. Passed and failed then add up to the 6 created tests.
  twice->IsSuccess(true);
  twice->IsSuccess(false);
  EXPECT_EQ(manager().TestNumber(), 6);
  EXPECT_EQ(manager().Passed(), 5);
  EXPECT_EQ(manager().Failed(), 1);
  EXPECT_EQ(text("Failed"), "Failed: 1 / 6");

  std::string error;
  ASSERT_TRUE(eng.loadSceneNow("Empty", &error)) << error;
  EXPECT_TRUE(logged("<color=darkblue>SCENE FINISH</color>"));
  twice->IsSuccess(true);  // the manager is gone: nothing is counted, nothing crashes
}

TEST(ScreenshotMakerFolder, PlainNamesUnderTheBaseDirectory) {
  testing_levels::DataFolder data;
  engine::Engine eng;
  // Two folders are in play: data holds the settings asset, while this engine service gives the
  // player's folder, the base used when the settings name none.
  eng.emplace<engine::DataFolder>("/tmp/player");
  struct Case {
    const char* settings;  // nullptr: no settings asset
    const char* folderName;
    const char* path;      // nullptr: refused
    const char* error;
  };
  // Without a base the path is the player's folder, then "screenshots", then the name; an empty
  // name ends at "screenshots". A base from the settings gets no "screenshots" step. "x.." is
  // refused although it would not climb a folder, so the rule is wider than the exact name "..".
  const Case cases[] = {
      {nullptr, "shots", "/tmp/player/screenshots/shots", ""},
      {R"({"baseDirectory": ""})", "", "/tmp/player/screenshots", ""},
      {R"({"baseDirectory": "/srv/captures"})", "level1", "/srv/captures/level1", ""},
      {R"({"baseDirectory": "captures"})", "a", nullptr, "not an absolute folder"},
      {R"({"baseDirectory": 3})", "a", nullptr, "not a text"},
      {nullptr, "a/b", nullptr, "not a plain name"},
      {nullptr, "..", nullptr, "not a plain name"},
      {nullptr, "x..", nullptr, "not a plain name"},
      {nullptr, "a\\b", nullptr, "not a plain name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folderName);
    // Settings written by an earlier row would still apply, so rows without any remove the asset.
    if (c.settings) data.write("ScreenshotSettings", c.settings);
    else data.remove("ScreenshotSettings");
    std::string error;
    auto folder = cupful::ScreenshotMaker::TargetFolder(eng, c.folderName, error);
    if (c.path) {
      ASSERT_TRUE(folder) << error;
      EXPECT_EQ(*folder, fs::path(c.path));
    } else {
      EXPECT_FALSE(folder);
      // Only a part of the message is compared, so the rest of its wording can change freely.
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

}  // namespace
