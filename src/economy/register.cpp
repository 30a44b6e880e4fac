#include "economy/register.h"

#include "economy/advertising.h"
#include "economy/analytics_setuper.h"
#include "platform/scene/registry.h"

namespace cupful {

void registerEconomyComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  auto& r = engine::ComponentRegistry::global();
  // Analytics and rating prompt.
  r.add<AnalyticsSetuper>("AnalyticsSetuper").field("_isMenu", &AnalyticsSetuper::_isMenu);
  r.add<GameRater>("GameRater").method("ShowPopup", &GameRater::ShowPopup);

  // Advertising.
  r.add<Ad>("Ad")
      .field("gameIdAndroid", &Ad::gameIdAndroid)
      .field("videoPlacement", &Ad::videoPlacement)
      .field("rewardedVideoPlacement", &Ad::rewardedVideoPlacement)
      .field("testMode", &Ad::testMode)
      .method("WatchDefaultAd", &Ad::WatchDefaultAd)
      .method("WatchRewardedAd", &Ad::WatchRewardedAd);
  r.add<DefaultAdEmitter>("DefaultAdEmitter")
      .field("minAdCharges", &DefaultAdEmitter::minAdCharges)
      .field("maxAdCharges", &DefaultAdEmitter::maxAdCharges)
      .field("adChargesFromOpenApp", &DefaultAdEmitter::adChargesFromOpenApp)
      .field("additionalChargeAfterRewardedAd", &DefaultAdEmitter::additionalChargeAfterRewardedAd)
      .field("maxChargeBeforeRewardedAd", &DefaultAdEmitter::maxChargeBeforeRewardedAd)
      .field("additionalChargeAfterWin", &DefaultAdEmitter::additionalChargeAfterWin)
      .field("maxChargeBeforeWinToAdd", &DefaultAdEmitter::maxChargeBeforeWinToAdd);
  r.add<RandomAdEmitter>("RandomAdEmitter").field("oneByChance", &RandomAdEmitter::oneByChance);
  r.add<WatchRewardedAdOnClick>("WatchRewardedAdOnClick");
}

}  // namespace cupful
