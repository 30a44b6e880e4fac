#pragma once
/// @file
/// MathUtils: random draws from the platform's one global random stream (engine::Random) and a
/// tolerant comparison of reals. Every draw here advances that one stream, so a run seeded with
/// --seed repeats exactly.

#include <vector>

#include <glm/glm.hpp>

#include "platform/log/log.h"

namespace cupful {

class MathUtils {
 public:
  /// Tolerance of Equals().
  static constexpr float ZeroTolerance = 0.01f;

  /// A real uniformly between `min` and `max`, both included.
  static float Random(float min, float max);
  /// A real drawn between `min` and `max` (both included) and rounded to the nearest integer,
  /// halves to the even neighbour: each bound comes out half as often as each inner integer.
  static int Random(int min, int max);
  /// 1 or -1 with equal odds (from the integer Random(0, 1)); never 0.
  static int RandomSign();

  /// Each coordinate drawn by the real Random between the same coordinates of `a` and `b`, in
  /// the order x, y, z.
  static glm::vec3 RandomPointInsideBox(const glm::vec3& a, const glm::vec3& b);
  /// (Random(-k·x, x), Random(-k·y, y), Random(-k·z, z)) with k = 1 when `includeNegative`,
  /// else 0: each coordinate in [0, extent] by default, in [-extent, extent] with it.
  static glm::vec3 RandomPointInsideBox(float x, float y, float z, bool includeNegative = false);
  /// The previous form with `a` for all three extents.
  static glm::vec3 RandomPointInsideBox(float a, bool includeNegative = false);
  /// Same as RandomPointInsideBox(a, b).
  static glm::vec3 Random(const glm::vec3& a, const glm::vec3& b) { return RandomPointInsideBox(a, b); }

  /// items[Random(0, size - 1)] with the integer Random: the first and last elements come up
  /// half as often as each inner one. An empty list is a caller's fault: it is logged and a
  /// default-made element is returned instead of reading outside the list.
  template <class T>
  static const T& Random(const std::vector<T>& items) {
    if (items.empty()) {
      engine::Log::error("MathUtils.Random: the list to pick from is empty");
      static const T none{};
      return none;
    }
    return items[static_cast<size_t>(Random(0, static_cast<int>(items.size()) - 1))];
  }

  /// True when |a - b| is strictly less than ZeroTolerance.
  static bool Equals(float a, float b);

 private:
  friend void initMathUtils();
  static void Init();
};

/// Start-up hook of the program, not for game code: seeds the global random stream with the
/// whole part of the current frame time in seconds × 1000. The program calls it once, right
/// after the engine is made, and only when no --seed was given (a given seed must repeat).
void initMathUtils();

}  // namespace cupful
