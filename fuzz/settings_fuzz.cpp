// The settings readers on any text: the advertising settings (and, when they are taken, an
// advertisement shown with them for a few frames), the screenshot base folder and the
// analytics key.
#include "devtools/screenshot_maker.h"
#include "economy/analytics_setuper.h"
#include "fuzz_support.h"
#include "platform/data/data_assets.h"
#include "platform/scene/engine.h"
#include "platform/sdk/advertising.h"
#include "platform/storage/data_folder.h"
#include "platform/time/clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::setUpOnce();
  fuzz_support::writeDataAssets({"AdvertisingSettings", "ScreenshotSettings", "AnalyticsSettings"}, data, size);

  engine::Engine eng(std::make_unique<engine::FixedClock>(0.25));
  eng.emplace<engine::DataFolder>(fuzz_support::workDir() / "player");
  std::string error;
  (void)cupful::ScreenshotMaker::TargetFolder(eng, "shots", error);
  (void)cupful::AnalyticsSetuper::ProjectKey();

  engine::AdvertisingConfig config;
  const nlohmann::json* settings = engine::DataAssets::load(engine::AdvertisingConfig::AssetName);
  if (!settings || !engine::AdvertisingConfig::fromJson(*settings, config, error)) return 0;
  auto& ads = eng.emplace<engine::Advertising>(eng, config);
  ads.initialize(config.gameId, config.testMode);
  bool shown = false;
  for (int frame = 0; frame < 24; ++frame) {
    if (!shown && ads.isReady(config.rewardedVideoPlacement)) shown = ads.show(config.rewardedVideoPlacement);
    eng.frame();
  }
  return 0;
}
