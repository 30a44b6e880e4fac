#pragma once
/// @file
/// Live input from SDL: the left mouse button, the touch screen and the keyboard of the window.
/// The SDL types stay in the .cpp file.

#include <cstdint>
#include <vector>

#include "platform/input/input.h"

namespace engine {

class Screen;

/// Reads SDL's queued mouse, touch and keyboard events on each poll (window and quit events are
/// left in SDL's queue for the window). SDL's own touch-to-mouse emulation is ignored: the first
/// finger becomes the primary button through Input. Finger coordinates (fractions of the window)
/// are scaled by the Screen's window size. Needs SDL's video subsystem to be initialised by the
/// window; until then poll() reads nothing.
class SdlInputBackend final : public InputBackend {
 public:
  /// `screen` (not owned; must outlive this) gives the window size for touch coordinates.
  explicit SdlInputBackend(const Screen& screen) : screen_(screen) {}

  void poll(Input& input) override;

  /// Translates one SDL event (an `SDL_Event`, passed opaquely so no SDL type appears here)
  /// into `input`. For a window that pumps SDL events itself and hands the input ones over.
  /// Returns whether the event was an input event.
  bool handle(const void* sdlEvent, Input& input);

 private:
  int fingerIndex(int64_t sdlFinger, bool create);
  const Screen& screen_;
  std::vector<int64_t> fingers_;  // slot i holds the SDL finger that is our finger i (-1: free)
};

}  // namespace engine
