/*
 * Builds the outlines of round shapes as point lists and cuts filled polygons into triangles. The
 * turn at three points, computed by cross(), decides convexity, ear corners and point-in-triangle
 * tests, while the signed area of the whole outline tells triangulate() which winding it was
 * given. Nothing is kept between calls: results go into the caller's vectors.
 */
#include "platform/render/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/math/float_math.h"

namespace engine::geometry {

// Sums the cross product of each edge's end points. The square (0,0), (1,0), (1,1), (0,1) gives 0
// + 1 + 1 + 0 = 2, twice its area; no points give 0.
float signedArea2(std::span<const glm::vec2> pts) {
  float a = 0;
  for (size_t i = 0, n = pts.size(); i < n; ++i) {
    const glm::vec2& p = pts[i];
    const glm::vec2& q = pts[(i + 1) % n];
    a += p.x * q.y - q.x * p.y;
  }
  return a;
}

static float cross(glm::vec2 a, glm::vec2 b, glm::vec2 c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool isConvex(std::span<const glm::vec2> pts) {
  size_t n = pts.size();
  if (n < 3) return false;
  int sign = 0;
  for (size_t i = 0; i < n; ++i) {
    float c = cross(pts[i], pts[(i + 1) % n], pts[(i + 2) % n]);
    // Nearly straight corners have no dependable sign, so they take no part; an outline made only
    // of them leaves sign at 0 and is not convex.
    if (std::abs(c) < 1e-9f) continue;
    int s = c > 0 ? 1 : -1;
    if (sign == 0) sign = s;
    else if (s != sign) return false;
  }
  return sign != 0;
}

void appendEllipse(glm::vec2 c, glm::vec2 r, int segments, std::vector<glm::vec2>& out) {
  segments = std::max(segments, 3);
  for (int i = 0; i < segments; ++i) {
    float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(segments);
    out.push_back({c.x + r.x * fmath::cos(a), c.y + r.y * fmath::sin(a)});
  }
}

void appendRoundedRect(glm::vec2 half, float radius, int segmentsPerCorner, std::vector<glm::vec2>& out) {
  half = glm::abs(half);
  // A radius of 9 on half extents 10 by 4 becomes 4, so the short sides turn into half circles.
  radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
  if (radius <= 0 || segmentsPerCorner < 1) {
    out.insert(out.end(), {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}});
    return;
  }
  const glm::vec2 centres[4] = {{half.x - radius, -half.y + radius},
                                {half.x - radius, half.y - radius},
                                {-half.x + radius, half.y - radius},
                                {-half.x + radius, -half.y + radius}};
  const float quarter = std::numbers::pi_v<float> * 0.5f;
  for (int corner = 0; corner < 4; ++corner) {
    float start = -quarter + static_cast<float>(corner) * quarter;  // bottom-right corner starts at −90°
    // Both ends of the quarter arc are included, giving segmentsPerCorner + 1 points per corner.
    // Where the radius equals a half extent, neighbouring arcs meet in the same point, which
    // dropRepeats() then removes.
    for (int i = 0; i <= segmentsPerCorner; ++i) {
      float a = start + quarter * static_cast<float>(i) / static_cast<float>(segmentsPerCorner);
      out.push_back(centres[corner] + radius * glm::vec2(fmath::cos(a), fmath::sin(a)));
    }
  }
  dropRepeats(out);
}

void dropRepeats(std::vector<glm::vec2>& pts, float epsilon) {
  if (pts.empty()) return;
  std::vector<glm::vec2> kept;
  kept.reserve(pts.size());
  // Compares with the last point kept, not the last one read, so a run of tiny steps still yields
  // a point once it has moved more than epsilon in total.
  for (const glm::vec2& p : pts)
    if (kept.empty() || glm::distance(kept.back(), p) > epsilon) kept.push_back(p);
  while (kept.size() > 1 && glm::distance(kept.back(), kept.front()) <= epsilon) kept.pop_back();
  pts.swap(kept);
}

static bool inTriangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
  float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
  // Accepts either winding, and counts a point on the border as inside.
  bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

bool triangulate(std::span<const glm::vec2> pts, int base, std::vector<int>& indices) {
  const size_t n = pts.size();
  if (n < 3) return false;
  const float orient = signedArea2(pts) >= 0 ? 1.0f : -1.0f;
  std::vector<int> ring(n);
  for (size_t i = 0; i < n; ++i) ring[i] = static_cast<int>(i);
  const size_t start = indices.size();
  size_t guard = 0;
  while (ring.size() > 3) {
    bool clipped = false;
    for (size_t i = 0; i < ring.size(); ++i) {
      int ia = ring[(i + ring.size() - 1) % ring.size()], ib = ring[i], ic = ring[(i + 1) % ring.size()];
      glm::vec2 a = pts[ia], b = pts[ib], c = pts[ic];
      if (cross(a, b, c) * orient <= 0) continue;  // reflex or flat corner: not an ear
      bool blocked = false;
      // A corner may be cut off only if no other remaining point lies in its triangle; otherwise
      // the triangle would cover area outside the polygon.
      for (int j : ring) {
        if (j == ia || j == ib || j == ic) continue;
        if (inTriangle(pts[j], a, b, c)) {
          blocked = true;
          break;
        }
      }
      if (blocked) continue;
      indices.insert(indices.end(), {base + ia, base + ib, base + ic});
      ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      break;
    }
    if (!clipped) {
      // Only flat corners left (collinear points) or a broken polygon: drop one flat corner, or give up.
      bool dropped = false;
      for (size_t i = 0; i < ring.size(); ++i) {
        glm::vec2 a = pts[ring[(i + ring.size() - 1) % ring.size()]], b = pts[ring[i]], c = pts[ring[(i + 1) % ring.size()]];
        if (std::abs(cross(a, b, c)) < 1e-7f) {
          ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
          dropped = true;
          break;
        }
      }
      if (!dropped || ++guard > n) {
        // Takes back the triangles already added, so a caller can append its own fallback to the
        // same list.
        indices.resize(start);
        return false;
      }
    }
  }
  // The last three points may lie on one line; they then add no triangle.
  if (std::abs(cross(pts[ring[0]], pts[ring[1]], pts[ring[2]])) > 0)
    indices.insert(indices.end(), {base + ring[0], base + ring[1], base + ring[2]});
  if (indices.size() == start) return false;
  return true;
}

// A radius of 10 has a circumference of 62.8, giving 21 segments; a radius of 2 would give 5 and
// is raised to 8.
int circleSegments(float radiusPx) {
  float circumference = 2.0f * std::numbers::pi_v<float> * std::abs(radiusPx);
  return std::clamp(static_cast<int>(std::ceil(circumference / 3.0f)), 8, 256);
}

}  // namespace engine::geometry
