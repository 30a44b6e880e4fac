/*
 * Turns a shape description into a local outline, a world box and a path filled on the canvas.
 * draw() gets its points from localOutline() in local units, maps them to pixels in a scratch
 * buffer kept between calls, and hands them on. bounds() does not use the outline: it sends
 * corners or polygon points straight through the object's matrix and keeps the box until an input
 * differs.
 */
#include "platform/render/sprite_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/log/log.h"
#include "platform/render/camera.h"
#include "platform/render/geometry.h"
#include "platform/render/internal/canvas.h"
#include "platform/scene/scene_object.h"

namespace engine {

void SpriteRenderer::localOutline(int segments, std::vector<glm::vec2>& out) const {
  out.clear();
  const glm::vec2 half = size.get() * 0.5f;
  switch (shape.get()) {
    case SpriteShape::Box:
      out.insert(out.end(), {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}});
      break;
    case SpriteShape::Circle:
      geometry::appendEllipse({0, 0}, half, segments, out);
      break;
    case SpriteShape::Triangle:
      out.insert(out.end(), {{-half.x, -half.y}, {half.x, -half.y}, {0, half.y}});
      break;
    case SpriteShape::Polygon:
      if (points.get().size() < 3) {
        // The flag is never cleared here, so each component logs once. The outline stays empty,
        // which makes draw() stop.
        if (!warned_) {
          Log::error("SpriteRenderer on '" + gameObject().name() + "': a Polygon needs at least 3 points; nothing is drawn");
          warned_ = true;
        }
        return;
      }
      for (const glm::vec2& p : points.get()) out.push_back(p * size.get());
      break;
    case SpriteShape::RoundedBox:
      geometry::appendRoundedRect(half, cornerRadius, std::max(2, segments / 4), out);
      break;
    case SpriteShape::Capsule:
      // A size of (2, 1) gives half extents (1, 0.5) and so a radius of 0.5, which rounds the
      // short ends fully.
      geometry::appendRoundedRect(half, std::min(std::abs(half.x), std::abs(half.y)), std::max(2, segments / 4), out);
      break;
  }
  // A negative size on one axis mirrors the shape, and polygon points may come clockwise;
  // reversing keeps the result counter-clockwise.
  if (geometry::signedArea2(out) < 0) std::reverse(out.begin(), out.end());
}

Bounds2D SpriteRenderer::bounds() const {
  // The visibility pass asks every frame; most sprites have not moved since the last time.
  const uint64_t stamp = transform().chainChangeStamp();
  // Points are compared only for a Polygon, as the other shapes' boxes depend on size alone.
  if (stamp == boundsStamp_ && shape.get() == boundsShape_ && size.get() == boundsSize_ &&
      (shape.get() != SpriteShape::Polygon || points.get() == boundsPoints_))
    return bounds_;
  boundsStamp_ = stamp;
  boundsShape_ = shape.get();
  boundsSize_ = size.get();
  if (shape.get() == SpriteShape::Polygon) boundsPoints_ = points.get();
  const glm::mat4 m = transform().localToWorld();
  Bounds2D& b = bounds_;
  b = Bounds2D();
  auto add = [&](glm::vec2 p) {
    glm::vec4 w = m * glm::vec4(p, 0.0f, 1.0f);
    b.encapsulate(glm::vec2(w));
  };
  // Polygon points are multiplied by the size but not limited to its rectangle, so each one has to
  // be added.
  if (shape.get() == SpriteShape::Polygon) {
    for (const glm::vec2& p : points.get()) add(p * size.get());
  } else {
    glm::vec2 h = size.get() * 0.5f;
    add({-h.x, -h.y});
    add({h.x, -h.y});
    add({h.x, h.y});
    add({-h.x, h.y});
  }
  return b;
}

void SpriteRenderer::draw(SdlCanvas& canvas, const CameraView& view) {
  if (color.a <= 0 && (outlineWidth <= 0 || outlineColor.a <= 0)) return;
  // Local → pixel is affine: origin plus the images of the two local axes.
  const glm::mat4 m = transform().localToWorld();
  glm::vec2 o = view.worldToScreen(glm::vec3(m[3]));
  glm::vec2 ax = view.worldToScreen(glm::vec3(m * glm::vec4(1, 0, 0, 1))) - o;
  glm::vec2 ay = view.worldToScreen(glm::vec3(m * glm::vec4(0, 1, 0, 1))) - o;
  float radiusPx = std::max(glm::length(ax) * std::abs(size.get().x), glm::length(ay) * std::abs(size.get().y)) * 0.5f;
  localOutline(geometry::circleSegments(radiusPx), scratch_);
  if (scratch_.size() < 3) return;
  for (glm::vec2& p : scratch_) p = o + p.x * ax + p.y * ay;
  // The root of the determinant is the mean scale of both axes: perpendicular axes of 100 and 25
  // pixels give 50, so a width of 0.1 becomes 5 pixels.
  float linePx = outlineWidth * std::sqrt(std::abs(ax.x * ay.y - ax.y * ay.x));
  bool convex = shape.get() != SpriteShape::Polygon || geometry::isConvex(scratch_);
  canvas.fillPath(scratch_, convex, color, outlineColor, linePx);
}

}  // namespace engine
