#include "platform/platform.h"

#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/data/scene_files.h"
#include "platform/input/install_input.h"
#include "platform/input/key.h"
#include "platform/physics/physics2d.h"
#include "platform/render/renderer.h"
#include "platform/render/screen.h"
#include "platform/render/window.h"
#include "platform/scene/engine.h"
#include "platform/scene/registration.h"
#include "platform/data/data_assets.h"
#include "platform/log/log.h"
#include "platform/sdk/advertising.h"
#include "platform/sdk/analytics.h"
#include "platform/sdk/rating_prompt.h"
#include "platform/storage/data_folder.h"
#include "platform/storage/pref_store.h"
#include "platform/ui/ui_system.h"
#include "platform/tween/tweens.h"

namespace engine {

void registerPlatformComponents() {
  if (!engine::ComponentRegistry::firstTime(&registerPlatformComponents)) return;
  // Each part of the platform registers its component types here.
  registerAudioComponents();
  registerInputEnums();
  registerUiComponents();
  registerTweenComponents();
  registerRenderComponents();
  registerPhysicsComponents();
}

bool installPlatform(Engine& engine, const PlatformConfig& config, std::string& error) {
  registerPlatformComponents();
  engine.setSceneSource(config.scenes ? config.scenes : std::make_shared<SceneFileSource>(config.assetsDir));
  engine.emplace<Screen>(config.windowWidth, config.windowHeight);
  engine.emplace<SdlEventHub>();  // window events; the renderer pumps it
  // Systems in frame order: input, physics, tweens, rendering, user interface, audio.
  if (!installInput(engine, config, error)) return false;  // first: runs the UI's pointer dispatch too
  engine.emplace<Physics2D>();  // physics: fixed steps, trigger and contact calls
  engine.emplace<Tweens>(engine);  // tweens: after physics, before rendering
  if (!Renderer::install(engine, RendererConfig{config.headless, "cupful", config.assetsDir / "fonts"}, error))
    return false;  // rendering: opens the window (or the offscreen target)
  installUi(engine);  // user interface: keep after rendering, so it draws on top
  engine.emplace<Audio>(engine.time(), AudioConfig{config.assetsDir / "audio", !config.headless});  // last system
  // Services with an SDK's shape (no frame hooks): analytics lines go to the data folder; the
  // rating prompt remembers its answers in the preference store (added before, when there is one).
  if (!config.dataDir.empty()) engine.emplace<DataFolder>(config.dataDir);
  engine.emplace<Analytics>(config.dataDir.empty() ? std::filesystem::path() : config.dataDir / "analytics.jsonl", &engine.time());
  engine.emplace<RatingPrompt>(engine, engine.get<PrefStore>());
  // The advertising stand-in takes its behaviour from the "AdvertisingSettings" data asset
  // (defaults without one); it is a system too, since loading and showing take time.
  AdvertisingConfig ads;
  if (const nlohmann::json* settings = DataAssets::load(AdvertisingConfig::AssetName)) {
    std::string why;
    if (!AdvertisingConfig::fromJson(*settings, ads, why))
      Log::error(DataAssets::fileOf(AdvertisingConfig::AssetName).string() + ": " + why + "; the advertising defaults are used");
  }
  engine.emplace<Advertising>(engine, ads);
  return true;
}

}  // namespace engine
