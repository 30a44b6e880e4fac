#include "platform/platform.h"

#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/data/scene_files.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"
#include "platform/scene/registry.h"

namespace engine {

void registerPlatformComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  // Each part of the platform registers its component types here.
  registerAudioComponents();
}

bool installPlatform(Engine& engine, const PlatformConfig& config, std::string& error) {
  registerPlatformComponents();
  engine.setSceneSource(std::make_shared<SceneFileSource>(config.assetsDir));
  engine.emplace<Screen>(config.windowWidth, config.windowHeight);
  // Systems in frame order: input, physics, tweens, rendering, user interface, audio.
  engine.emplace<Audio>(engine.time(), AudioConfig{config.assetsDir / "audio", !config.headless});  // last system
  return true;
}

}  // namespace engine
