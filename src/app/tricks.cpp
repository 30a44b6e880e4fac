/*
 * Plays a fixed set of plans, built from the layout alone, through the player and counts wins.
 * blindTricks turns the layout into named plans. measureTricks screens them all and replays the
 * best, while measureTrick replays one picked by name. Both go through playTrick, which makes a
 * newly noised copy of the plan for each attempt, drawing from one generator seeded from the
 * player's setup.
 */
#include "app/tricks.h"

#include <cmath>
#include <cstdio>
#include <random>

namespace cupful::app {

namespace {

constexpr double kTiming = 0.07;  // seconds either way
constexpr double kPlace = 0.15;   // world units either way
constexpr double kLongest = 60;   // seconds of pressing for the repeating tricks

// Two significant digits without trailing zeros: 0.3 gives "0.3" and 1.0 gives "1". The text
// becomes part of the trick names, which measureTrick compares exactly.
std::string seconds(double s) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2g", s);
  return text;
}

Plan started(const Layout& layout) {
  Plan p;
  p.click = layout.guideButton;
  return p;
}

double firstPress(const Layout& layout) { return layout.guideButton.empty() ? 0.5 : 0.8; }

// One press per cup, held `hold`, at the nearest spawner's centre or over the cup.
Plan onePerCup(const Layout& layout, double hold, bool overTheCup) {
  Plan p = started(layout);
  double t = firstPress(layout);
  for (const glm::vec2& cup : layout.cupCentres) {
    const Layout::Spawner& s = nearestSpawner(layout, cup.x);
    glm::vec2 at = s.centre;
    // Stays within 0.8 of the radius: with a centre at 0 and a radius of 2, a cup at 5 is pressed
    // at 1.6.
    if (overTheCup) at.x = std::clamp(cup.x, s.centre.x - 0.8f * s.radius.x, s.centre.x + 0.8f * s.radius.x);
    p.presses.push_back({t, hold, at});
    // The 2 s run from release to next press: holds of 0.5 s starting at 0.8 are followed by
    // presses at 3.3 and 5.8.
    t = onGrid(t + hold + 2.0, 0.01);
  }
  return p;
}

// Presses held `hold` every `period` seconds at the spawners' centres in turn.
Plan repeating(const Layout& layout, double hold, double period) {
  Plan p = started(layout);
  size_t k = 0;
  // The period runs from press to press, so it must exceed the hold. kLongest bounds when a press
  // starts: from 0.8 with a period of 4, the last is at 56.8.
  for (double t = firstPress(layout); t < kLongest; t = onGrid(t + period, 0.01))
    p.presses.push_back({t, hold, layout.spawners[k++ % layout.spawners.size()].centre});
  return p;
}

// The plan as a person would press it: every press, release and point a little off.
Plan withNoise(const Plan& plan, const Layout& layout, std::mt19937& rng) {
  return withPressNoise(plan, layout, {kTiming, kPlace, 0.03, 0.02},
                        [&](double half) { return std::uniform_real_distribution<double>(-half, half)(rng); });
}

bool playTrick(LevelPlayer& player, const Layout& layout, const Trick& trick, int attempts, std::mt19937& rng,
               TrickFigure& out, std::string& error) {
  out = TrickFigure{trick.name, 0, 0};
  for (int a = 0; a < attempts; ++a) {
    const Plan p = withNoise(trick.plan, layout, rng);
    const Press& last = p.presses.back();
    Outcome o;
    // Play runs until 8 s after the last release. A failed play returns before its attempt is
    // counted.
    if (!player.play(p, last.down + last.hold + 8.0, o, error)) return false;
    ++out.attempts;
    if (o.state == GameState::Win) ++out.wins;
  }
  return true;
}

std::mt19937 noiseFor(const LevelPlayer& player) { return std::mt19937(player.setup().seed * 69069u + 5); }

}  // namespace

std::vector<Trick> blindTricks(const Layout& layout) {
  std::vector<Trick> tricks;
  // Without this check, repeating would take a remainder by zero, and onePerCup would give
  // playTrick a plan with no last press.
  if (layout.spawners.empty() || layout.cupCentres.empty()) return tricks;
  for (int h = 1; h <= 15; ++h)
    tricks.push_back({"hold " + seconds(h / 10.0) + " s at the centre, one per cup", onePerCup(layout, h / 10.0, false)});
  for (int h = 1; h <= 15; ++h)
    tricks.push_back({"a press over each cup held " + seconds(h / 10.0) + " s", onePerCup(layout, h / 10.0, true)});
  for (int r = 3; r <= 15; ++r)
    tricks.push_back({"taps every " + seconds(r / 10.0) + " s", repeating(layout, 0.05, r / 10.0)});
  tricks.push_back({"holding to the growth limit", repeating(layout, 3.0, 4.0)});
  return tricks;
}

bool measureTricks(LevelPlayer& player, int screen, int attempts, TrickReport& out, std::string& error) {
  Layout layout;
  if (!player.inspect(layout, error)) return false;
  out = TrickReport{};
  std::mt19937 rng = noiseFor(player);
  const std::vector<Trick> tricks = blindTricks(layout);
  size_t best = 0;
  for (size_t i = 0; i < tricks.size(); ++i) {
    TrickFigure f;
    if (!playTrick(player, layout, tricks[i], screen, rng, f, error)) return false;
    out.screened.push_back(f);
    // The figure is already in the list, so screened[best] exists even for the first trick.
    if (f.wins > out.screened[best].wins) best = i;
  }
  if (tricks.empty()) return true;
  return playTrick(player, layout, tricks[best], attempts, rng, out.best, error);
}

bool measureTrick(LevelPlayer& player, const std::string& name, int attempts, TrickFigure& out, std::string& error) {
  Layout layout;
  if (!player.inspect(layout, error)) return false;
  for (const Trick& t : blindTricks(layout)) {
    // A new generator from the same seed, so the noise doesn't depend on the trick's place in the
    // set.
    std::mt19937 rng = noiseFor(player);
    if (t.name == name) return playTrick(player, layout, t, attempts, rng, out, error);
  }
  error = "no blind trick named '" + name + "'";
  return false;
}

}  // namespace cupful::app
