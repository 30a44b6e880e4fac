#pragma once
/// @file
/// The looking player: a model of a person playing a level, used to measure how hard it is.
/// Unlike the blind replay of a script (measureDifficulty), it plays one live engine and
/// decides every press from what the running level shows at that moment:
///
/// - it waits until the last shape has come to rest (at most 3 s), then a reaction time of
///   0.35-0.7 s, and looks: the cup that still needs the most area (required minus counted),
///   where that cup is now and how fast it moves (a moving cup is led by the time the shape
///   takes to grow and fall), and whether its last shape for that cup missed (the next aim
///   moves away from where it went);
/// - it presses in the spawner circle nearest that point, off by up to 0.15 world units either
///   way, watches the shape the spawner made grow and lets go when it holds about the area the
///   cup still needs, or when it is as wide as the cup's opening allows, or when it stops
///   growing, the release off by up to 70 ms either way;
/// - it gives up after 90 s of game clock or 30 presses (a loss).
///
/// Its noise follows its seed, so a figure is the same on every machine.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/solver.h"

namespace cupful::app {

struct LookingOptions {
  int attempts = 40;
  uint32_t seed = 0;           ///< the player's own noise; the level's seed is the LevelPlayer's
  double giveUpSeconds = 90;   ///< game seconds an attempt may take
  int maxPresses = 30;         ///< presses an attempt may make
};

/// What the looking player did over its attempts.
struct LookingResult {
  int attempts = 0;
  int wins = 0;
  int fillLineLosses = 0;         ///< attempts lost on the fill line
  int gaveUp = 0;                 ///< attempts still running at the time or press limit
  std::vector<int> winPresses;    ///< the presses each win took, in attempt order
  double share() const { return attempts ? static_cast<double>(wins) / attempts : 0; }
  /// Wins with at most `par` presses, as a share of the attempts.
  double shareWithin(int par) const;
};

/// The attempts one at a time, for a caller that runs them between other work (a proof in the
/// background of the game's frames): the same attempts and the same figure as playLooking.
class LookingRun {
 public:
  /// Attempts of `player`'s scene, laid out as `layout` (LevelPlayer::inspect); the player must
  /// outlive it.
  LookingRun(LevelPlayer& player, const Layout& layout, const LookingOptions& options);
  /// Plays the next attempt (up to `giveUpSeconds` of game clock, in one go). False with
  /// `error` when its engine can't start.
  bool playOne(std::string& error);
  bool done() const { return result_.attempts >= options_.attempts; }
  const LookingResult& result() const { return result_; }

 private:
  LevelPlayer& player_;
  LookingOptions options_;
  std::mt19937 rng_;
  std::string click_;
  LookingResult result_;
};

/// Plays `options.attempts` attempts of `player`'s scene: a scene file by name, or a built scene
/// held in memory (LevelPlayer::Setup::document). Each attempt runs a fresh engine, as LevelPlayer
/// plays; the Setup's `prepare` hook runs before the scene loads (e.g. to pick an endless stage).
/// False with `error` for a scene that can't be played or has no spawner or cup.
bool playLooking(LevelPlayer& player, const LookingOptions& options, LookingResult& out, std::string& error);

}  // namespace cupful::app
