/*
 * Tells the component registry which economy types scene files may use, under which names, and
 * which members they can set or call. Each entry ties a type name to its class, then lists the
 * component types it needs, its fields with a description, and its methods. The names are plain
 * strings, separate from the C++ identifiers, so renaming a member in code leaves the scene files'
 * name as it was.
 */
#include "economy/register.h"

#include "cups/cup_calculators.h"
#include "cups/win_rules.h"
#include "economy/advertising.h"
#include "economy/analytics_setuper.h"
#include "economy/money.h"
#include "economy/suggestions.h"
#include "levels/level.h"
#include "levels/level_db.h"
#include "levels/player_db.h"
#include "levels/scene_loader.h"
#include "levels/windows.h"
#include "platform/scene/registration.h"

namespace cupful {

void registerEconomyComponents() {
  // The function's own address serves as the key, so a second call returns here before it adds any
  // type again.
  if (!engine::ComponentRegistry::firstTime(&registerEconomyComponents)) return;
  auto& r = engine::ComponentRegistry::global();
  // Analytics and rating prompt.
  r.add<AnalyticsSetuper>("AnalyticsSetuper").field("_isMenu", &AnalyticsSetuper::_isMenu, "The scene is the main menu");
  // ShowPopup can be reached by name as well as through the Win subscription that the component
  // makes itself.
  r.add<GameRater>("GameRater")
      .needs<GameStateMachine>().method("ShowPopup", &GameRater::ShowPopup);

  // Money on screen and the reward multiplier.
  r.add<MoneyText>("MoneyText")
      .needs<PlayerDB>()
      .field("countUpSeconds", &MoneyText::countUpSeconds, "Seconds a rise of the money takes to count up on the label (0: at once)");
  // The handler only switches the bar on, so a bar authored active would be in view before the
  // level ends.
  r.add<MoneyBarHandler>("MoneyBarHandler")
      .needs<GameStateMachine>().field("moneyBar", &MoneyBarHandler::moneyBar, "The money bar's scene object, authored inactive");
  // The three needed types are the ones onEnable() looks up in the scene; the Button is looked up
  // on the component's own object. With minPercentage at 0.5 and a required area of 40, shapes
  // covering 20 are enough for an offer and 19 are not.
  r.add<MoneyMultiplierButton>("MoneyMultiplierButton")
      .needs<CupSquareCalculatorProvider>()
      .needs<PlayerDB>()
      .needs<Ad>()
      .field("minMultiplier", &MoneyMultiplierButton::minMultiplier, "Lowest multiplier drawn for each win")
      .field("maxMultiplier", &MoneyMultiplierButton::maxMultiplier, "Highest multiplier drawn for each win")
      .field("minPercentage", &MoneyMultiplierButton::minPercentage, "The least filled share of the cups' required area (0 to 1) for which the button is offered")
      .field("minGapToShow", &MoneyMultiplierButton::minGapToShow, "Fewest further wins before the button may be offered again after a bonus")
      .field("maxGapToShow", &MoneyMultiplierButton::maxGapToShow, "Most further wins before the button may be offered again after a bonus")
      .field("multiplierText", &MoneyMultiplierButton::multiplierText, "The button's label: the cups' coins and the multiplier (\"3 coins x2\")");

  // Suggestions and their purchase.
  r.add<Hint>("Hint")
      .needs<LevelDB>()
      .needs<Level>().field("cost", &Hint::cost, "Price in money").field("hintObject", &Hint::hintObject, "Object revealed by the hint (authored inactive): where and how big to drop");
  // Nothing is declared as needed: the component subscribes to whatever spawners it finds when
  // enabled, and without any it has nothing to follow.
  r.add<GhostFollowsShape>("GhostFollowsShape")
      .field("square", &GhostFollowsShape::square, "The outline shown while a square is in hand")
      .field("circle", &GhostFollowsShape::circle, "The outline shown while a ball is in hand")
      .field("triangle", &GhostFollowsShape::triangle, "The outline shown while a triangle is in hand");
  // The threshold is a share, so 80 percent is written 0.8. A value above 1 can't be reached,
  // because each cup's filled part is capped at its required area.
  r.add<AtLeastFull>("AtLeastFull")
      .needs<LevelDB>()
      .needs<Level>()
      .field("cost", &AtLeastFull::cost, "Price in money")
      .field("cupAndShapesProportionThreshold", &AtLeastFull::cupAndShapesProportionThreshold, "Share of the cups' required area (0 to 1) the cups are filled to");
  // Hint, AtLeastFull, LevelPurchaser and BuyLevel each list cost for themselves. The money button
  // reads it through Suggestion, so the kind that the scene holds sets the price shown.
  r.add<LevelPurchaser>("LevelPurchaser")
      .needs<LevelDB>()
      .needs<Level>().field("cost", &LevelPurchaser::cost, "Price in money");
  // The registered name leaves out the Kite namespace, so a scene file writes just BuyLevel.
  r.add<Kite::BuyLevel>("BuyLevel").field("cost", &Kite::BuyLevel::cost, "Price in money").field("_attemptsToShow", &Kite::BuyLevel::_attemptsToShow, "Attempts of the level after which the purchase is offered");
  // SetAttempts passes its number to a SuggestionWindowHandler on the same object, so a scene has
  // to put both components on one object.
  r.add<Kite::BuyLevelForm>("BuyLevelForm").method("SetAttempts", &Kite::BuyLevelForm::SetAttempts);
  // The needed types match the lookups in awake(), apart from the state machine, whose loss event
  // leads to OnGameLose(). With attemptsToShow at 0 the count of attempts is not consulted at all,
  // though the suggestion must still be relevant.
  r.add<SuggestionWindowHandler>("SuggestionWindowHandler")
      .needs<GameStateMachine>()
      .needs<LoseWindowHandler>()
      .needs<Suggestion>()
      .needs<LevelDB>()
      .needs<Level>()
      .field("attemptsToShow", &SuggestionWindowHandler::attemptsToShow, "Losses between two openings of the suggestion window (0: every loss)")
      .field("suggestionWindow", &SuggestionWindowHandler::suggestionWindow, "The window with the purchase buttons, authored inactive")
      .method("Close", &SuggestionWindowHandler::Close)
      .method("SetAttempts", &SuggestionWindowHandler::SetAttempts);
  // With loadNextLevelAfterClick true, a purchase on the last level leads to the main menu, since
  // there is no next level to load.
  r.add<MoneySuggestionPurchaseOnClick>("MoneySuggestionPurchaseOnClick")
      .needs<Suggestion>()
      .needs<PlayerDB>()
      .needs<SceneLoader>()
      .needs<Level>()
      .field("loadNextLevelAfterClick", &MoneySuggestionPurchaseOnClick::loadNextLevelAfterClick, "After the purchase go to the next level (true) or reload this one (false)")
      .field("costText", &MoneySuggestionPurchaseOnClick::costText, "Shows the cost")
      .field("reasonText", &MoneySuggestionPurchaseOnClick::reasonText, "Says why a press bought nothing (too few coins)");
  // Its scene objects are looked up at each click, unlike those of the money button, which finds
  // them once in start().
  r.add<AdSuggestionPurchaseOnClick>("AdSuggestionPurchaseOnClick")
      .needs<SceneLoader>()
      .needs<Level>()
      .needs<Suggestion>()
      .needs<Ad>()
      .field("loadNextLevelAfterClick", &AdSuggestionPurchaseOnClick::loadNextLevelAfterClick, "After the purchase go to the next level (true) or reload this one (false)");

  // Advertising.
  r.add<Ad>("Ad")
      .field("gameIdAndroid", &Ad::gameIdAndroid, "Game identifier for the advertising service; empty takes it from the AdvertisingSettings data asset")
      .field("videoPlacement", &Ad::videoPlacement, "Placement of the interstitial advertisement")
      .field("rewardedVideoPlacement", &Ad::rewardedVideoPlacement, "Placement of the rewarded advertisement")
      .field("testMode", &Ad::testMode, "The service's test flag")
      .method("WatchDefaultAd", &Ad::WatchDefaultAd)
      .method("WatchRewardedAd", &Ad::WatchRewardedAd);
  // With the defaults a win lifts a charge of 1 to 2 but leaves a charge of 2 alone, so wins can
  // delay an interstitial without piling up charge.
  r.add<DefaultAdEmitter>("DefaultAdEmitter")
      .needs<SceneLoader>()
      .needs<Ad>()
      .field("minAdCharges", &DefaultAdEmitter::minAdCharges, "Smallest charge drawn after an interstitial is requested")
      .field("maxAdCharges", &DefaultAdEmitter::maxAdCharges, "Largest charge drawn after an interstitial is requested")
      .field("adChargesFromOpenApp", &DefaultAdEmitter::adChargesFromOpenApp, "The charge at the start of a run (and when the key is absent)")
      .field("additionalChargeAfterRewardedAd", &DefaultAdEmitter::additionalChargeAfterRewardedAd, "Units added to the charge by a rewarded request")
      .field("maxChargeBeforeRewardedAd", &DefaultAdEmitter::maxChargeBeforeRewardedAd, "A rewarded request tops up only a charge at or below this")
      .field("additionalChargeAfterWin", &DefaultAdEmitter::additionalChargeAfterWin, "Units added to the charge by a win")
      .field("maxChargeBeforeWinToAdd", &DefaultAdEmitter::maxChargeBeforeWinToAdd, "A win tops up only a charge at or below this");
  // At the default of 3, about one start in three requests an interstitial.
  r.add<RandomAdEmitter>("RandomAdEmitter")
      .needs<Ad>().field("oneByChance", &RandomAdEmitter::oneByChance, "The inverse of the chance; at or below 1 an interstitial is always requested");
  // It has no fields of its own; the placement it asks for is set on Ad as rewardedVideoPlacement.
  r.add<WatchRewardedAdOnClick>("WatchRewardedAdOnClick")
      .needs<Ad>();
}

}  // namespace cupful
