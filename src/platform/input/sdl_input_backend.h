#pragma once
/// @file
/// Live input from SDL: the left mouse button, the touch screen and the keyboard of the window.
/// The SDL types stay in the .cpp file.

#include <cstdint>
#include <vector>

#include "platform/input/input.h"
#include "platform/scene/event.h"

namespace engine {

class Screen;
class SdlEventHub;

/// Listens to the window's event hub for mouse, touch and keyboard events and feeds them to
/// Input on each poll. poll() pumps the hub first (Input runs first in the frame); events the
/// hub hands over later in the frame (when the renderer pumps) wait for the next poll, so the
/// input state never changes in the middle of a frame. SDL's own touch-to-mouse emulation is
/// ignored: the first finger becomes the primary button through Input. Positions are given in
/// the drawing's pixels (the Screen's size): finger coordinates (fractions of the window) are
/// scaled by the Screen's size, mouse coordinates (window units) by the ratio of the window's
/// drawing size to its size, which is more than 1 on a high-DPI screen.
class SdlInputBackend final : public InputBackend {
 public:
  /// `hub` and `screen` are not owned and must outlive this backend (the engine adds both
  /// before Input and destroys them after it).
  SdlInputBackend(SdlEventHub& hub, const Screen& screen);
  ~SdlInputBackend() override;

  void poll(Input& input) override;

 private:

  SdlEventHub& hub_;
  const Screen& screen_;
  SubscriptionToken token_ = 0;
  std::vector<InputEvent> pending_;
  std::vector<int64_t> fingers_;  // slot i holds the SDL finger that is our finger i (-1: free)
};

}  // namespace engine
