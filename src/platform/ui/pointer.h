#pragma once
/// @file
/// Pointer notifications of the user interface. A component that wants them implements one or
/// more of these interfaces (next to deriving engine::Component). The UI system sends each
/// notification to the components of the topmost raycast target under the pointer that
/// implement the interface, or, when none there does, to those of the nearest ancestor that
/// has one (bubbling). Only enabled components on active objects are called.
///
/// All notifications arrive at the start of the frame, before the game clock advances and
/// before any update(). Handlers may change the scene (activate, destroy, load a scene); they
/// must not delete objects at once (use Engine::destroy, which waits for the end of the frame).

#include <glm/glm.hpp>

namespace engine {

/// What a pointer notification carries.
struct PointerEvent {
  glm::vec2 position{0.0f};  ///< the pointer, window pixels (origin top-left, y down)
  int pointerId = -1;        ///< -1 for the mouse, else the finger's id
};

/// The primary button (or first finger) went down on this element.
class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void onPointerDown(const PointerEvent& e) = 0;
};

/// The press that went down on this element was released (wherever the pointer is now).
class PointerUpHandler {
 public:
  virtual ~PointerUpHandler() = default;
  virtual void onPointerUp(const PointerEvent& e) = 0;
};

/// Press and release both on this element: the click handler found from the press target is
/// the one found from the release target.
class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void onPointerClick(const PointerEvent& e) = 0;
};

/// The pointer came over this element or one of its descendants. With a mouse the pointer
/// hovers; a finger hovers only while it touches.
class PointerEnterHandler {
 public:
  virtual ~PointerEnterHandler() = default;
  virtual void onPointerEnter(const PointerEvent& e) = 0;
};

/// The pointer left this element and its descendants.
class PointerExitHandler {
 public:
  virtual ~PointerExitHandler() = default;
  virtual void onPointerExit(const PointerEvent& e) = 0;
};

/// A press that began on this element has moved far enough to count as a drag (20 reference
/// units, about 2% of the view's width). Sent once per press.
class BeginDragHandler {
 public:
  virtual ~BeginDragHandler() = default;
  virtual void onBeginDrag(const PointerEvent& e) = 0;
};

/// The pointer moved while a drag that began on this element goes on; once per frame with
/// movement, the first time together with onBeginDrag().
class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void onDrag(const PointerEvent& e) = 0;
  /// True for handlers that follow the pointer from its first movement (a slider): their drag
  /// begins without the distance threshold.
  virtual bool dragsAtOnce() const { return false; }
};

}  // namespace engine
