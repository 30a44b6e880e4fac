/*
 * Folds raw mouse, touch and key events into one state per frame. beginFrame() clears what belongs
 * to a single frame, polls the backend, which feeds its events to apply(), and then hands the
 * finished state to the dispatcher. The held button and the fingers carry over between frames, so
 * a press is reported as down once and stays held until its release arrives.
 */
#include "platform/input/input.h"

#include <algorithm>

namespace engine {

Input::~Input() = default;

glm::vec2 Input::touchPosition(int i) const {
  return i >= 0 && i < touchCount() ? touches_[static_cast<size_t>(i)].position : glm::vec2(0.0f);
}

bool Input::keyDown(Key key) const { return std::find(keysDown_.begin(), keysDown_.end(), key) != keysDown_.end(); }

// Compares the held state before and after an event, so mouse and finger act as one button: a
// finger landing while the mouse is held gives no second press. A press and a release in one frame
// set both down_ and up_.
void Input::setHeld(bool wasHeld, glm::vec2 at, int pointerId) {
  const bool held = primaryHeld();
  if (held == wasHeld) return;
  transitions_.push_back(PrimaryTransition{held, at, pointerId});
  (held ? down_ : up_) = true;
  pointerId_ = pointerId;
}

void Input::apply(const InputEvent& e) {
  // Taken before the event changes anything, since setHeld() needs the old state.
  const bool wasHeld = primaryHeld();
  auto touchOf = [&] {  // the entry of e.finger (fingers are unique in touches_), or end()
    return std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.finger == e.finger; });
  };
  switch (e.kind) {
    case InputEvent::Kind::PointerMove:
    case InputEvent::Kind::PointerDown:
    case InputEvent::Kind::PointerUp:
      mouseSeen_ = true;
      lastDeviceTouch_ = false;
      pointer_ = e.position;
      if (e.kind == InputEvent::Kind::PointerMove) break;
      mouseHeld_ = e.kind == InputEvent::Kind::PointerDown;
      setHeld(wasHeld, e.position, -1);
      break;
    case InputEvent::Kind::TouchDown: {
      lastDeviceTouch_ = true;
      auto it = touchOf();
      if (it != touches_.end()) {  // a repeated down of a finger already down: treat as a move
        it->position = e.position;
        if (e.finger == primaryFinger_) pointer_ = e.position;
        break;
      }
      const bool first = touches_.empty();
      touches_.push_back(Touch{e.finger, e.position});
      // Only a finger landing on an empty screen becomes primary. If fingers 1 and 2 are down and
      // 1 lifts, neither 2 nor a new finger 3 takes over until all have lifted.
      if (first && primaryFinger_ < 0) {
        primaryFinger_ = e.finger;
        pointer_ = e.position;
        setHeld(wasHeld, e.position, e.finger);
      }
      break;
    }
    case InputEvent::Kind::TouchMove:
      if (auto it = touchOf(); it != touches_.end()) it->position = e.position;
      if (e.finger == primaryFinger_) pointer_ = e.position;
      break;
    case InputEvent::Kind::TouchUp: {
      auto it = touchOf();
      if (it == touches_.end()) break;  // a lift of a finger we never saw down
      lastDeviceTouch_ = true;
      touches_.erase(it);
      if (e.finger == primaryFinger_) {
        primaryFinger_ = -1;
        pointer_ = e.position;
        setHeld(wasHeld, e.position, e.finger);
      }
      break;
    }
    case InputEvent::Kind::KeyDown:
      if (e.key != Key::None && !keyDown(e.key)) keysDown_.push_back(e.key);
      break;
  }
}

void Input::beginFrame() {
  down_ = up_ = false;
  transitions_.clear();
  keysDown_.clear();
  if (backend_) backend_->poll(*this);
  present_ = lastDeviceTouch_ ? !touches_.empty() : mouseSeen_;
  overUI_ = false;
  if (dispatcher_) dispatcher_->dispatchPointer(*this);
}

void QueuedInputBackend::poll(Input& input) {
  std::vector<InputEvent> events;
  // Swapping empties the queue first, so an event pushed during the loop would wait for the next
  // poll.
  events.swap(queue_);
  for (const InputEvent& e : events) input.apply(e);
}

}  // namespace engine
