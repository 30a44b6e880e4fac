// Jams: random presses through the program, counting the plays that end with a shape lying
// still above the fill line while the level goes on (caught on pegs or bars over the cup, where
// nothing passes and nothing loses). The levels that aim between obstacles keep them rare.

#include <gtest/gtest.h>

#include <random>

#include "app/solver.h"

namespace {

using cupful::app::LevelPlayer;

struct Jams {
  int plays = 0;
  int jammed = 0;
};

// `plays` plays of three presses each: a random spawner, a point anywhere in its circle, a hold
// of 0.1 to 1.2 s (any size a player grows), 2 s between presses; the level then runs 4 s more.
Jams randomPresses(const std::string& scene, int plays, uint32_t seed) {
  LevelPlayer player({scene, 0});
  cupful::app::Layout layout;
  std::string error;
  EXPECT_TRUE(player.inspect(layout, error)) << error;
  Jams out;
  if (layout.spawners.empty()) return out;
  std::mt19937 rng(seed);
  auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  for (int i = 0; i < plays; ++i) {
    cupful::app::Plan plan;
    plan.click = layout.guideButton;
    double t = 0.5;
    for (int k = 0; k < 3; ++k) {
      const auto& sp = layout.spawners[rng() % layout.spawners.size()];
      const double a = uniform(0, 6.2831853), r = std::sqrt(uniform(0, 1)) * 0.95;
      cupful::app::Press p;
      p.down = std::round(t * 100) / 100;
      p.hold = std::round(uniform(0.1, 1.2) * 100) / 100;
      p.at = {static_cast<float>(sp.centre.x + r * std::cos(a) * sp.radius.x),
              static_cast<float>(sp.centre.y + r * std::sin(a) * sp.radius.y)};
      plan.presses.push_back(p);
      t = p.down + p.hold + 2.0;
    }
    cupful::app::Outcome o;
    EXPECT_TRUE(player.play(plan, t + 4.0, o, error)) << error;
    ++out.plays;
    if (o.state != cupful::GameState::Win && o.state != cupful::GameState::Lose && o.stuck > 0) ++out.jammed;
  }
  return out;
}

}  // namespace

TEST(LevelJams, RandomPressesRarelyLeaveAShapeCaughtOverTheCup) {
  for (const char* scene : {"Level8", "Level9"}) {
    const Jams j = randomPresses(scene, 300, 12);
    std::fprintf(stderr, "%s: %d of %d random plays jammed\n", scene, j.jammed, j.plays);
    EXPECT_LE(j.jammed * 50, j.plays) << scene << ": " << j.jammed << " of " << j.plays << " plays jammed";
  }
}
