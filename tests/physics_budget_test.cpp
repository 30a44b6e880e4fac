// The collider budget: scenes refused at load, template copies refused at run time, and
// colliders left out of the world when they would pile up past it.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "test_support.h"

using engine::Physics2D;
using engine::SceneObject;
using testing_support::stage;

namespace {

constexpr size_t kCount = Physics2D::kColliderBudget;
// Boxes piled on one spot pair with each other: this many make just under the pair budget.
constexpr size_t kPile = 200;
static_assert(kPile * (kPile - 1) / 2 <= Physics2D::kPairBudget && (kPile + 1) * kPile / 2 > Physics2D::kPairBudget);

struct BudgetTest : ::testing::Test {
  std::shared_ptr<testing_support::CodeSceneSource> source = std::make_shared<testing_support::CodeSceneSource>();
  engine::Engine eng;
  Physics2D& physics = eng.emplace<Physics2D>();

  BudgetTest() {
    eng.setSceneSource(source);
    source->scenes["Empty"] = [](engine::StagedObjects&) {};
    engine::Log::clear();
  }
  // `n` unit boxes, side by side with gaps (`spread`) or all on one spot.
  static void boxes(engine::StagedObjects& s, size_t n, bool spread, bool dynamic = false) {
    for (size_t i = 0; i < n; ++i) {
      SceneObject& o = stage(s, "box" + std::to_string(i));
      if (spread) o.transform().setPosition({2.0f * static_cast<float>(i), 0, 0});
      if (dynamic) o.addComponent<engine::Rigidbody2D>().setBodyType(engine::BodyType::Dynamic);
      o.addComponent<engine::BoxCollider2D>();
    }
  }
  size_t errors(const std::string& text) const {
    return static_cast<size_t>(std::count_if(engine::Log::lines().begin(), engine::Log::lines().end(), [&](const auto& l) {
      return l.level == engine::LogLevel::Error && l.text.find(text) != std::string::npos;
    }));
  }
};

TEST_F(BudgetTest, ScenesPastTheBudgetAreRefusedAndTheCurrentOneStays) {
  struct Case {
    size_t n;
    bool spread;
    const char* refusal;  // nullptr: loads
  };
  const Case cases[] = {
      {kCount, true, nullptr},
      {kCount + 1, true, "scene 'S' has 4001 colliders; the collider budget is 4000 colliders and 20000 overlapping pairs"},
      {kPile, false, nullptr},
      {kPile + 1, false, "scene 'S' has colliders overlapping in more than 20000 pairs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    ASSERT_TRUE(eng.loadSceneNow("Empty"));
    source->scenes["S"] = [&c](engine::StagedObjects& s) { boxes(s, c.n, c.spread); };
    std::string error;
    EXPECT_EQ(eng.loadSceneNow("S", &error), c.refusal == nullptr);
    if (c.refusal) {
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
      EXPECT_EQ(eng.activeSceneName(), "Empty");
    } else {
      eng.frame();
      EXPECT_EQ(physics.load().colliders, c.n);
    }
  }
  // Colliders that never join the world cost nothing: switched off, or on inactive objects.
  source->scenes["Quiet"] = [](engine::StagedObjects& s) {
    boxes(s, kPile + 1, false);
    for (size_t i = 0; i < s.objects.size(); ++i) {
      if (i % 2) s.objects[i]->setActive(false);
      else s.objects[i]->getComponent<engine::BoxCollider2D>()->setEnabled(false);
    }
  };
  std::string error;
  EXPECT_TRUE(eng.loadSceneNow("Quiet", &error)) << error;
}

TEST_F(BudgetTest, CopiesPastTheBudgetAreNotMadeAndSaySoOnceAScene) {
  source->scenes["Full"] = [](engine::StagedObjects& s) { boxes(s, kCount - 10, true); };
  source->templates["Four"] = [](engine::StagedObjects& s) { boxes(s, 4, true); };
  source->templates["Pile"] = [](engine::StagedObjects& s) { boxes(s, kPile + 1, false); };
  source->templates["Plain"] = [](engine::StagedObjects& s) { stage(s, "plain"); };
  ASSERT_TRUE(eng.loadSceneNow("Full"));
  EXPECT_NE(eng.instantiate("Four"), nullptr);
  EXPECT_NE(eng.instantiate("Four"), nullptr);
  EXPECT_EQ(eng.instantiate("Four"), nullptr) << "4002 colliders";
  EXPECT_EQ(eng.instantiate("Four"), nullptr);
  EXPECT_NE(eng.instantiate("Plain"), nullptr) << "a copy without colliders is always made";
  EXPECT_EQ(errors("template 'Four' not instantiated: its 4 colliders would bring the world to 4002"), 1u);

  // A pile inside one copy is judged where it stands, whatever the world holds.
  ASSERT_TRUE(eng.loadSceneNow("Empty"));
  engine::Log::clear();
  EXPECT_EQ(eng.instantiate("Pile"), nullptr);
  EXPECT_EQ(errors("template 'Pile' not instantiated: its colliders overlap in more than 20000 pairs"), 1u);
}

TEST_F(BudgetTest, CollidersPilingUpAtAStepAreLeftOutOfTheWorld) {
  // Copies placed on one spot after they were made, and boxes added by code: each alone is
  // fine, together they would pass the pair budget.
  source->templates["Box"] = [](engine::StagedObjects& s) {
    stage(s, "box").addComponent<engine::Rigidbody2D>().setBodyType(engine::BodyType::Dynamic);
    s.objects[0]->addComponent<engine::BoxCollider2D>();
  };
  ASSERT_TRUE(eng.loadSceneNow("Empty"));
  for (size_t i = 0; i < kPile - 50; ++i) {
    SceneObject* copy = eng.instantiate("Box");
    ASSERT_NE(copy, nullptr);
    copy->transform().setPosition({5, 5, 0});
  }
  for (size_t i = 0; i < 100; ++i) {
    SceneObject& o = eng.scene().createObject("byCode");
    o.transform().setPosition({5, 5, 0});
    o.addComponent<engine::Rigidbody2D>().setBodyType(engine::BodyType::Dynamic);
    o.addComponent<engine::BoxCollider2D>();
  }
  eng.frame();
  EXPECT_EQ(physics.load().colliders, kPile);
  EXPECT_EQ(errors("Physics2D: 50 colliders left out of the world in scene 'Empty' (the first on 'byCode')"), 1u);
  EXPECT_NE(eng.scene().findObject("byCode"), nullptr) << "the objects stay, without shapes";
  // Later steps neither let them in nor say it again.
  for (int i = 0; i < 3; ++i) eng.frame();
  EXPECT_EQ(physics.load().colliders, kPile);
  EXPECT_EQ(errors("colliders left out of the world"), 1u);
}

}  // namespace
