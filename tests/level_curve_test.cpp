// The difficulty curve: tests/levels/difficulty.json holds the looking player's share of wins on
// every level, the level's difficulty figure, and the blind replay's of its win script (written
// by tools/levels/measure_levels.py). The curve has no level far harder than its neighbours
// unless the table names why, a hard level is followed by an easier one, and no level is won so
// rarely that a win is luck. A few attempts of each player and of the best trick on each level
// are played again here, so the table can't go stale when a level, a player or a script changes.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "program_support.h"

using json = nlohmann::json;

namespace {

json table() {
  std::ifstream in(std::string(CUPFUL_TEST_DIR) + "/levels/difficulty.json");
  return json::parse(in, nullptr, false);
}

double share(const json& row) { return row["looking"].get<double>() / row["attempts"].get<double>(); }

// A level is a spike when the looking player wins it less than half as often as the levels beside
// it on average, and by more than 12 points.
bool isSpike(double before, double here, double after) {
  const double around = (before + after) / 2;
  return here < 0.5 * around && around - here > 0.12;
}

}  // namespace

TEST(LevelCurve, EveryLevelIsMeasured) {
  const json t = table();
  ASSERT_TRUE(t.is_object() && t["levels"].is_array()) << "tests/levels/difficulty.json";
  const int count = testing_support::shippedLevelCount();
  ASSERT_EQ(t["levels"].size(), static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const json& row = t["levels"][i];
    SCOPED_TRACE("Level" + std::to_string(i + 1));
    EXPECT_EQ(row["level"], i + 1);
    EXPECT_EQ(row["attempts"], t["attempts"]) << "every level measured over as many attempts";
    EXPECT_GE(row["attempts"].get<int>(), 100);
    EXPECT_TRUE(row["proof"].contains("plays")) << "the solver proved it on another seed";
  }
}

TEST(LevelCurve, RisesWithoutUnexplainedSpikes) {
  const json levels = table()["levels"];
  ASSERT_GE(levels.size(), 3u);
  for (size_t i = 0; i < levels.size(); ++i) {
    const json& row = levels[i];
    SCOPED_TRACE("Level" + std::to_string(i + 1) + " won " + std::to_string(share(row)));
    EXPECT_GE(share(row), 0.05) << "a level won this rarely by the looking player is won by luck";
    if (i == 0 || i + 1 == levels.size()) continue;
    const bool spike = isSpike(share(levels[i - 1]), share(row), share(levels[i + 1]));
    if (spike) {
      EXPECT_TRUE(row.contains("spike")) << "far harder than its neighbours, with no reason given";
    }
    if (row.contains("spike")) {
      EXPECT_FALSE(row["spike"].get<std::string>().empty());
      EXPECT_GT(share(levels[i + 1]), share(row)) << "a hard level is followed by a breather";
    }
  }
  // The second half is harder than the first: the curve rises.
  double first = 0, second = 0;
  const size_t half = levels.size() / 2;
  for (size_t i = 0; i < levels.size(); ++i) (i < half ? first : second) += share(levels[i]);
  EXPECT_GT(first / half, second / (levels.size() - half));
}

// From level 6 on, no blind trick of the fixed set (src/app/tricks.h) wins more than half as often
// as the looking player, nor more than 30 % of the attempts. The levels listed still fall to one
// (the table's "trick" names it); a level leaves the list once it is fixed.
TEST(LevelCurve, NoLevelFallsToOneTrick) {
  const std::set<int> stillFall = {6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                                   19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};
  const json levels = table()["levels"];
  for (const json& row : levels) {
    const int level = row["level"].get<int>();
    SCOPED_TRACE("Level" + std::to_string(level));
    ASSERT_TRUE(row.contains("trick") && row["trick"].contains("name")) << "every level is measured against the tricks";
    const double trick = row["trick"]["wins"].get<double>() / row["attempts"].get<double>();
    if (level < 6 || stillFall.count(level)) continue;
    EXPECT_LE(trick, 0.3) << row["trick"]["name"];
    EXPECT_LE(trick, 0.5 * share(row)) << row["trick"]["name"];
  }
}

TEST(LevelCurve, SpikeRuleTellsASpikeFromASlope) {
  EXPECT_TRUE(isSpike(0.4, 0.1, 0.4));
  EXPECT_FALSE(isSpike(0.4, 0.3, 0.2)) << "a steady slope";
  EXPECT_FALSE(isSpike(0.1, 0.04, 0.1)) << "half as often, but by a few points only";
}

// The first attempts of both players and of the best trick, played again: the same wins as the
// table says.
class LevelCurveCheck : public testing::TestWithParam<int> {};

TEST_P(LevelCurveCheck, TheTableMatchesAFreshMeasurement) {
  const int level = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  if (level > 2) GTEST_SKIP() << "too slow under the sanitizers";
#endif
  const json t = table();
  const json& row = t["levels"][level - 1];
  const std::string n = std::to_string(level);
  const std::string attempts = std::to_string(t["checkAttempts"].get<int>());
  struct Check {
    const char* field;
    int wins;
    std::vector<std::string> player;
  };
  const Check checks[] = {
      {"lookingCheck", row["lookingCheck"].get<int>(), {"--player", "looking"}},
      {"blindCheck", row["blindCheck"].get<int>(), {"--player", "blind", "--plan", CUPFUL_TEST_DIR "/levels/Level" + n + ".win.json"}},
      {"trick check", row["trick"]["check"].get<int>(), {"--player", "tricks", "--trick", row["trick"]["name"].get<std::string>()}}};
  for (const Check& c : checks) {
    SCOPED_TRACE(c.field);
    std::vector<std::string> args = {"solve", "--scene", "Level" + n, "--seed", "0", "--difficulty", attempts};
    args.insert(args.end(), c.player.begin(), c.player.end());
    auto r = testing_support::runCupful(args);
    ASSERT_EQ(r.status, 0) << r.output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.output, m, std::regex("won ([0-9]+) of"))) << r.output;
    EXPECT_EQ(std::stoi(m[1]), c.wins)
        << "Level" << n << " plays differently from its row: run tools/levels/measure_levels.py --levels " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelCurveCheck, testing::Range(1, testing_support::shippedLevelCount() + 1),
                         [](const testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });
