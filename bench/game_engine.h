#pragma once
// An engine as the program makes it, for the benchmarks that run the game's own scenes: every
// component registered, the data folder of the source tree, a fixed 1/60 s clock, seed 0 and
// the preference store in memory.

#include <filesystem>
#include <memory>
#include <string>

#include "app/run.h"
#include "platform/data/data_assets.h"
#include "platform/math/random.h"
#include "platform/platform.h"
#include "platform/scene/engine.h"
#include "platform/storage/pref_store.h"
#include "platform/storage/save_store.h"

namespace bench {

/// Headless unless `headless` is false (a window: set SDL_VIDEODRIVER first). nullptr when the
/// platform does not start.
inline std::unique_ptr<engine::Engine> makeGameEngine(const std::string& script = "", bool headless = true) {
  cupful::app::registerAllComponents();
  engine::DataAssets::setDirectory(std::filesystem::path(CUPFUL_ASSET_DIR) / "data");
  auto eng = std::make_unique<engine::Engine>(std::make_unique<engine::FixedClock>(1.0 / 60.0));
  engine::Random::seed(0);
  auto& prefs = eng->add(engine::PrefStore::openInMemory());
  eng->emplace<engine::SaveStore>(prefs);
  engine::PlatformConfig config;
  config.headless = headless;
  config.scriptFile = script;
  std::string error;
  if (!engine::installPlatform(*eng, config, error)) return nullptr;
  return eng;
}

}  // namespace bench
