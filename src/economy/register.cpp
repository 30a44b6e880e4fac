#include "economy/register.h"

#include "economy/advertising.h"
#include "economy/analytics_setuper.h"
#include "economy/money.h"
#include "economy/suggestions.h"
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

  // Money on screen and the reward multiplier.
  r.add<MoneyText>("MoneyText");
  r.add<MoneyBarHandler>("MoneyBarHandler").field("moneyBar", &MoneyBarHandler::moneyBar);
  r.add<MoneyMultiplierButton>("MoneyMultiplierButton")
      .field("minMultiplier", &MoneyMultiplierButton::minMultiplier)
      .field("maxMultiplier", &MoneyMultiplierButton::maxMultiplier)
      .field("minPercentage", &MoneyMultiplierButton::minPercentage)
      .field("minGapToShow", &MoneyMultiplierButton::minGapToShow)
      .field("maxGapToShow", &MoneyMultiplierButton::maxGapToShow)
      .field("multiplierText", &MoneyMultiplierButton::multiplierText);

  // Suggestions and their purchase.
  r.add<Hint>("Hint").field("cost", &Hint::cost).field("hintObject", &Hint::hintObject);
  r.add<AtLeastFull>("AtLeastFull")
      .field("cost", &AtLeastFull::cost)
      .field("cupAndShapesProportionThreshold", &AtLeastFull::cupAndShapesProportionThreshold);
  r.add<LevelPurchaser>("LevelPurchaser").field("cost", &LevelPurchaser::cost);
  r.add<Kite::BuyLevel>("BuyLevel").field("cost", &Kite::BuyLevel::cost).field("_attemptsToShow", &Kite::BuyLevel::_attemptsToShow);
  r.add<Kite::BuyLevelForm>("BuyLevelForm").method("SetAttempts", &Kite::BuyLevelForm::SetAttempts);
  r.add<SuggestionWindowHandler>("SuggestionWindowHandler")
      .field("attemptsToShow", &SuggestionWindowHandler::attemptsToShow)
      .field("suggestionWindow", &SuggestionWindowHandler::suggestionWindow)
      .method("Close", &SuggestionWindowHandler::Close)
      .method("SetAttempts", &SuggestionWindowHandler::SetAttempts);
  r.add<MoneySuggestionPurchaseOnClick>("MoneySuggestionPurchaseOnClick")
      .field("loadNextLevelAfterClick", &MoneySuggestionPurchaseOnClick::loadNextLevelAfterClick)
      .field("costText", &MoneySuggestionPurchaseOnClick::costText);
  r.add<AdSuggestionPurchaseOnClick>("AdSuggestionPurchaseOnClick")
      .field("loadNextLevelAfterClick", &AdSuggestionPurchaseOnClick::loadNextLevelAfterClick);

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
