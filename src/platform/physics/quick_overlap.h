#pragma once
/// @file
/// Private to src/platform/physics (and its tests): a cheap first answer to "does this shape
/// overlap that trigger area?", the question b2TestOverlap answers with a distance query. Most
/// shapes near an area are either clear of its box or deep inside it; only the rest need the
/// distance query. An answer given is always the one b2TestOverlap gives: each test keeps a
/// wide berth (`slack`) from the boundary, and anything within it is left unsure.

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {

enum class QuickOverlap { No, Yes, Unsure };

/// The largest absolute coordinate of a box.
inline float reach(const b2AABB& b) {
  return std::max(std::max(std::abs(b.lowerBound.x), std::abs(b.lowerBound.y)),
                  std::max(std::abs(b.upperBound.x), std::abs(b.upperBound.y)));
}

/// Distance from a boundary the quick tests keep, for boxes reaching `r` from the origin: far
/// beyond what rounding of the boxes and of the distance query (which calls a distance under
/// 10 * b2_epsilon an overlap) can amount to there.
inline float quickOverlapSlack(float r) { return 1e-4f * (1.0f + r); }

/// One trigger area's shape where it is now, ready to be tested against many other shapes.
class AreaTest {
 public:
  /// `area` (a polygon or circle; any other shape leaves every answer unsure) at `xf`, with its
  /// box `box` as ComputeAABB gives it.
  AreaTest(const b2Shape& area, const b2Transform& xf, const b2AABB& box) : box_(box), reach_(reach(box)) {
    if (area.GetType() == b2Shape::e_polygon) {
      const auto& poly = static_cast<const b2PolygonShape&>(area);
      count_ = poly.m_count;
      for (int32 i = 0; i < count_; ++i) {
        normals_[i] = b2Mul(xf.q, poly.m_normals[i]);
        offsets_[i] = b2Dot(normals_[i], b2Mul(xf, poly.m_vertices[i]));
      }
    } else if (area.GetType() == b2Shape::e_circle) {
      const auto& circle = static_cast<const b2CircleShape&>(area);
      circle_ = true;
      center_ = b2Mul(xf, circle.m_p);
      radius_ = circle.m_radius;
    }
  }

  const b2AABB& box() const { return box_; }

  /// Against a shape known by its box `other` (ComputeAABB, skin included) that reaches
  /// `otherReach` from the origin (reach(other)): No when the boxes are apart, Yes when the box
  /// lies inside the area's core shape, else Unsure.
  QuickOverlap test(const b2AABB& other, float otherReach) const {
    const float slack = quickOverlapSlack(std::max(reach_, otherReach));
    if (other.lowerBound.x > box_.upperBound.x + slack || other.lowerBound.y > box_.upperBound.y + slack ||
        box_.lowerBound.x > other.upperBound.x + slack || box_.lowerBound.y > other.upperBound.y + slack)
      return QuickOverlap::No;
    const b2Vec2 c = 0.5f * (other.lowerBound + other.upperBound);
    const b2Vec2 h = 0.5f * (other.upperBound - other.lowerBound);
    if (circle_) {
      const float r = radius_ - slack;
      const b2Vec2 far(std::abs(c.x - center_.x) + h.x, std::abs(c.y - center_.y) + h.y);
      return r > 0.0f && far.LengthSquared() < r * r ? QuickOverlap::Yes : QuickOverlap::Unsure;
    }
    if (count_ == 0) return QuickOverlap::Unsure;
    // The box's farthest point along each side's outward normal stays inside that side.
    for (int32 i = 0; i < count_; ++i) {
      const b2Vec2 n = normals_[i];
      if (b2Dot(n, c) + std::abs(n.x) * h.x + std::abs(n.y) * h.y > offsets_[i] - slack) return QuickOverlap::Unsure;
    }
    return QuickOverlap::Yes;
  }
  QuickOverlap test(const b2AABB& other) const { return test(other, reach(other)); }

  /// Whether `other` (reaching `otherReach`), whose box the boxes' own overlap test
  /// (b2TestOverlap) finds apart from the area's, lies within the slack of it: there rounding
  /// could still let the shapes touch.
  bool nearMiss(const b2AABB& other, float otherReach) const {
    const float slack = quickOverlapSlack(std::max(reach_, otherReach));
    return !(other.lowerBound.x > box_.upperBound.x + slack || other.lowerBound.y > box_.upperBound.y + slack ||
             box_.lowerBound.x > other.upperBound.x + slack || box_.lowerBound.y > other.upperBound.y + slack);
  }

 private:
  b2AABB box_;
  float reach_;
  bool circle_ = false;
  int32 count_ = 0;
  b2Vec2 normals_[b2_maxPolygonVertices];
  float offsets_[b2_maxPolygonVertices];
  b2Vec2 center_{0.0f, 0.0f};
  float radius_ = 0.0f;
};

}  // namespace engine::physics_detail
