#pragma once
/// @file
/// Rotations built from angles with the game's own float functions (float_math.h), so that a
/// pose computed from an angle has the same bits on every build (glm's own helpers call the C
/// library's).

#include <glm/gtc/quaternion.hpp>

#include "platform/math/float_math.h"

namespace engine {

/// The rotation by `radians` about the unit vector `axis`, as glm::angleAxis.
inline glm::quat angleAxis(float radians, const glm::vec3& axis) {
  float s, c;
  fmath::sincos(radians * 0.5f, &s, &c);
  return glm::quat(c, axis * s);
}

}  // namespace engine
