/*
 * Works out where UI rectangles lie and keeps the index of woken UI components. Each query climbs
 * from the object to the nearest canvas or the root, then childFrame() places each rectangle in
 * its parent's frame on the way back; no result is cached. Canvas and RectTransform enter the
 * index in awake() and leave it in their destructors.
 */
#include "platform/ui/rect_transform.h"

#include <algorithm>

#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_internal.h"

namespace engine {

namespace ui_detail {

Frame childFrame(const RectTransform& rt, const Frame& parent) {
  const Transform& t = rt.gameObject().transform();
  const glm::vec2 scale(t.localScale());
  const glm::vec2 size = (rt.anchorMax - rt.anchorMin) * parent.size + rt.sizeDelta;
  // The origin is found by stepping back from the pivot, so scaling leaves the pivot fixed. With
  // default fields in a 1080 × 1920 parent, the pivot is at (540, 960) and the origin at (490,
  // 910); a local scale of 2 moves the origin to (440, 860) while size stays 100 × 100.
  const glm::vec2 pivotAt =
      parent.size * glm::mix(rt.anchorMin, rt.anchorMax, rt.pivot) + rt.anchoredPosition + glm::vec2(t.localPosition());
  Frame f;
  f.origin = parent.origin + parent.scale * (pivotAt - scale * size * rt.pivot);
  f.scale = parent.scale * scale;
  f.size = size;
  return f;
}

Index& Index::global() {
  static Index index;
  return index;
}

void Index::add(const SceneObject* o, Canvas* c) {
  nodes_[o].canvas = c;
  canvases_.push_back(c);
}

// Run after each removal, so node() answers nullptr once an object has no indexed component left.
void Index::prune(const SceneObject* o) {
  auto it = nodes_.find(o);
  if (it != nodes_.end() && it->second.empty()) nodes_.erase(it);
}

void Index::remove(const SceneObject* o, const RectTransform* rt) {
  auto it = nodes_.find(o);
  // Cleared only if it still holds `rt`, because add() overwrites the slot when a second
  // RectTransform wakes on the same object.
  if (it != nodes_.end() && it->second.rect == rt) it->second.rect = nullptr;
  prune(o);
}

void Index::remove(const SceneObject* o, const Canvas* c) {
  std::erase(canvases_, c);
  auto it = nodes_.find(o);
  if (it != nodes_.end() && it->second.canvas == c) it->second.canvas = nullptr;
  prune(o);
}

void Index::remove(const SceneObject* o, const Graphic* g) {
  auto it = nodes_.find(o);
  if (it != nodes_.end()) std::erase(it->second.graphics, g);
  prune(o);
}

void Index::remove(const SceneObject* o, const ModalWindow* w) {
  auto it = nodes_.find(o);
  if (it != nodes_.end()) std::erase(it->second.windows, w);
  prune(o);
}

}  // namespace ui_detail

namespace {

using ui_detail::Frame;

Frame frameOf(const SceneObject& object);

// The frame of the nearest ancestor with a RectTransform, or the whole view.
Frame parentFrame(const SceneObject& object) {
  for (const SceneObject* p = object.transform().parent(); p; p = p->transform().parent()) {
    // Tested before the RectTransform, since a canvas that has one still covers the whole view.
    if (p->getComponent<Canvas>()) return Frame{};
    if (p->getComponent<RectTransform>()) return frameOf(*p);
  }
  return Frame{};
}

Frame frameOf(const SceneObject& object) {
  const RectTransform* rt = object.getComponent<RectTransform>();
  if (!rt || object.getComponent<Canvas>()) return Frame{};
  return ui_detail::childFrame(*rt, parentFrame(object));
}

}  // namespace

Canvas::~Canvas() {
  if (indexedOn_) ui_detail::Index::global().remove(indexedOn_, this);
}

void Canvas::awake() {
  indexedOn_ = &gameObject();
  ui_detail::Index::global().add(indexedOn_, this);
}

RectTransform::~RectTransform() {
  if (indexedOn_) ui_detail::Index::global().remove(indexedOn_, this);
}

void RectTransform::awake() {
  indexedOn_ = &gameObject();
  ui_detail::Index::global().add(indexedOn_, this);
}

glm::vec2 RectTransform::localSize() const { return frameOf(gameObject()).size; }
glm::vec2 RectTransform::viewScale() const { return frameOf(gameObject()).scale; }

UIRect RectTransform::rect() const {
  const Frame f = frameOf(gameObject());
  // A negative scale puts b left of or below a, hence the min and max.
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
  // Reference y grows upwards and pixel y downwards, so the top edge gives the pixel y: with k =
  // 0.5 and a viewport at (0, 0), max.y = 1010 lands at (1920 - 1010) * 0.5 = 455.
  return PixelRect{v.x + r.min.x * k, v.y + (Screen::kReferenceHeight - r.max.y) * k, (r.max.x - r.min.x) * k,
                   (r.max.y - r.min.y) * k};
}

glm::vec2 toReference(glm::vec2 pixel, const Screen& screen) {
  const PixelRect v = screen.viewport();
  const float k = screen.referenceScale();
  return {(pixel.x - v.x) / k, Screen::kReferenceHeight - (pixel.y - v.y) / k};
}

}  // namespace engine
