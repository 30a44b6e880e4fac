// The looking player: it decides every press from the running level, so it wins levels with
// one cup, with two cups under two spawners and with pegs over the way in, and says how many
// presses each win took; and the blind tricks it is measured against.

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "app/looking_player.h"
#include "app/tricks.h"
#include "program_support.h"

using cupful::app::LevelPlayer;
using cupful::app::LookingOptions;
using cupful::app::LookingResult;

namespace {

LookingResult play(const std::string& scene, int attempts, int* prepared = nullptr) {
  LevelPlayer::Setup setup{scene, 0};
  if (prepared) setup.prepare = [prepared](engine::Engine&) { ++*prepared; };
  LevelPlayer player(setup);
  LookingOptions options;
  options.attempts = attempts;
  LookingResult r;
  std::string error;
  EXPECT_TRUE(cupful::app::playLooking(player, options, r, error)) << error;
  return r;
}

}  // namespace

TEST(LookingPlayer, WinsLevelsByLookingAndCountsPresses) {
#if defined(__SANITIZE_ADDRESS__)
  const std::vector<std::string> levels = {"Level1"};
#else
  // One cup; two cups under two spawners; pegs over the cup.
  const std::vector<std::string> levels = {"Level1", "Level4", "Level8"};
#endif
  for (const std::string& level : levels) {
    SCOPED_TRACE(level);
    const LookingResult r = play(level, 6);
    EXPECT_EQ(r.attempts, 6);
    EXPECT_GE(r.wins, 5);
    ASSERT_EQ(r.winPresses.size(), static_cast<size_t>(r.wins));
    for (int p : r.winPresses) EXPECT_GE(p, 1);
    EXPECT_DOUBLE_EQ(r.shareWithin(1000), r.share());
    EXPECT_LE(r.shareWithin(0), 0.0);
  }
}

TEST(LookingPlayer, IsTheSameOnEveryRunAndPreparesEachEngine) {
  int prepared = 0;
  const LookingResult a = play("Level2", 3, &prepared);
  EXPECT_EQ(prepared, 4) << "the level's first look, then each attempt";
  const LookingResult b = play("Level2", 3);
  EXPECT_EQ(a.wins, b.wins);
  EXPECT_EQ(a.winPresses, b.winPresses);
}

// A built scene held in memory plays as its file does.
TEST(LookingPlayer, PlaysABuiltSceneAsItsFile) {
  std::ifstream in(std::string(CUPFUL_ASSET_DIR) + "/scenes/Level2.json");
  LevelPlayer::Setup setup{"BuiltLevel", 0};
  setup.document = std::make_shared<const nlohmann::json>(nlohmann::json::parse(in));
  LevelPlayer player(setup);
  LookingOptions options;
  options.attempts = 3;
  LookingResult built;
  std::string error;
  ASSERT_TRUE(cupful::app::playLooking(player, options, built, error)) << error;
  const LookingResult file = play("Level2", 3);
  EXPECT_EQ(built.wins, file.wins);
  EXPECT_EQ(built.winPresses, file.winPresses);
}

TEST(LookingPlayer, TheCommandMeasuresWithIt) {
  auto r = testing_support::runCupful({"solve", "--scene", "Level1", "--seed", "0", "--difficulty", "3"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Level1: the looking player won "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("presses per win: median "), std::string::npos) << r.output;
}

// The blind tricks: every trick of the fixed set is played, and the best is measured again over
// its own attempts.
TEST(BlindTricks, EveryTrickIsPlayedAndTheBestMeasuredAgain) {
  LevelPlayer player({"Level1", 0});
  cupful::app::Layout layout;
  std::string error;
  ASSERT_TRUE(player.inspect(layout, error)) << error;
  const std::vector<cupful::app::Trick> tricks = cupful::app::blindTricks(layout);
  for (const cupful::app::Trick& t : tricks) {
    SCOPED_TRACE(t.name);
    ASSERT_FALSE(t.plan.presses.empty());
    EXPECT_EQ(t.plan.click, layout.guideButton);
    for (const cupful::app::Press& p : t.plan.presses) {
      EXPECT_GT(p.at.x, 0.0f);
      EXPECT_LT(p.at.x, 1.0f);
      EXPECT_LT(p.down, 61.0) << "a repeating trick presses for a minute";
    }
  }
  cupful::app::TrickReport r;
  ASSERT_TRUE(cupful::app::measureTricks(player, 1, 3, r, error)) << error;
  ASSERT_EQ(r.screened.size(), tricks.size());
  int most = 0;
  for (const cupful::app::TrickFigure& f : r.screened) most = std::max(most, f.wins);
  EXPECT_EQ(r.best.attempts, 3);
  for (const cupful::app::TrickFigure& f : r.screened)
    if (f.name == r.best.name) EXPECT_EQ(f.wins, most) << "the best is the one that won most";
}
