#pragma once
/// @file
/// Kite::Utils: the kit's small helpers — a range of reals drawn at random, tolerant
/// comparisons, rounding, and restarting scene-authored tweens by id.

#include <string>

#include <glm/glm.hpp>

namespace engine {
class SceneObject;
}

namespace Kite::Utils {

/// A pair of reals (minimum, maximum), both included. Scene files write it as [min, max].
/// Not validated: a minimum above the maximum draws between the two values.
struct Range {
  float min = 0;
  float max = 0;
  friend bool operator==(const Range&, const Range&) = default;
};

/// Static helpers on reals, ranges and vectors.
class KiteMathSugar {
 public:
  /// A real drawn uniformly between min and max, both included, from the platform's one global
  /// random stream (each call advances it, even for a range of one value).
  static float Random(const Range& range);
  /// |a − b| < tolerance (strictly).
  static bool Almost(float a, float b, float tolerance = 0.01f);
  /// |a| < tolerance (strictly).
  static bool AlmostZero(float a, float tolerance = 0.01f);
  /// The squared length of a − b is below `threshold` (squared distance, not distance).
  static bool Almost(const glm::vec3& a, const glm::vec3& b, float threshold = 0.001f);
  /// The nearest integer; a half goes to the even neighbour (2.5 → 2, 3.5 → 4, −2.5 → −2).
  static int Round(float val);
};

/// Restarting the tweens that a scene file lists on an object (its engine::TweenList).
class TweenSugar {
 public:
  /// Restarts, from their beginning and including their delays, every tween with text id `id`
  /// in the TweenList of `target`. Returns how many; an object without a TweenList restarts
  /// nothing (and says so in the log).
  static int RestartTween(engine::SceneObject& target, const std::string& id);
};

}  // namespace Kite::Utils
