/*
 * Drives the engine frame by frame and passes SDL's events to listeners. On the desktop a blocking
 * loop runs a frame and then waits on the pacer; in the browser the page calls back for each frame
 * instead.
 */
#include "platform/render/window.h"

#include <thread>

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/render/renderer.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"

namespace engine {

int SdlEventHub::pump() {
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return 0;
  int n = 0;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    ++n;
    listeners_.raise(e);
  }
  return n;
}

void FramePacer::wait(int fps) {
  using clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / (fps > 0 ? fps : 60)));
  auto now = clock::now();
  // Small delays are caught up, as the schedule keeps its own beat: at 60 fps, 10 ms late leaves a
  // wait of about 6.7 ms. More than a period late, it restarts from now rather than rushing
  // through missed frames.
  if (next_ == clock::time_point{} || now > next_ + period) next_ = now;  // first call, or far behind
  next_ += period;
  if (next_ > now) std::this_thread::sleep_until(next_);
}

void runWindowLoop(Engine& engine) {
  FramePacer pacer;
  while (!engine.quitRequested()) {
    Renderer* r = engine.get<Renderer>();
    engine.frame(r && r->needsDraw());
    const Screen* s = engine.get<Screen>();
    pacer.wait(s ? s->targetFrameRate() : 60);
  }
}

#ifdef __EMSCRIPTEN__
namespace {
std::unique_ptr<Engine>& browserEngine() {
  static std::unique_ptr<Engine> engine;
  return engine;
}
}  // namespace

Engine* browserLoopEngine() { return browserEngine().get(); }

void runBrowserLoop(std::unique_ptr<Engine> engine) {
  // With these zeros the call below returns at once and the browser sets the pace, so the engine
  // must outlive this function.
  browserEngine() = std::move(engine);
  emscripten_set_main_loop(
      [] {
        Engine& e = *browserEngine();
        Renderer* r = e.get<Renderer>();
        e.frame(r && r->needsDraw());
        if (e.quitRequested()) {
          emscripten_cancel_main_loop();
          e.shutdown();
        }
      },
      0, 0);
}
#endif

}  // namespace engine
