#include "platform/ui/rect_transform.h"

#include <algorithm>

#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"

namespace engine {

namespace {

// Maps a rectangle's own units (origin at its bottom-left) to reference units: origin + scale * q.
struct Frame {
  glm::vec2 origin{0.0f};
  glm::vec2 scale{1.0f};
  glm::vec2 size{Screen::kReferenceWidth, Screen::kReferenceHeight};
};

Frame frameOf(const SceneObject& object);

// The frame of the nearest ancestor with a RectTransform, or the whole view.
Frame parentFrame(const SceneObject& object) {
  if (object.getComponent<Canvas>()) return Frame{};
  for (const SceneObject* p = object.transform().parent(); p; p = p->transform().parent()) {
    if (p->getComponent<Canvas>()) return Frame{};
    if (p->getComponent<RectTransform>()) return frameOf(*p);
  }
  return Frame{};
}

Frame frameOf(const SceneObject& object) {
  const RectTransform* rt = object.getComponent<RectTransform>();
  if (!rt || object.getComponent<Canvas>()) return Frame{};
  const Frame parent = parentFrame(object);
  const glm::vec2 scale(object.transform().localScale());
  const glm::vec2 size = (rt->anchorMax - rt->anchorMin) * parent.size + rt->sizeDelta;
  const glm::vec2 pivotAt = parent.size * glm::mix(rt->anchorMin, rt->anchorMax, rt->pivot) + rt->anchoredPosition +
                            glm::vec2(object.transform().localPosition());
  Frame f;
  f.origin = parent.origin + parent.scale * (pivotAt - scale * size * rt->pivot);
  f.scale = parent.scale * scale;
  f.size = size;
  return f;
}

}  // namespace

glm::vec2 RectTransform::localSize() const { return frameOf(gameObject()).size; }
glm::vec2 RectTransform::viewScale() const { return frameOf(gameObject()).scale; }

UIRect RectTransform::rect() const {
  const Frame f = frameOf(gameObject());
  const glm::vec2 a = f.origin, b = f.origin + f.scale * f.size;
  return UIRect{glm::min(a, b), glm::max(a, b)};
}

PixelRect RectTransform::pixelRect(const Screen& screen) const { return toPixels(rect(), screen); }

PixelRect RectTransform::pixelRect() const {
  const Engine* e = gameObject().engine();
  const Screen* screen = e ? e->get<Screen>() : nullptr;
  return pixelRect(screen ? *screen : Screen());
}

PixelRect toPixels(const UIRect& r, const Screen& screen) {
  const PixelRect v = screen.viewport();
  const float k = screen.referenceScale();
  return PixelRect{v.x + r.min.x * k, v.y + (Screen::kReferenceHeight - r.max.y) * k, (r.max.x - r.min.x) * k,
                   (r.max.y - r.min.y) * k};
}

glm::vec2 toReference(glm::vec2 pixel, const Screen& screen) {
  const PixelRect v = screen.viewport();
  const float k = screen.referenceScale();
  return {(pixel.x - v.x) / k, Screen::kReferenceHeight - (pixel.y - v.y) / k};
}

}  // namespace engine
