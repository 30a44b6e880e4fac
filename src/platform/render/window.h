#pragma once
/// @file
/// The window's event stream and frame pacing.
///
/// Event contract: SDL's event queue is read in one place only, SdlEventHub::pump(), which
/// hands every event to every listener in subscription order. The renderer owns SDL's video
/// subsystem (SDL_Init of video and events, and its shutdown) and listens for quit (→
/// Engine::quit()) and window size changes (→ Screen::setSize()). The input backend subscribes
/// for mouse, touch and keyboard events and calls pump() at the start of its own beginFrame()
/// (it runs first); the renderer's beginFrame() pumps again, which only picks up events that
/// arrived in between. Since every event reaches every listener, none is lost to another side.
/// Listeners must not call pump() themselves. Headless (no video subsystem) pump() does nothing.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/scene/event.h"

union SDL_Event;  // the input backend's .cpp includes <SDL.h> for the definition

namespace engine {

class Engine;

/// Engine service (engine.get<SdlEventHub>()), owned by the Engine.
class SdlEventHub {
 public:
  using Listener = std::function<void(const SDL_Event&)>;
  /// Adds a listener for every later event; returns the token that removes it.
  SubscriptionToken subscribe(Listener listener) { return listeners_.subscribe(std::move(listener)); }
  void unsubscribe(SubscriptionToken token) { listeners_.unsubscribe(token); }
  /// Reads every event SDL has queued and hands each to every listener. Returns the count.
  int pump();

 private:
  Event<const SDL_Event&> listeners_;
};

/// Sleeps so that successive wait() calls are 1/fps seconds apart (a late frame does not make
/// the next ones hurry).
class FramePacer {
 public:
  void wait(int framesPerSecond);

 private:
  std::chrono::steady_clock::time_point next_{};
};

/// Runs frames until Engine::quit() is asked for: each frame drawn when the renderer needs it,
/// then paced to Screen::targetFrameRate(). Does not shut the engine down.
void runWindowLoop(Engine& engine);

#ifdef __EMSCRIPTEN__
/// In a browser: hands the engine to the browser's frame loop (one frame per animation frame)
/// and returns at once. The loop owns the engine from then on, for the page's lifetime; when the
/// game asks to quit, the loop stops and shuts the engine down.
void runBrowserLoop(std::unique_ptr<Engine> engine);
/// The engine runBrowserLoop() runs; nullptr before it is called.
Engine* browserLoopEngine();
#endif

}  // namespace engine
