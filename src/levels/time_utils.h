#pragma once
/// @file
/// TimeUtils: the clock speed factor, with the physics step kept in proportion to it.

namespace cupful {

class TimeUtils {
 public:
  /// The clock speed factor of the running engine (1 when there is none).
  static float TimeScale();
  /// Sets the clock speed factor. A value within MathUtils::ZeroTolerance of 1 sets it to
  /// exactly 1 and the physics step to `defaultFixedDeltaTime` of the GameData asset; any other
  /// value sets it to `value` and the physics step to the factor (as the clock then reports it)
  /// × `fixedDeltaTime` of GameData. Without a GameData asset only the factor changes (logged).
  static void TimeScale(float value);
};

}  // namespace cupful
