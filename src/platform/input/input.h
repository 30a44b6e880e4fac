#pragma once
/// @file
/// Input: the per-frame state of the mouse, the touch screen and the keyboard, read by game
/// components (engine.get<Input>()). The state is filled at the very start of each frame, before
/// the game clock advances, from a backend (the SDL window, a script file, or a test queue),
/// and then handed to the pointer dispatcher (the user interface), which decides whether the
/// pointer is over the user interface and sends pointer notifications.
///
/// Conventions: positions are window pixels, origin at the top-left corner, y down. On a touch
/// screen the first finger also acts as the primary button and as the pointer.

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/input/key.h"
#include "platform/scene/system.h"

namespace engine {

/// One raw happening of an input device, in the order it happened.
struct InputEvent {
  enum class Kind {
    PointerMove,  ///< the mouse moved to `position`
    PointerDown,  ///< the primary mouse button went down at `position`
    PointerUp,    ///< the primary mouse button went up at `position`
    TouchDown,    ///< finger `finger` touched the screen at `position`
    TouchMove,    ///< finger `finger` moved to `position`
    TouchUp,      ///< finger `finger` left the screen at `position`
    KeyDown,      ///< `key` went down (auto-repeat excluded)
  };
  Kind kind = Kind::PointerMove;
  glm::vec2 position{0.0f};  ///< window pixels
  int finger = 0;            ///< the finger's id, for touch events
  Key key = Key::None;       ///< for KeyDown
};

/// One change of the primary button during this frame, in order (a press and a release can
/// both happen in one frame). Read by the pointer dispatcher.
struct PrimaryTransition {
  bool down = false;          ///< true: went down; false: went up
  glm::vec2 position{0.0f};   ///< where it happened, window pixels
  int pointerId = -1;         ///< -1 for the mouse, the finger id for a touch
};

class Input;

/// Where input comes from. Owned by Input; poll() is called once per frame, at its start.
class InputBackend {
 public:
  virtual ~InputBackend() = default;
  /// Feeds everything that happened since the previous poll to `input` with Input::apply(), in
  /// order. Must not touch the scene.
  virtual void poll(Input& input) = 0;
};

/// Receives the frame's input right after the backend has been polled (the user interface).
/// Not owned by Input; it must outlive Input or unregister itself.
class PointerDispatcher {
 public:
  virtual ~PointerDispatcher() = default;
  /// Called once per frame, after the input state is complete and before the game clock
  /// advances. Sets Input::setPointerOverUI() and sends pointer notifications.
  virtual void dispatchPointer(Input& input) = 0;
};

/// The input service and the engine system that fills it. Added first among the systems so its
/// beginFrame() runs first in the frame. Owned by the Engine.
class Input : public EngineSystem {
 public:
  Input() = default;
  ~Input() override;

  // --- Reading (game code, any time during the frame) ---

  /// Fingers on the screen now.
  int touchCount() const { return static_cast<int>(touches_.size()); }
  /// Primary button held now: the left mouse button, or on a touch screen the first finger.
  bool primaryHeld() const { return mouseHeld_ || primaryFinger_ >= 0; }
  /// The primary button went down during this frame.
  bool primaryDown() const { return down_; }
  /// The primary button went up during this frame.
  bool primaryUp() const { return up_; }
  /// The pointer, window pixels: the mouse, or the first finger while it is down (after it
  /// lifts, where it lifted).
  glm::vec2 pointerPosition() const { return pointer_; }
  /// Position of finger `i` (0 = the first finger now down), window pixels; (0, 0) if none.
  glm::vec2 touchPosition(int i) const;
  /// Whether `key` went down during this frame.
  bool keyDown(Key key) const;
  /// Whether the pointer that is pressing (or the hovering mouse when nothing presses) is over
  /// a user-interface raycast target. Decided by the pointer dispatcher at the start of the
  /// frame; false when no dispatcher is installed.
  bool pointerOverUI() const { return overUI_; }
  /// Whether a pointer is there to hover: the mouse once it has been seen, a finger only while
  /// it touches.
  bool pointerPresent() const { return present_; }
  /// The primary button's changes of this frame, in order.
  const std::vector<PrimaryTransition>& primaryTransitions() const { return transitions_; }
  /// The id of the pointer that is pressing (or last pressed): -1 for the mouse, else the finger.
  int pointerId() const { return pointerId_; }

  // --- Set-up (the platform, tests) ---

  /// Replaces the backend (nullptr: no input). Takes ownership.
  void setBackend(std::unique_ptr<InputBackend> backend) { backend_ = std::move(backend); }
  InputBackend* backend() const { return backend_.get(); }
  /// Sets the dispatcher called after each poll (nullptr: none). Not owned.
  void setDispatcher(PointerDispatcher* dispatcher) { dispatcher_ = dispatcher; }
  PointerDispatcher* dispatcher() const { return dispatcher_; }

  // --- Used by backends and the dispatcher ---

  /// Applies one device event to the state of this frame. Backends call it from poll().
  void apply(const InputEvent& event);
  /// Set by the dispatcher.
  void setPointerOverUI(bool over) { overUI_ = over; }

  /// Engine hook: clears this frame's edges, polls the backend, runs the dispatcher.
  void beginFrame() override;

 private:
  struct Touch {
    int finger;
    glm::vec2 position;
  };
  void setHeld(bool wasHeld, glm::vec2 at, int pointerId);

  std::unique_ptr<InputBackend> backend_;
  PointerDispatcher* dispatcher_ = nullptr;
  std::vector<Touch> touches_;  // in the order the fingers went down
  std::vector<Key> keysDown_;
  std::vector<PrimaryTransition> transitions_;
  glm::vec2 pointer_{0.0f};
  int primaryFinger_ = -1;  // the finger acting as the primary button, or -1
  int pointerId_ = -1;
  bool mouseHeld_ = false;
  bool down_ = false, up_ = false;
  bool overUI_ = false;
  bool present_ = false;
  bool mouseSeen_ = false;
  bool lastDeviceTouch_ = false;
};

/// A backend that plays events queued by code: everything pushed before a frame is applied at
/// the start of that frame, in order. For tests and bots.
class QueuedInputBackend final : public InputBackend {
 public:
  void push(const InputEvent& event) { queue_.push_back(event); }
  /// Shortcuts.
  void press(glm::vec2 at) { push({InputEvent::Kind::PointerDown, at}); }
  void release(glm::vec2 at) { push({InputEvent::Kind::PointerUp, at}); }
  void move(glm::vec2 to) { push({InputEvent::Kind::PointerMove, to}); }
  void key(Key k) { push({InputEvent::Kind::KeyDown, {}, 0, k}); }
  void poll(Input& input) override;

 private:
  std::vector<InputEvent> queue_;
};

}  // namespace engine
