#pragma once
/// @file
/// Canvas and RectTransform: where user-interface elements lie on the screen.
///
/// The user interface is laid out in reference units of the portrait view (1080 × 1920, origin
/// at the bottom-left corner, y up) and drawn over the world in window pixels through the
/// Screen's letterboxed viewport. A canvas always covers the whole view.

#include <glm/glm.hpp>

#include "platform/render/screen.h"
#include "platform/scene/component.h"

namespace engine {

/// A rectangle in reference units (origin bottom-left of the view, y up).
struct UIRect {
  glm::vec2 min{0.0f}, max{0.0f};
  glm::vec2 size() const { return max - min; }
  glm::vec2 center() const { return (min + max) * 0.5f; }
  bool contains(glm::vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y; }
};

/// Root of a user-interface tree: a screen-space overlay drawn over the world. Graphics are
/// drawn, and hit by the pointer, only under an enabled Canvas on an active object.
class Canvas : public Component {
 public:
  /// Canvases are drawn in increasing order (equal orders in creation order); higher ones are
  /// drawn later, so they cover lower ones and get the pointer first.
  int sortingOrder = 0;

  ~Canvas() override;
  void awake() override;

 private:
  const SceneObject* indexedOn_ = nullptr;
};

/// The layout rectangle of a user-interface object, relative to its parent's rectangle (the
/// nearest ancestor with a RectTransform, or the whole view). Every UI object has one.
///
/// The rectangle follows the usual anchor model: the anchors mark fractions of the parent's
/// rectangle; `sizeDelta` is added to the size between the anchors; `anchoredPosition` places
/// the pivot relative to the anchors' reference point (the anchors interpolated by the pivot).
/// The object's local position (x, y) adds to `anchoredPosition`, and its local scale (x, y)
/// scales the rectangle and everything under it around the pivot, so position and scale tweens
/// act on UI objects. Rotation is not used by the layout.
class RectTransform : public Component {
 public:
  glm::vec2 anchorMin{0.5f, 0.5f};    ///< fractions (0..1) of the parent's rectangle
  glm::vec2 anchorMax{0.5f, 0.5f};    ///< fractions (0..1) of the parent's rectangle
  glm::vec2 pivot{0.5f, 0.5f};        ///< fractions (0..1) of this rectangle
  glm::vec2 sizeDelta{100.0f, 100.0f};  ///< reference units added to the anchors' span
  glm::vec2 anchoredPosition{0.0f};   ///< reference units, y up

  /// The rectangle in reference units of the view, after every scale up the chain. Computed on
  /// demand from the current fields and transforms (cost: one step per ancestor).
  UIRect rect() const;
  /// The same rectangle in window pixels, through `screen`'s viewport.
  PixelRect pixelRect(const Screen& screen) const;
  /// Through the engine's Screen (or a default 540 × 960 one when there is none).
  PixelRect pixelRect() const;
  /// Size in this object's own units: before its scale (and its ancestors') is applied.
  glm::vec2 localSize() const;
  /// The product of the local scales (x, y) of this object and its UI ancestors.
  glm::vec2 viewScale() const;

  ~RectTransform() override;
  void awake() override;

 private:
  const SceneObject* indexedOn_ = nullptr;
};

/// Reference rectangle → window pixels.
PixelRect toPixels(const UIRect& r, const Screen& screen);
/// Window pixel → reference point (y up).
glm::vec2 toReference(glm::vec2 pixel, const Screen& screen);

}  // namespace engine
