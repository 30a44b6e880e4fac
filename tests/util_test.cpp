/*
 * Exercises the math, time, JSON, tint and safe-destroy helpers against a real engine with its
 * global random generator, log and data folder. The random tests fix the seed and compare observed
 * frequencies or extremes with expected ones, so a run is repeatable. The time tests point the
 * data folder at a temporary directory and put the old one back afterwards. The destroy tests
 * collect health events in a journal and step frames by hand to separate what happens at once from
 * what waits for the end of a frame. As the log is shared between tests, those that check it clear
 * it first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

#include "gameplay/health.h"
#include "gameplay/safe_destroy.h"
#include "levels/time_utils.h"
#include "platform/data/data_assets.h"
#include "platform/log/log.h"
#include "platform/math/random.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/engine.h"
#include "util/json_utils.h"
#include "util/math_utils.h"
#include "util/sprite_tint.h"

using cupful::MathUtils;
using testing::ElementsAre;

namespace {

// Needs an exact match of the whole line. Call Log::clear() before the step under test, or a line
// left by an earlier one could satisfy the check.
bool logged(const std::string& text) {
  for (auto& l : engine::Log::lines())
    if (l.text == text) return true;
  return false;
}

// How often each integer comes out of `draws` calls of the integer Random(min, max).
std::map<int, int> histogram(int min, int max, int draws) {
  // A value that is never drawn gets no key, so size() tells how many different values came out
  // and also exposes one outside the range.
  std::map<int, int> h;
  for (int i = 0; i < draws; ++i) ++h[MathUtils::Random(min, max)];
  return h;
}

}  // namespace

// The odds are those of rounding a uniform real number between min and max to the nearest integer.
// For 0 to 2, the value 0 takes 0 to 0.5, a quarter of the range, while 1 takes 0.5 to 1.5, a
// half.
TEST(MathUtilsTest, IntegerRandomGivesEachBoundHalfTheOddsOfAnInnerValue) {
  engine::Random::seed(7);
  const int n = 40000;
  EXPECT_THAT(histogram(3, 3, 100), ElementsAre(std::pair(3, 100)));

  auto h01 = histogram(0, 1, n);
  ASSERT_EQ(h01.size(), 2u);
  // With 40000 draws the standard deviation of a share near one half is about 0.0025, so 0.02
  // leaves ample room for chance yet still tells 0.25 from an even third.
  EXPECT_NEAR(h01[0] / double(n), 0.5, 0.02);

  auto h02 = histogram(0, 2, n);
  ASSERT_EQ(h02.size(), 3u);
  EXPECT_NEAR(h02[0] / double(n), 0.25, 0.02);
  EXPECT_NEAR(h02[1] / double(n), 0.50, 0.02);
  EXPECT_NEAR(h02[2] / double(n), 0.25, 0.02);

  auto hNeg = histogram(-2, 0, n);  // halves to even below zero as well
  ASSERT_EQ(hNeg.size(), 3u);
  EXPECT_NEAR(hNeg[-1] / double(n), 0.50, 0.02);
}

TEST(MathUtilsTest, RandomSignIsPlusOrMinusOneWithEqualOdds) {
  engine::Random::seed(11);
  int plus = 0, minus = 0;
  for (int i = 0; i < 20000; ++i) {
    int s = MathUtils::RandomSign();
    ASSERT_TRUE(s == 1 || s == -1) << s;
    (s == 1 ? plus : minus)++;
  }
  // The assertion in the loop admits just 1 and -1, so the share of plus settles the share of
  // minus as well.
  EXPECT_NEAR(plus / 20000.0, 0.5, 0.02);
}

TEST(MathUtilsTest, RandomPointInsideBoxStaysInItsExtents) {
  struct Case {
    bool includeNegative;
    glm::vec3 lo, hi;
  };
  // The flag changes the meaning of the sizes 2, 4, 6: without it they are full lengths starting
  // at zero, with it they reach that far to both sides of zero.
  const Case cases[] = {{false, {0, 0, 0}, {2, 4, 6}}, {true, {-2, -4, -6}, {2, 4, 6}}};
  engine::Random::seed(3);
  for (const Case& c : cases) {
    // Starts inverted, so that the first point replaces both limits.
    glm::vec3 seenLo(1e9f), seenHi(-1e9f);
    for (int i = 0; i < 5000; ++i) {
      glm::vec3 p = MathUtils::RandomPointInsideBox(2, 4, 6, c.includeNegative);
      for (int k = 0; k < 3; ++k) {
        ASSERT_GE(p[k], c.lo[k]);
        ASSERT_LE(p[k], c.hi[k]);
      }
      seenLo = glm::min(seenLo, p);
      seenHi = glm::max(seenHi, p);
    }
    for (int k = 0; k < 3; ++k) {  // the whole range is used, not a part of it
      // The slack is 5 % of the axis range. For y from -4 to 4 it is 0.4, so the lowest y seen
      // must come down to about -3.6.
      EXPECT_NEAR(seenLo[k], c.lo[k], 0.05f * (c.hi[k] - c.lo[k]));
      EXPECT_NEAR(seenHi[k], c.hi[k], 0.05f * (c.hi[k] - c.lo[k]));
    }
  }
  // The one-extent form and the two-vector form draw x, y, z in that order.
  engine::Random::seed(5);
  // Seeding again before each form replays the same number sequence, which is why the results can
  // be compared exactly.
  glm::vec3 a = MathUtils::RandomPointInsideBox(3.0f, true);
  engine::Random::seed(5);
  glm::vec3 b = MathUtils::Random(glm::vec3(-3), glm::vec3(3));
  EXPECT_EQ(a, b);
  engine::Random::seed(5);
  // One scalar draw from the same seed equals a.x, so x uses the first number of the sequence.
  const float x = MathUtils::Random(-3.0f, 3.0f);
  EXPECT_EQ(a.x, x);
}

TEST(MathUtilsTest, EqualsIsStrictlyWithinTheTolerance) {
  struct Case {
    float a, b;
    bool equal;
  };
  // The cases bracket the tolerance: 0.005 apart counts as equal, 0.02 does not. The differences
  // have both signs, so a comparison without the absolute value would fail, as 1.0 - 1.02 is
  // -0.02.
  const Case cases[] = {
      {1.0f, 1.005f, true}, {1.0f, 0.995f, true}, {1.0f, 1.02f, false}, {-3.0f, -3.02f, false}, {0, 0, true}};
  for (const Case& c : cases) EXPECT_EQ(MathUtils::Equals(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

TEST(MathUtilsTest, ElementRandomFavoursInnerElementsAndSurvivesAnEmptyList) {
  engine::Random::seed(9);
  const std::vector<std::string> one{"only"};
  for (int i = 0; i < 50; ++i) EXPECT_EQ(MathUtils::Random(one), "only");

  const std::vector<char> abc{'a', 'b', 'c'};
  std::map<char, int> h;
  for (int i = 0; i < 30000; ++i) ++h[MathUtils::Random(abc)];
  // The index follows the integer odds, so about 7500, 15000 and 7500 of the 30000 draws are
  // expected for a, b and c, a ratio of 2.
  EXPECT_NEAR(h['b'] / double(h['a']), 2.0, 0.15);
  EXPECT_NEAR(h['b'] / double(h['c']), 2.0, 0.15);

  engine::Log::clear();
  const std::vector<int> none;
  // With nothing to pick, the result is the zero value of the element type, and the log line is
  // the sign that something went wrong.
  EXPECT_EQ(MathUtils::Random(none), 0);
  EXPECT_TRUE(logged("MathUtils.Random: the list to pick from is empty"));
}

TEST(MathUtilsTest, InitSeedsFromTheFrameTimeInMilliseconds) {
  engine::Engine eng(std::make_unique<engine::FixedClock>(1.0 / 60.0));
  eng.frame();  // frame time 16.67 ms: the seed is 16
  cupful::initMathUtils();
  // The seed itself is not read back. Equal first draws after initMathUtils() and after seed(16)
  // show that the fraction of 16.67 is dropped rather than rounded up to 17.
  const uint32_t first = engine::Random::next();
  engine::Random::seed(16);
  EXPECT_EQ(engine::Random::next(), first);
}

// The data directory is global, so the fixture remembers it before a test changes it. The process
// id in the folder name keeps test processes running side by side out of each other's files.
struct TimeUtilsTest : ::testing::Test {
  std::filesystem::path oldDir = engine::DataAssets::directory();
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("cupful-timeutils-" + std::to_string(::getpid()));
  engine::Engine eng;
  TimeUtilsTest() { std::filesystem::create_directories(dir); }
  ~TimeUtilsTest() override {
    // Restored before the folder is deleted, so the global setting does not keep pointing at a
    // folder that is gone.
    engine::DataAssets::setDirectory(oldDir);
    std::filesystem::remove_all(dir);
  }
  void gameData(const std::string& json) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the directory is switched to it.
    std::ofstream(dir / "GameData.json") << json;
    engine::DataAssets::setDirectory(dir);
  }
};

TEST_F(TimeUtilsTest, ClockSpeedKeepsThePhysicsStepInProportion) {
  gameData(R"({"defaultFixedDeltaTime": 0.02, "fixedDeltaTime": 0.04})");
  cupful::TimeUtils::TimeScale(0.5f);
  EXPECT_FLOAT_EQ(eng.time().timeScale(), 0.5f);
  EXPECT_FLOAT_EQ(eng.time().fixedDeltaTime(), 0.02f);  // half of fixedDeltaTime
  EXPECT_FLOAT_EQ(cupful::TimeUtils::TimeScale(), 0.5f);

  cupful::TimeUtils::TimeScale(1.004f);  // within the tolerance of 1: exactly 1
  EXPECT_EQ(eng.time().timeScale(), 1.0f);
  // At normal speed the step is defaultFixedDeltaTime, 0.02; scaling fixedDeltaTime by 1 would
  // have given 0.04.
  EXPECT_FLOAT_EQ(eng.time().fixedDeltaTime(), 0.02f);

  cupful::TimeUtils::TimeScale(2.0f);
  // 0.04 times 2. Scaling the default step instead would give 0.04, so this value shows which
  // field is the base.
  EXPECT_FLOAT_EQ(eng.time().fixedDeltaTime(), 0.08f);
}

TEST_F(TimeUtilsTest, WithoutGameDataOnlyTheClockSpeedChanges) {
  engine::DataAssets::setDirectory(dir);  // empty folder
  engine::Log::clear();
  const float step = eng.time().fixedDeltaTime();
  cupful::TimeUtils::TimeScale(0.25f);
  EXPECT_FLOAT_EQ(eng.time().timeScale(), 0.25f);
  EXPECT_EQ(eng.time().fixedDeltaTime(), step);
  EXPECT_TRUE(logged("TimeUtils.TimeScale: no GameData asset; the physics step stays as it was"));
}

namespace {
// The JSON functions must stay in the same namespace as this type, because the library finds them
// by argument-dependent lookup. The comparison lets whole vectors be checked after a round trip.
struct Score {
  std::string name;
  int points = 0;
  friend bool operator==(const Score&, const Score&) = default;
};
void to_json(nlohmann::json& j, const Score& s) { j = {{"name", s.name}, {"points", s.points}}; }
void from_json(const nlohmann::json& j, Score& s) {
  // at() throws on a missing key, so an incomplete item is an error and does not silently keep its
  // default.
  j.at("name").get_to(s.name);
  j.at("points").get_to(s.points);
}
}  // namespace

TEST(JsonUtilsTest, ArraysGoThroughTheItemsWrapper) {
  EXPECT_EQ(cupful::JsonUtils::ToJson(std::vector<int>{}), R"({"Items":[]})");
  EXPECT_TRUE(cupful::JsonUtils::FromJson<int>(R"({"Items":[]})").empty());

  const std::vector<Score> scores{{"ann", 3}, {"bo", -1}};
  const std::string text = cupful::JsonUtils::ToJson(scores);
  // The library's default object type sorts its keys, so the text does not depend on the order in
  // which to_json lists them.
  EXPECT_EQ(text, R"({"Items":[{"name":"ann","points":3},{"name":"bo","points":-1}]})");
  EXPECT_EQ(cupful::JsonUtils::FromJson<Score>(text), scores);
}

TEST(JsonUtilsTest, UnreadableTextGivesAnEmptyArrayAndALogLine) {
  // Four different failures: a syntax error, an array without the wrapper, an element of the wrong
  // type, and an Items value that is no array. Each must leave exactly one log line.
  const char* bad[] = {"not json", R"([1, 2])", R"({"Items": ["x"]})", R"({"Items": 5})"};
  for (const char* text : bad) {
    engine::Log::clear();
    EXPECT_TRUE(cupful::JsonUtils::FromJson<int>(text).empty()) << text;
    EXPECT_EQ(engine::Log::lines().size(), 1u) << text;
  }
  EXPECT_TRUE(cupful::JsonUtils::FromJson<int>(R"({"other": 1})").empty());  // no Items: none
}

TEST(SpriteTintTest, SetAlphaKeepsTheColourAndSetColorDefaultsToOpaque) {
  engine::SpriteRenderer sprite;
  cupful::SetColor(sprite, 0.2f, 0.4f, 0.6f);
  EXPECT_EQ(sprite.color, engine::Color(0.2f, 0.4f, 0.6f, 1));
  cupful::SetAlpha(sprite, 0.25f);
  EXPECT_EQ(sprite.color, engine::Color(0.2f, 0.4f, 0.6f, 0.25f));
}

// SafeDestroy with and without a health on the object or in its hierarchy.
struct SafeDestroyTest : ::testing::Test {
  engine::Engine eng{std::make_unique<engine::FixedClock>(0.25)};
  // Its initialiser uses eng, which therefore has to be declared first.
  engine::SceneObject& killer = eng.scene().createObject("killer");
  std::vector<std::string> journal;

  // Records both events under the object's name, so the journal shows which object was hit and in
  // what order. The handlers hold references to the fixture and the object.
  cupful::Health& addHealth(engine::SceneObject& o, float hp) {
    auto& h = o.addComponent<cupful::Health>();
    h.MaxHP(hp);
    h.Destroyed.subscribe([this, &o] { journal.push_back("destroyed:" + o.name()); });
    h.Damaged.subscribe([this, &o](engine::SceneObject*) { journal.push_back("damaged:" + o.name()); });
    return h;
  }
};

TEST_F(SafeDestroyTest, AnObjectWithAHealthDiesThroughItAtOnce) {
  engine::SceneObject& target = eng.scene().createObject("target");
  cupful::Health& h = addHealth(target, 3);
  // A wound from nobody comes first, so the later checks prove that the kill works on a damaged
  // object and that the killer replaces a null attacker.
  h.ApplyDamage(nullptr, 1);
  // Turns false once the object is removed. After that frame, target and h dangle and must not be
  // used.
  engine::Ref<engine::SceneObject> ref(&target);
  journal.clear();
  cupful::SafeDestroy(target, &killer);
  EXPECT_THAT(journal, ElementsAre("destroyed:target"));  // before SafeDestroy returned
  EXPECT_EQ(h.LastAttacker(), &killer);
  EXPECT_TRUE(ref);  // still there until the end of the frame
  eng.frame();
  EXPECT_FALSE(ref);
}

TEST_F(SafeDestroyTest, AnObjectWithoutAHealthIsRemovedSilently) {
  engine::SceneObject& target = eng.scene().createObject("plain");
  engine::Ref<engine::SceneObject> ref(&target);
  cupful::SafeDestroy(target, &killer);
  EXPECT_TRUE(ref);
  eng.frame();
  EXPECT_FALSE(ref);
  EXPECT_TRUE(journal.empty());
}

TEST_F(SafeDestroyTest, HierarchySearchKillsTheChildThatCarriesTheHealthOnly) {
  engine::SceneObject& parent = eng.scene().createObject("parent");
  engine::SceneObject& child = eng.scene().createObject("child", &parent);
  addHealth(child, 2);
  engine::Ref<engine::SceneObject> p(&parent), c(&child);
  // The third argument is the delay in seconds, the fourth turns on the hierarchy search.
  cupful::SafeDestroy(parent, &killer, 0, true);
  eng.frame();
  EXPECT_THAT(journal, ElementsAre("destroyed:child"));
  EXPECT_TRUE(p);
  EXPECT_FALSE(c);

  // Without the hierarchy search, the parent itself goes, child and all, with no event.
  journal.clear();
  engine::SceneObject& other = eng.scene().createObject("other");
  addHealth(eng.scene().createObject("otherChild", &other), 2);
  cupful::SafeDestroy(other, &killer);
  eng.frame();
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(eng.scene().findObject("otherChild"), nullptr);
}

TEST_F(SafeDestroyTest, HierarchySearchFindsAHealthUpTheParentChain) {
  engine::SceneObject& parent = eng.scene().createObject("parent");
  engine::SceneObject& child = eng.scene().createObject("child", &parent);
  addHealth(parent, 2);
  cupful::SafeDestroy(child, &killer, 0, true);
  // No frame has run yet, so the search upwards also kills at once.
  EXPECT_THAT(journal, ElementsAre("destroyed:parent"));
}

TEST_F(SafeDestroyTest, DelayedCallWaitsAndToleratesAHealthThatIsAlreadyGone) {
  // 0.5 s at a fixed frame time of 0.25 s: due in the second frame.
  engine::Engine& local = eng;
  engine::SceneObject& a = local.scene().createObject("a");
  addHealth(a, 4);
  // 0.25 and 0.5 are exact in binary, so two frames add up to the delay with no rounding that
  // could push the call into a third.
  cupful::SafeDestroy(a, nullptr, 0.5);
  local.frame();
  EXPECT_TRUE(journal.empty());
  local.frame();
  EXPECT_THAT(journal, ElementsAre("destroyed:a"));

  engine::SceneObject& b = local.scene().createObject("b");
  addHealth(b, 4);
  cupful::SafeDestroy(b, nullptr, 0.5);
  local.destroy(b);  // gone before the call comes due
  local.frame();
  local.frame();
  local.frame();
  EXPECT_THAT(journal, ElementsAre("destroyed:a"));
  // The call for b has been used up rather than left waiting, and the journal still holds just the
  // entry from a.
  EXPECT_EQ(local.timers().pendingCount(), 0u);
}
