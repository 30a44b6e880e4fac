/*
 * Checks how a level's win and lose windows, reward label and tip react to the end of a level and
 * to repeated visits. The fixture registers a scene builder once, and each enter() runs it again,
 * so objects are new on every entry while the preferences, held by the engine, carry over. Tests
 * therefore set the fixture's fields and preferences before enter(), then drive the state machine
 * and read which objects are active or still exist.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/game_state_machine.h"
#include "levels/level.h"
#include "levels/level_db.h"
#include "levels/player_db.h"
#include "levels/windows.h"
#include "levels_support.h"
#include "platform/scene/engine.h"
#include "platform/storage/pref_store.h"
#include "platform/ui/graphic.h"
#include "test_support.h"

using cupful::GameState;
using cupful::GameStateMachine;
using cupful::LoseWindowHandler;
using engine::SceneObject;
using testing_support::stage;

namespace {

// Stands in for the suggestion window: on a loss it takes the lose window's place; Close()
// gives it back.
struct SuggestionStandIn : cupful::GameStateListener {
  // Works in either listening order: if the handler has already opened its window, the close shuts
  // it; if the handler hears the loss later, the cleared flag blocks the opening.
  void OnGameLose() override {
    handler()->canOpen = false;
    handler()->CloseLoseWindow();
  }
  void Close() {
    // The flag has to be set first, since OpenLoseWindow() does nothing while it is false.
    handler()->canOpen = true;
    handler()->OpenLoseWindow();
  }
  // Looked up on each call, so no pointer is kept from a scene that has been replaced.
  LoseWindowHandler* handler() const { return scene().find<LoseWindowHandler>(); }
};

// A level scene (level 4 unless told) with its state machine, progress, both windows
// (inactive), a reward label and a tip.
struct WindowsTest : ::testing::Test {
  testing_levels::DataFolder data;
  std::shared_ptr<testing_support::CodeSceneSource> source = std::make_shared<testing_support::CodeSceneSource>();
  engine::Engine eng;
  engine::PrefStore& prefs = eng.add(engine::PrefStore::openInMemory());
  // The scene builder reads these three fields while it runs, so a change takes effect at the next
  // enter().
  int attemptsToShow = 3;
  bool suggestionFirst = false, withSuggestion = false;

  WindowsTest() {
    eng.setSceneSource(source);
    source->scenes["Level4"] = [this](engine::StagedObjects& s) {
      if (withSuggestion && suggestionFirst) stage(s, "Suggestion").addComponent<SuggestionStandIn>();
      stage(s, "Machine").addComponent<GameStateMachine>();
      SceneObject& level = stage(s, "Level");
      level.addComponent<cupful::Level>().levelNumber = 4;
      level.addComponent<cupful::LevelDB>();
      level.addComponent<cupful::PlayerDB>();
      SceneObject& win = stage(s, "WinWindow");
      SceneObject& lose = stage(s, "LoseWindow");
      win.setActive(false);
      lose.setActive(false);
      stage(s, "Windows").addComponent<cupful::WinWindowHandler>().winWindow = engine::Ref<SceneObject>(&win);
      stage(s, "LoseHandler").addComponent<LoseWindowHandler>().loseWindow = engine::Ref<SceneObject>(&lose);
      // Staged under the inactive win window, so the label does not start until a win opens it.
      SceneObject& label = stage(s, "Reward", &win);
      label.addComponent<engine::Text>();
      label.addComponent<cupful::LevelCompletionRewardText>().shownWith = {engine::Ref<SceneObject>(&stage(s, "RewardCaption", &win))};
      stage(s, "Tip").addComponent<cupful::ShowTipAfterAttempts>().attemptsToShow = attemptsToShow;
      if (withSuggestion && !suggestionFirst) stage(s, "Suggestion").addComponent<SuggestionStandIn>();
    };
  }

  void enter() {
    std::string error;
    ASSERT_TRUE(eng.loadSceneNow("Level4", &error)) << error;
    eng.frame();
    eng.frame();  // destructions requested on the first frame are done at its end
  }
  SceneObject* object(const char* name) { return eng.scene().findObject(name); }
  // Reads the window's own flag; the name must exist in the scene, as the lookup's result is used
  // unchecked.
  bool open(const char* window) { return object(window)->activeSelf(); }
  void state(GameState s) { eng.scene().find<GameStateMachine>()->CurrentState(s); }
};

}  // namespace

TEST_F(WindowsTest, TheEndOfALevelOpensItsOwnWindowOnly) {
  struct Case {
    GameState end;
    bool win, lose;
  };
  for (const Case& c : {Case{GameState::Win, true, false}, Case{GameState::Lose, false, true}}) {
    enter();
    EXPECT_FALSE(open("WinWindow"));
    EXPECT_FALSE(open("LoseWindow"));
    state(GameState::Running);
    state(c.end);
    // Were this second ending accepted, both windows would end up open and one of the checks below
    // would fail.
    state(c.end == GameState::Win ? GameState::Lose : GameState::Win);  // refused by the machine
    EXPECT_EQ(open("WinWindow"), c.win);
    EXPECT_EQ(open("LoseWindow"), c.lose);
  }
}

TEST_F(WindowsTest, ASuggestionWindowTakesTheLoseWindowsPlaceWhicheverHearsTheLossFirst) {
  withSuggestion = true;
  for (bool first : {true, false}) {
    suggestionFirst = first;
    enter();
    state(GameState::Lose);
    EXPECT_FALSE(open("LoseWindow")) << "suggestion first: " << first;
    object("LoseHandler")->getComponent<LoseWindowHandler>()->OpenLoseWindow();  // blocked while it stands in
    EXPECT_FALSE(open("LoseWindow"));
    object("Suggestion")->getComponent<SuggestionStandIn>()->Close();
    EXPECT_TRUE(open("LoseWindow")) << "suggestion first: " << first;
  }
}

TEST_F(WindowsTest, RewardLabelShowsTheRewardOnlyWhenThisWinPaysIt) {
  for (bool completedBefore : {false, true}) {
    // Set before entering, so the level counts as completed when the win arrives. The uncompleted
    // case has to run first because the preference stays set.
    if (completedBefore) prefs.setInt("LevelCompleted_4", 1);
    enter();
    state(GameState::Win);
    eng.frame();  // the label starts once the window is open
    EXPECT_EQ(object("Reward")->activeSelf(), !completedBefore);
    EXPECT_EQ(object("RewardCaption")->activeSelf(), !completedBefore);
    if (!completedBefore) EXPECT_EQ(object("Reward")->getComponent<engine::Text>()->text, "+25");
  }
}

TEST_F(WindowsTest, TipIsShownFromItsAttemptOn) {
  struct Case {
    int attemptsToShow;
    std::vector<bool> shownOnEntry;  // entries 1, 2, 3…
  };
  // With 3, entries 1 and 2 hide the tip and entries 3 and 4 show it; 0 behaves like 1, showing it
  // from the first entry.
  const Case cases[] = {{3, {false, false, true, true}}, {1, {true, true}}, {0, {true}}};
  for (const Case& c : cases) {
    // Attempts are remembered between entries, so without this the second case would start at its
    // fifth attempt, not its first.
    prefs.deleteAll();
    attemptsToShow = c.attemptsToShow;
    for (size_t entry = 0; entry < c.shownOnEntry.size(); ++entry) {
      enter();
      // A tip that is not due is destroyed, not just deactivated, so the lookup gives null.
      EXPECT_EQ(object("Tip") != nullptr, c.shownOnEntry[entry])
          << "attemptsToShow " << c.attemptsToShow << ", entry " << entry + 1;
    }
  }
}
