/*
 * Exercises health, timed death, usable bonuses and contact triggers on a real engine instead of
 * mocks. The health tests share a fixture whose clock steps by a fixed amount and whose journal
 * records raised events in order, so one comparison checks both which events came and their
 * sequence. Where a component reads its settings on activation, the object is switched off,
 * configured and switched on again. Killed objects vanish only when a frame runs, so tests hold a
 * Ref and check it after stepping the engine.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "gameplay/activator.h"
#include "gameplay/health.h"
#include "gameplay/lifetimer.h"
#include "gameplay/usable.h"
#include "platform/data/data_assets.h"
#include "platform/log/log.h"
#include "platform/math/random.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/scene/engine.h"
#include "shapes/shape.h"

using cupful::Health;
using testing::ElementsAre;

namespace {

// Matches whole lines only, so a message with extra text around it does not count.
size_t countLogged(const std::string& text) {
  size_t n = 0;
  for (auto& l : engine::Log::lines()) n += l.text == text;
  return n;
}

// A health on one object, with its events written into a journal.
struct HealthTest : ::testing::Test {
  // Each frame is 0.25 s, so lifetimes convert exactly to frames. This member must stay above
  // attacker, whose initializer uses it.
  engine::Engine eng{std::make_unique<engine::FixedClock>(0.25)};
  std::vector<std::string> journal;
  engine::SceneObject& attacker = eng.scene().createObject("attacker");

  template <class H = Health>
  H& watch(H& h) {
    h.Damaged.subscribe([this, &h](engine::SceneObject* by) {
      // The health is read while the event runs, so the journal shows what the handler sees, not
      // the result of the hit.
      journal.push_back("damaged by " + (by ? by->name() : std::string("none")) + " at " +
                        std::to_string(int(h.CurrentHP())));
    });
    h.Destroyed.subscribe([this] { journal.push_back("destroyed"); });
    return h;
  }
  // An object staged inactive so its authored maximum is in place before awake().
  Health& makeHealth(float authoredMax, const char* name = "target") {
    engine::SceneObject& o = eng.scene().createObject(name);
    o.setActive(false);
    auto& h = o.addComponent<Health>();
    h.maxHP = authoredMax;
    o.setActive(true);
    return watch(h);
  }
  // Frames run while `o` still exists afterwards, up to 20.
  int framesAlive(engine::SceneObject& o) {
    // The Ref turns false once the object is gone; `o` itself must not be used after that.
    engine::Ref<engine::SceneObject> ref(&o);
    int frames = 0;
    while (ref && frames < 20) {
      eng.frame();
      // The frame that removes the object is not counted: removal in frame 8 returns 7. A result
      // of 20 means it outlived the whole run.
      if (ref) ++frames;
    }
    return frames;
  }
};

}  // namespace

TEST_F(HealthTest, HitsCountDownToOneDeathAndLaterHitsAreIgnored) {
  Health& h = makeHealth(3);
  engine::Ref<engine::SceneObject> obj(&h.gameObject());
  EXPECT_EQ(h.CurrentHP(), 3);
  h.ApplyDamage(&attacker, 1);
  h.ApplyDamage(nullptr, 1);
  EXPECT_EQ(h.CurrentHP(), 1);
  EXPECT_EQ(h.LastAttacker(), nullptr);  // the last hit had no attacker
  h.ApplyDamage(&attacker, 1);
  h.ApplyDamage(&attacker, 1);  // already dead
  // The entries read 3 and 2 because handlers run before the subtraction. The third hit takes 1 to
  // 0 and raises only the destroyed event; the fourth adds nothing.
  EXPECT_THAT(journal, ElementsAre("damaged by attacker at 3", "damaged by none at 2", "destroyed"));
  EXPECT_EQ(h.CurrentHP(), 0);
  EXPECT_TRUE(obj);  // removed at the end of the frame
  eng.frame();
  EXPECT_FALSE(obj);
}

TEST_F(HealthTest, AnOverkillHitRaisesOnlyDestroyedAndRecordsItsAttacker) {
  Health& h = makeHealth(3);
  h.ApplyDamage(&attacker, 5);
  EXPECT_THAT(journal, ElementsAre("destroyed"));
  EXPECT_EQ(h.LastAttacker(), &attacker);
  // Health is not clamped at zero: 3 - 5 leaves -2.
  EXPECT_EQ(h.CurrentHP(), -2);
}

TEST_F(HealthTest, HitsOfZeroOrLessChangeNothing) {
  Health& h = makeHealth(3);
  for (float d : {0.0f, -1.0f}) h.ApplyDamage(&attacker, d);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(h.CurrentHP(), 3);
  EXPECT_EQ(h.LastAttacker(), nullptr);
}

TEST_F(HealthTest, DamagedHandlersSeeTheValuesFromBeforeTheHit) {
  Health& h = makeHealth(5);
  h.ApplyDamage(&attacker, 1);
  engine::SceneObject& second = eng.scene().createObject("second");
  std::string seen;
  // Subscribed after the first hit, so it sees only the second: 5 - 1 = 4 with the earlier
  // attacker still recorded. Afterwards health is 2 and the attacker is the new one.
  h.Damaged.subscribe([&](engine::SceneObject*) {
    seen = std::to_string(int(h.CurrentHP())) + "/" + (h.LastAttacker() ? h.LastAttacker()->name() : "none");
  });
  h.ApplyDamage(&second, 2);
  EXPECT_EQ(seen, "4/attacker");
  EXPECT_EQ(h.CurrentHP(), 2);
  EXPECT_EQ(h.LastAttacker(), &second);
}

TEST_F(HealthTest, AMaximumOfZeroOrLessIsLoggedOnceAndBecomesOne) {
  struct Case {
    float max;
    const char* line;
  };
  const Case cases[] = {{0, "Max HP Must be more than 0! But you have 0"},
                        {-2.5f, "Max HP Must be more than 0! But you have -2.5"}};
  for (const Case& c : cases) {
    // The log is shared between cases, so it is emptied to make the count of one belong to this
    // case.
    engine::Log::clear();
    Health& h = makeHealth(c.max);
    EXPECT_EQ(countLogged(c.line), 1u) << c.line;
    EXPECT_EQ(h.MaxHP(), 1);
    EXPECT_EQ(h.CurrentHP(), 1);
  }
}

TEST_F(HealthTest, SettingTheMaximumRefills) {
  Health& h = makeHealth(4);
  h.ApplyDamage(&attacker, 3);
  h.MaxHP(6);
  // The refill goes to the new maximum, not up by the difference: health was 1 and becomes 6, not
  // 3.
  EXPECT_EQ(h.CurrentHP(), 6);
}

TEST_F(HealthTest, DataAssetHealthTakesItsMaximumFromTheAsset) {
  // The asset directory is global state, so it is saved here and put back at the end for later
  // tests.
  const auto oldDir = engine::DataAssets::directory();
  const auto dir = std::filesystem::temp_directory_path() / ("cupful-health-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "Crate.json") << R"({"hp": 4})";
  std::ofstream(dir / "Ghost.json") << R"({"hp": 0})";
  engine::DataAssets::setDirectory(dir);
  struct Case {
    const char* asset;
    float max;
  };
  // An asset with no file ends like one with 0 hp: the same logged line and a maximum of 1.
  for (const Case& c : {Case{"Crate", 4}, Case{"Ghost", 1}, Case{"Missing", 1}}) {
    engine::Log::clear();
    engine::SceneObject& o = eng.scene().createObject(c.asset);
    o.setActive(false);
    auto& h = o.addComponent<cupful::SOHealth>();
    h.data = c.asset;
    o.setActive(true);
    EXPECT_EQ(h.MaxHP(), c.max) << c.asset;
    EXPECT_EQ(h.CurrentHP(), c.max) << c.asset;
    if (c.max == 1) {
      EXPECT_EQ(countLogged("Max HP Must be more than 0! But you have 0"), 1u) << c.asset;
    }
  }
  engine::DataAssets::setDirectory(oldDir);
  std::filesystem::remove_all(dir);
}

TEST_F(HealthTest, LifetimerDestroysThroughTheHealthWhenItsTimeIsUp) {
  struct Case {
    float min, max;
    int framesAlive;  // at 0.25 s per frame; -1: never destroyed
  };
  // 2 s is 8 frames of 0.25 s, and the object goes in the eighth, leaving 7 alive; 0.5 s leaves 1.
  // A maximum of 0 turns the timer off, even with a negative minimum.
  const Case cases[] = {{2, 2, 7}, {0, 0, -1}, {-1, 0, -1}, {0.5f, 0.5f, 1}};
  for (const Case& c : cases) {
    journal.clear();
    engine::SceneObject& o = eng.scene().createObject("timed");
    o.setActive(false);
    auto& h = o.addComponent<Health>();
    auto& t = o.addComponent<cupful::Lifetimer>();
    t.minLifetime = c.min;
    t.maxLifetime = c.max;
    o.setActive(true);
    watch(h);
    engine::Ref<engine::SceneObject> ref(&o);
    const int frames = framesAlive(o);
    if (c.framesAlive < 0) {
      EXPECT_TRUE(ref) << c.min << ".." << c.max;
      EXPECT_TRUE(journal.empty());
      // This object survived its 20 frames, so it is removed by hand, and the extra frame carries
      // that out before the next case.
      eng.destroy(o);
      eng.frame();
    } else {
      EXPECT_EQ(frames, c.framesAlive) << c.min << ".." << c.max;
      EXPECT_THAT(journal, ElementsAre("destroyed"));
    }
  }
}

TEST_F(HealthTest, LifetimerDrawsItsLifetimeInsideTheRange) {
  // A fixed seed makes the ten draws the same on every run.
  engine::Random::seed(21);
  for (int i = 0; i < 10; ++i) {
    engine::SceneObject& o = eng.scene().createObject("timed");
    o.setActive(false);
    auto& t = o.addComponent<cupful::Lifetimer>();
    t.minLifetime = 1;
    t.maxLifetime = 2;
    o.setActive(true);
    const int frames = framesAlive(o);
    EXPECT_GE(frames, 3);  // died after 1 s at the earliest (due in frame 4 at 0.25 s/frame)
    EXPECT_LE(frames, 7);  // and by 2 s at the latest
  }
}

namespace {
// Writes into the same journal as the health events, so the order of effect and death can be
// compared. The pointer must be set before the bonus is used, as Effect() dereferences it.
struct CountingBonus : cupful::Bonus {
  std::vector<std::string>* journal = nullptr;
  void Effect() override { journal->push_back("effect"); }
};
}  // namespace

TEST_F(HealthTest, BonusAppliesItsEffectThenDiesThroughItsHealth) {
  Health& h = makeHealth(2, "bonus");
  auto& bonus = h.gameObject().addComponent<CountingBonus>();
  bonus.journal = &journal;
  engine::Ref<engine::SceneObject> ref(&h.gameObject());
  cupful::IUsable& item = bonus;
  item.Use();
  // No damaged entry appears although health was 2, so using the bonus kills in a single hit.
  EXPECT_THAT(journal, ElementsAre("effect", "destroyed"));
  EXPECT_EQ(h.LastAttacker(), &h.gameObject());  // killed by itself
  eng.frame();
  EXPECT_FALSE(ref);
}

TEST(ActivatorTest, FiresOnceOnTheFirstContactWithAShape) {
  engine::Engine eng;
  eng.emplace<engine::Physics2D>();
  engine::SceneObject& pad = eng.scene().createObject("pad");
  pad.addComponent<engine::BoxCollider2D>().setSize({6, 0.5f});
  auto& activator = pad.addComponent<cupful::Activator>();
  int fired = 0;
  activator.action.listeners.subscribe([&] { ++fired; });
  // The drops differ only in name, place and whether they carry a Shape, so a different outcome
  // comes from the Shape. Their x positions are 2 apart with radius 0.25, which keeps them from
  // touching as they fall.
  auto drop = [&](const char* name, float x, bool shape) {
    engine::SceneObject& o = eng.scene().createObject(name);
    o.transform().setPosition({x, 1, 0});
    o.addComponent<engine::Rigidbody2D>();
    o.addComponent<engine::CircleCollider2D>().setRadius(0.25f);
    if (shape) o.addComponent<cupful::Shape>();
  };
  // The rock goes first and alone, with 60 frames to fall, to show that a plain body leaves the
  // activator unused.
  drop("rock", -2, false);
  for (int i = 0; i < 60; ++i) eng.frame();
  EXPECT_EQ(fired, 0);
  EXPECT_FALSE(activator.isActivated);
  drop("shape", 0, true);
  // A second shape falls beside the first, so a count of 1 shows that later contacts do not fire
  // again.
  drop("shape2", 2, true);
  for (int i = 0; i < 60; ++i) eng.frame();
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(activator.isActivated);
}
