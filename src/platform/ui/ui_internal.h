#pragma once
/// @file
/// Private to the UI: the layout frame math and the index of UI components by object, which
/// lets the UI system walk the canvases each frame without searching every object's components.
/// Not for game code.

#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/screen.h"

namespace engine {

class Canvas;
class Graphic;
class ModalWindow;
class RectTransform;
class SceneObject;

namespace ui_detail {

/// Maps a rectangle's own units (origin at its bottom-left) to reference units of the view:
/// origin + scale * q. The canvas frame is the whole view.
struct Frame {
  glm::vec2 origin{0.0f};
  glm::vec2 scale{1.0f};
  glm::vec2 size{Screen::kReferenceWidth, Screen::kReferenceHeight};
};

/// The frame of `rt` (on an object that is not a canvas) inside its parent's frame.
Frame childFrame(const RectTransform& rt, const Frame& parent);

/// The UI components of one object, in the order they were woken.
struct Node {
  RectTransform* rect = nullptr;
  Canvas* canvas = nullptr;
  std::vector<Graphic*> graphics;
  /// The object's modal windows (one, as a rule), so that a walk of the user interface asks
  /// whether an object is a window without searching its components.
  std::vector<ModalWindow*> windows;
  bool empty() const { return !rect && !canvas && graphics.empty() && windows.empty(); }
};

/// Process-wide, like the handle table: components add themselves when woken and leave when
/// destroyed. Single-threaded, like the rest of the engine.
class Index {
 public:
  static Index& global();

  void add(const SceneObject* o, RectTransform* rt) { nodes_[o].rect = rt; }
  void add(const SceneObject* o, Canvas* c);
  void add(const SceneObject* o, Graphic* g) { nodes_[o].graphics.push_back(g); }
  void add(const SceneObject* o, ModalWindow* w) { nodes_[o].windows.push_back(w); }
  void remove(const SceneObject* o, const RectTransform* rt);
  void remove(const SceneObject* o, const Canvas* c);
  void remove(const SceneObject* o, const Graphic* g);
  void remove(const SceneObject* o, const ModalWindow* w);

  const Node* node(const SceneObject* o) const {
    auto it = nodes_.find(o);
    return it == nodes_.end() ? nullptr : &it->second;
  }
  /// Every woken canvas, in the order they were woken.
  const std::vector<Canvas*>& canvases() const { return canvases_; }

 private:
  void prune(const SceneObject* o);
  std::unordered_map<const SceneObject*, Node> nodes_;
  std::vector<Canvas*> canvases_;
};

}  // namespace ui_detail
}  // namespace engine
