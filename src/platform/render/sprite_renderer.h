#pragma once
/// @file
/// SpriteRenderer: a filled shape drawn with its object's world transform (position, rotation
/// about z, lossy scale) and a tint colour.

#include <vector>

#include <glm/glm.hpp>

#include "platform/math/color.h"
#include "platform/physics/watched.h"
#include "platform/render/drawable.h"
#include "platform/render/tintable.h"

namespace engine {

enum class SpriteShape { Box, Circle, Triangle, Polygon, RoundedBox, Capsule };

class SpriteRenderer : public Drawable, public Tintable {
 public:
  // The outline's fields are Watched (assigned whole, not changed in place: write
  // `sprite.size = {2.0f, sprite.size->y}`), so that the visibility pass sees their changes.
  /// Which outline to fill. Circle fills the ellipse inscribed in `size`; Triangle points up
  /// (apex at the top middle of `size`); Capsule rounds the shorter sides fully.
  Watched<SpriteShape> shape = SpriteShape::Box;
  /// Polygon only: the outline in local units (either winding, not self-intersecting, at least
  /// 3 points), each multiplied by `size`.
  Watched<std::vector<glm::vec2>> points;
  /// Width and height in local units (before the object's scale). Default (1, 1).
  Watched<glm::vec2> size = glm::vec2(1.0f, 1.0f);
  /// Tint, with alpha (0 = invisible).
  Color color = Color::white();
  /// RoundedBox only: corner radius in local units (clamped to half the shorter side).
  float cornerRadius = 0.1f;
  /// A stroke drawn inside the edge, in local units; 0 for none.
  float outlineWidth = 0;
  Color outlineColor = Color::black();

  /// Sets the tint (read it from `color`).
  void setColor(const Color& c) { color = c; }
  /// Keeps the tint's red, green and blue and replaces its alpha.
  void setAlpha(float a) { color.a = a; }

  // Tintable
  Color tintColor() const override { return color; }
  void setTintColor(const Color& c) override { color = c; }

  /// World-space box around the shape. Remembered until a transform up the object's chain,
  /// the shape, the size or the points change.
  Bounds2D bounds() const override;
  /// Its outline's fields are Watched.
  bool boundsFollowTransform() const override { return true; }
  void draw(SdlCanvas& canvas, const CameraView& view) override;

  /// The outline in local units (size applied, object scale not), counter-clockwise.
  /// `segments` is the count for a full circle. Empty (and logged once) for a Polygon with
  /// fewer than 3 points.
  void localOutline(int segments, std::vector<glm::vec2>& out) const;

 private:
  mutable bool warned_ = false;
  std::vector<glm::vec2> scratch_;
  // The last bounds() and what it was made from.
  mutable Bounds2D bounds_;
  mutable uint64_t boundsStamp_ = 0;  // 0: none yet (stamps start at 1)
  mutable SpriteShape boundsShape_ = SpriteShape::Box;
  mutable glm::vec2 boundsSize_{0.0f};
  mutable std::vector<glm::vec2> boundsPoints_;
};

}  // namespace engine
