// What the page and its tests may ask the running game in a browser (exported to JavaScript as
// Module._cupful_report, _cupful_ui_point and _cupful_count, called through Module.ccall). Nothing here
// changes the game.
#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <string>

#include "app/report.h"
#include "platform/render/screen.h"
#include "platform/render/window.h"
#include "platform/scene/engine.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/ui_system.h"

namespace {

// Kept until the next call, so JavaScript can read the returned text.
std::string& answer() {
  static std::string text;
  return text;
}

}  // namespace

extern "C" {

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
