#pragma once
/// @file
/// The platform's one global pseudo-random stream. Every draw advances it; seeding it makes a
/// run repeat exactly.

#include <cstdint>

namespace engine {

class Random {
 public:
  /// The stream's whole state. A second engine run between another's frames (a proof searched
  /// in the background of the game) sets the game's stream aside and resumes its own, so each
  /// plays as if it ran alone.
  struct State {
    uint32_t x = 123456789, y = 362436069, z = 521288629, w = 88675123;
  };
  static State save();
  static void restore(const State& state);

  /// Restarts the stream from `seed`.
  static void seed(uint32_t seed);
  /// A real in [0, 1], both ends included.
  static float value();
  /// A real uniformly in [min, max], both ends included (the ends may come in either order).
  static float range(float min, float max);
  /// An integer in [min, max) (max excluded); returns min when max <= min.
  static int rangeInt(int min, int maxExclusive);
  /// The next raw 32-bit draw.
  static uint32_t next();
};

}  // namespace engine
