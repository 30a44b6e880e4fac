// What the page and its tests may ask the running game in a browser (exported to JavaScript as
// Module._cupful_report, _cupful_ui_point, _cupful_count, _cupful_scene and _cupful_playing,
// called through Module.ccall), and what the page tells it: a song that has arrived.
#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <string>

#include "app/report.h"
#include "core/game_state_machine.h"
#include "platform/audio/audio.h"
#include "platform/render/screen.h"
#include "platform/render/window.h"
#include "platform/scene/engine.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/modal.h"
#include "platform/ui/ui_system.h"

namespace {

// Kept until the next call, so JavaScript can read the returned text.
std::string& answer() {
  static std::string text;
  return text;
}

}  // namespace

extern "C" {

/// The active scene's name ("" before the game runs): cheap enough to ask a few times a second.
EMSCRIPTEN_KEEPALIVE const char* cupful_scene() {
  engine::Engine* e = engine::browserLoopEngine();
  answer() = e ? e->activeSceneName() : "";
  return answer().c_str();
}

/// Whether a level is being played with no window open above it: the page then pauses it when
/// it is hidden or turned sideways, with the back key (its back action opens the pause window),
/// and leaves everything else as it is (a menu's back action would leave it).
EMSCRIPTEN_KEEPALIVE int cupful_playing() {
  engine::Engine* e = engine::browserLoopEngine();
  if (!e) return 0;
  const auto* machine = e->scene().find<cupful::GameStateMachine>();
  if (!machine || machine->CurrentState() != cupful::GameState::Running) return 0;
  return engine::ModalWindow::top(e->scene()) || !engine::BackAction::current(e->scene()) ? 0 : 1;
}

/// The file of clip `name` (listed in assets/audio/later.json) has been written: it is heard
/// from now on, a song already playing from where it is.
EMSCRIPTEN_KEEPALIVE void cupful_clip_arrived(const char* name) {
  engine::Engine* e = engine::browserLoopEngine();
  if (auto* audio = e && name ? e->get<engine::Audio>() : nullptr) audio->clipArrived(name);
}

/// The run report so far, as JSON text (as --report writes it); "null" before the game runs.
EMSCRIPTEN_KEEPALIVE const char* cupful_report() {
  engine::Engine* e = engine::browserLoopEngine();
  answer() = e ? cupful::app::buildReport(*e).dump() : "null";
  return answer().c_str();
}

/// The centre of the active user-interface object named `name`, as {"x", "y"} fractions of the
/// game's window from its top-left corner (as scripts give positions); "null" when there is none.
EMSCRIPTEN_KEEPALIVE const char* cupful_ui_point(const char* name) {
  answer() = "null";
  engine::Engine* e = engine::browserLoopEngine();
  const engine::UISystem* ui = e ? e->get<engine::UISystem>() : nullptr;
  const engine::Screen* screen = e ? e->get<engine::Screen>() : nullptr;
  if (!ui || !screen || !name) return answer().c_str();
  if (auto c = ui->centerOf(name)) {
    nlohmann::json j = {{"x", c->x / screen->width()}, {"y", c->y / screen->height()}};
    answer() = j.dump();
  }
  return answer().c_str();
}

/// How many active scene objects carry a component registered as `typeName` (or declaring it as a
/// base), e.g. "Shape".
EMSCRIPTEN_KEEPALIVE int cupful_count(const char* typeName) {
  engine::Engine* e = engine::browserLoopEngine();
  if (!e || !typeName) return 0;
  const auto& registry = engine::ComponentRegistry::global();
  int n = 0;
  for (const auto& o : e->scene().objects())
    if (o->activeInHierarchy() && registry.firstOfType(*o, typeName).first) ++n;
  return n;
}

}  // extern "C"

#endif
