#include "platform/render/camera.h"

#include <cmath>

#include "platform/log/log.h"
#include "platform/math/float_math.h"
#include "platform/scene/engine.h"

namespace engine {

CameraView::CameraView(glm::vec2 c, float angleRadians, float orthographicSize, const Screen& screen)
    : center(c), angle(angleRadians), halfHeight(orthographicSize), viewport(screen.viewport()) {
  halfWidth = halfHeight * viewport.w / viewport.h;
}

glm::vec3 CameraView::screenToWorld(glm::vec2 pixel) const {
  // Pixel → view fraction (−1..1, y up) → view-local world units → rotate and move.
  float nx = (pixel.x - viewport.x) / viewport.w * 2.0f - 1.0f;
  float ny = 1.0f - (pixel.y - viewport.y) / viewport.h * 2.0f;
  glm::vec2 local{nx * halfWidth, ny * halfHeight};
  float c = fmath::cos(angle), s = fmath::sin(angle);
  return {center.x + c * local.x - s * local.y, center.y + s * local.x + c * local.y, 0.0f};
}

glm::vec2 CameraView::worldToScreen(glm::vec3 world) const {
  glm::vec2 d{world.x - center.x, world.y - center.y};
  float c = fmath::cos(angle), s = fmath::sin(angle);
  glm::vec2 local{c * d.x + s * d.y, -s * d.x + c * d.y};
  return {viewport.x + (local.x / halfWidth + 1.0f) * 0.5f * viewport.w,
          viewport.y + (1.0f - local.y / halfHeight) * 0.5f * viewport.h};
}

Bounds2D CameraView::worldBounds() const {
  float c = std::abs(fmath::cos(angle)), s = std::abs(fmath::sin(angle));
  glm::vec2 half{c * halfWidth + s * halfHeight, s * halfWidth + c * halfHeight};
  return {center - half, center + half};
}

bool CameraView::sees(const Bounds2D& box) const {
  if (box.empty()) return false;
  // Separating axes: the world axes (box against the view's enclosing box), then the view's
  // own axes (box projected onto them).
  if (!worldBounds().intersects(box)) return false;
  if (angle == 0.0f) return true;
  glm::vec2 bc = box.center() - center, bh = box.size() * 0.5f;
  float c = fmath::cos(angle), s = fmath::sin(angle);
  glm::vec2 ax{c, s}, ay{-s, c};
  float rx = bh.x * std::abs(ax.x) + bh.y * std::abs(ax.y);
  float ry = bh.x * std::abs(ay.x) + bh.y * std::abs(ay.y);
  return std::abs(glm::dot(bc, ax)) <= halfWidth + rx && std::abs(glm::dot(bc, ay)) <= halfHeight + ry;
}

Camera* Camera::main(Engine& engine) {
  // Called several times a frame (visibility, drawing, pointer input): the scene remembers
  // its cameras until its structure changes, so this is a short walk, not a scan.
  return engine.scene().findFirst<Camera>([](const Camera& cam) { return cam.isActiveAndEnabled(); });
}

CameraView Camera::view() const {
  float size = orthographicSize;
  if (!(size > 0.0f)) {
    if (!warnedSize_) {
      Log::error("Camera on '" + gameObject().name() + "': orthographicSize must be above 0; using 0.01");
      warnedSize_ = true;
    }
    size = 0.01f;
  }
  // Asked several times a frame (visibility, drawing, pointer input); the pose is read anew
  // only when the camera's chain moved.
  const Transform& t = transform();
  if (const uint64_t stamp = t.chainChangeStamp(); stamp != poseStamp_) {
    const glm::vec3 p = t.position();
    const glm::vec3 xAxis = t.rotation() * glm::vec3(1, 0, 0);
    posePosition_ = {p.x, p.y};
    poseAngle_ = fmath::atan2(xAxis.y, xAxis.x);
    poseStamp_ = stamp;
  }
  const Screen* screen = gameObject().engine() ? gameObject().engine()->get<Screen>() : nullptr;
  static const Screen fallback;
  return CameraView(posePosition_, poseAngle_, size, screen ? *screen : fallback);
}

}  // namespace engine
