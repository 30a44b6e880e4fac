#pragma once
/// @file
/// The orthographic main camera. It looks at the plane z = 0 along −z; its object's world
/// position (x, y) is the centre of the view and its rotation about z turns the view. Follow and
/// shake components move the camera by moving its transform.

#include <glm/glm.hpp>

#include "platform/math/color.h"
#include "platform/render/bounds.h"
#include "platform/render/screen.h"
#include "platform/scene/component.h"

namespace engine {

class Engine;

/// The mapping between world units and window pixels for one camera pose and one screen, as a
/// value: cheap to copy, valid until the camera moves or the window changes size.
struct CameraView {
  glm::vec2 center{0.0f};  ///< world point at the middle of the view
  float angle = 0;         ///< view rotation about z, radians, counter-clockwise
  float halfHeight = 5;    ///< half the view's height, world units
  float halfWidth = 5 * Screen::kReferenceWidth / Screen::kReferenceHeight;
  PixelRect viewport;      ///< where the view lies in the window, pixels

  /// A camera at the origin with half-height 5 on a 540 × 960 window.
  CameraView() : viewport(Screen().viewport()) {}
  CameraView(glm::vec2 center, float angleRadians, float orthographicSize, const Screen& screen);

  /// Window pixels per world unit.
  float pixelsPerUnit() const { return viewport.h / (2.0f * halfHeight); }
  /// World point (depth 0) under a window pixel. Pixels outside the viewport (on the bars) map
  /// to points outside the view.
  glm::vec3 screenToWorld(glm::vec2 pixel) const;
  /// Window pixel of a world point (its z is ignored).
  glm::vec2 worldToScreen(glm::vec3 world) const;
  /// True when the box overlaps the (possibly rotated) view rectangle; touching counts.
  bool sees(const Bounds2D& box) const;
  /// The world-space box around the view (equal to the view when not rotated).
  Bounds2D worldBounds() const;
};

/// Orthographic camera component. The first enabled camera of the active scene is the main one:
/// the renderer draws what it sees and fills the view with its background colour.
class Camera : public Component {
 public:
  /// Half the view's height in world units (> 0). The view's half width is this times the
  /// portrait aspect ratio 1080 / 1920.
  float orthographicSize = 5;
  /// Fills the view before anything is drawn.
  Color backgroundColor = Color::hex(0x2E4B66);

  /// The main camera of `engine`'s active scene: the first camera (in find order) that is
  /// enabled on an active object; nullptr when there is none. Not owned by the caller; don't
  /// keep it across frames (keep a Ref<Camera>).
  static Camera* main(Engine& engine);

  /// The view as it stands now (camera pose and the engine's Screen). Only valid while the
  /// camera is in a scene. A non-positive orthographicSize is treated as 0.01 (and logged once).
  CameraView view() const;
  /// World point (depth 0) under a window pixel.
  glm::vec3 screenToWorld(glm::vec2 pixel) const { return view().screenToWorld(pixel); }
  /// Window pixel of a world point.
  glm::vec2 worldToScreen(glm::vec3 world) const { return view().worldToScreen(world); }
  /// True when `box` overlaps the view.
  bool sees(const Bounds2D& box) const { return view().sees(box); }

 private:
  mutable bool warnedSize_ = false;
  // The pose view() last read from the transform, and that transform's chain stamp then.
  mutable uint64_t poseStamp_ = 0;
  mutable glm::vec2 posePosition_{0.0f};
  mutable float poseAngle_ = 0;
};

}  // namespace engine
