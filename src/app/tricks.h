#pragma once
/// @file
/// Blind tricks: a fixed set of strategies that press without looking at the level, to find
/// levels that fall to one of them. Each is played with a person's noise (press and release off
/// by up to 70 ms, points off by up to 0.15 world units), so its figure is a rate:
///
/// - "hold H s at the centre, one per cup": one press per cup at the centre of the spawner
///   nearest that cup, each held H s (0.1 to 1.5 s), 2 s apart;
/// - "a press over each cup held H s": the same, each press as near over its cup as the
///   spawner's circle allows;
/// - "taps every R s": taps of 0.05 s every R s (0.3 to 1.5 s) at the spawners' centres in
///   turn, for 60 s;
/// - "holding to the growth limit": holds of 3 s at the spawners' centres in turn, 1 s apart,
///   for 60 s.

#include <string>
#include <vector>

#include "app/solver.h"

namespace cupful::app {

struct Trick {
  std::string name;
  Plan plan;  ///< before noise
};

/// The fixed set of tricks for a level of this layout.
std::vector<Trick> blindTricks(const Layout& layout);

struct TrickFigure {
  std::string name;
  int attempts = 0;
  int wins = 0;
  double share() const { return attempts ? static_cast<double>(wins) / attempts : 0; }
};

struct TrickReport {
  std::vector<TrickFigure> screened;  ///< every trick over the screening attempts
  TrickFigure best;                   ///< the best of them, measured again over its own attempts
};

/// Plays every trick `screen` times, then the one that won most (the first on a tie) `attempts`
/// times more with fresh noise, so its figure is not the luckiest of many. False with `error` for
/// a scene that can't be played.
bool measureTricks(LevelPlayer& player, int screen, int attempts, TrickReport& out, std::string& error);

/// Plays the trick of that name alone `attempts` times (the check a table's figure is held to).
/// False with `error` for a scene that can't be played or a name not in the set.
bool measureTrick(LevelPlayer& player, const std::string& name, int attempts, TrickFigure& out, std::string& error);

}  // namespace cupful::app
