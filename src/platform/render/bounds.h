#pragma once
/// @file
/// Axis-aligned rectangles in world units, used for visibility tests against the camera view.

#include <algorithm>

#include <glm/glm.hpp>

namespace engine {

/// An axis-aligned box on the plane z = 0, in world units. A default one is empty.
struct Bounds2D {
  glm::vec2 min{0.0f};
  glm::vec2 max{-1.0f};  ///< max < min: empty

  static Bounds2D fromCenterSize(glm::vec2 center, glm::vec2 size) {
    glm::vec2 h = glm::abs(size) * 0.5f;
    return {center - h, center + h};
  }
  bool empty() const { return max.x < min.x || max.y < min.y; }
  glm::vec2 center() const { return (min + max) * 0.5f; }
  glm::vec2 size() const { return empty() ? glm::vec2(0.0f) : max - min; }
  /// Grows the box to take in `p`.
  void encapsulate(glm::vec2 p) {
    if (empty()) {
      min = max = p;
      return;
    }
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  void encapsulate(const Bounds2D& b) {
    if (b.empty()) return;
    encapsulate(b.min);
    encapsulate(b.max);
  }
  /// True when the boxes share at least one point (touching counts).
  bool intersects(const Bounds2D& b) const {
    return !empty() && !b.empty() && min.x <= b.max.x && b.min.x <= max.x && min.y <= b.max.y && b.min.y <= max.y;
  }
  bool contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

}  // namespace engine
