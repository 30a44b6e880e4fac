/*
 * Runs the components that adapt a level's controls to its number and progress: each test builds a
 * small scene in code, runs one frame and checks what that frame hid, wrote or destroyed. The data
 * folder holds five levels, so 5 is the last.
 */
#include <gtest/gtest.h>

#include "levels/level.h"
#include "levels/level_db.h"
#include "levels/level_labels.h"
#include "levels/game_data.h"
#include "levels_support.h"
#include "platform/scene/engine.h"
#include "platform/storage/pref_store.h"
#include "platform/ui/graphic.h"

namespace {

struct LabelsTest : ::testing::Test {
  testing_levels::DataFolder data;
  engine::Engine eng;
  engine::PrefStore& prefs = eng.add(engine::PrefStore::openInMemory());
  // The folder member is already in place when this reset runs, and the destructor's reset comes
  // before the old folder is restored.
  LabelsTest() { cupful::LevelsData::ResetInstance(); }
  ~LabelsTest() override { cupful::LevelsData::ResetInstance(); }
  cupful::Level& level(int number) {
    auto& o = eng.scene().createObject("level");
    auto& l = o.addComponent<cupful::Level>();
    l.levelNumber = number;
    o.addComponent<cupful::LevelDB>();
    return l;
  }
};

}  // namespace

TEST_F(LabelsTest, NextButtonHidesOnlyOnTheLastLevel) {
  for (int number : {4, 5}) {
    // One engine per number, so that a scene holds a single Level.
    engine::Engine local;
    local.add(engine::PrefStore::openInMemory());
    auto& lo = local.scene().createObject("level");
    lo.addComponent<cupful::Level>().levelNumber = number;
    auto& next = local.scene().createObject("next");
    next.addComponent<cupful::DisableIfCurrentLevelIsLast>();
    local.frame();
    EXPECT_EQ(next.activeSelf(), number != 5) << "level " << number;
  }
  auto& alone = eng.scene().createObject("menuButton");
  alone.addComponent<cupful::DisableIfCurrentLevelIsLast>();
  eng.frame();
  EXPECT_TRUE(alone.activeSelf());  // no Level in the scene: nothing happens
}

TEST_F(LabelsTest, NumberLabelAppendsTheLevelNumber) {
  cupful::Level& l = level(3);
  auto& o = eng.scene().createObject("label");
  auto& text = o.addComponent<engine::Text>();
  text.text = "Level ";
  o.addComponent<cupful::LevelNumberText>().level = &l;
  eng.frame();
  EXPECT_EQ(text.text, "Level 3");
}

TEST_F(LabelsTest, CompletedLevelDestroysItsBeforePassControls) {
  prefs.setInt("LevelCompleted_2", 1);
  level(2);
  auto& hint = eng.scene().createObject("hint");
  hint.addComponent<cupful::DestroyIfCurrentLevelWasCompleted>();
  // Taken before the frame, because afterwards `hint` would refer to a destroyed object, while
  // this reference turns false.
  engine::Ref<engine::SceneObject> ref(&hint);
  eng.frame();
  EXPECT_FALSE(ref);
}
