/*
 * Chooses one input source, loading a script first where there is one because that step can fail,
 * and then hands the source to a newly added Input system.
 */
#include "platform/input/install_input.h"

#include <memory>

#include "platform/input/input.h"
#include "platform/input/scripted_input.h"
#include "platform/input/sdl_input_backend.h"
#include "platform/platform.h"
#include "platform/render/screen.h"
#include "platform/render/window.h"
#include "platform/scene/engine.h"

namespace engine {

bool installInput(Engine& engine, const PlatformConfig& config, std::string& error) {
  std::unique_ptr<InputBackend> backend;
  if (!config.scriptFile.empty() || !config.scriptText.empty()) {
    auto script = std::make_unique<ScriptedInput>(engine);
    // Inline text wins over a file; the file name, if also given, then just labels the messages.
    const bool loaded = config.scriptText.empty()
                            ? script->loadScript(config.scriptFile, error)
                            : script->loadScriptText(config.scriptText, config.scriptFile.empty() ? "script" : config.scriptFile, error);
    if (!loaded) return false;
    backend = std::move(script);
  } else if (!config.headless) {
    // Existing services are reused, and both must be in place before the backend, whose
    // constructor takes references to them and subscribes to the hub.
    if (!engine.get<Screen>()) engine.emplace<Screen>(config.windowWidth, config.windowHeight);
    if (!engine.get<SdlEventHub>()) engine.emplace<SdlEventHub>();
    backend = std::make_unique<SdlInputBackend>(*engine.get<SdlEventHub>(), *engine.get<Screen>());
  }
  engine.emplace<Input>().setBackend(std::move(backend));
  return true;
}

}  // namespace engine
