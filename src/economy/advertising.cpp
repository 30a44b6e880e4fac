/*
 * Turns requests for advertisements into calls on the advertising service and decides when an
 * interstitial is due. Ad only records a request; its update retries each frame until the service
 * accepts it, and the service's callback later ends the advertisement. DefaultAdEmitter counts
 * scene starts down in the preference store, so the pacing carries over from scene to scene, and
 * it listens to Ad for rewarded requests.
 */
#include "economy/advertising.h"

#include <algorithm>
#include <cstdint>

#include "levels/game_data.h"
#include "levels/prefs.h"
#include "levels/scene_loader.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/storage/pref_store.h"
#include "util/math_utils.h"

namespace cupful {

void warnMissing(const engine::Component& self, const char* component, const char* type) {
  engine::Log::warning(std::string(component) + " on '" + self.gameObject().name() + "': the scene has no " + type);
}

// ------------------------------------------------------------------ Ad

engine::Advertising* Ad::service() const { return engine().get<engine::Advertising>(); }

void Ad::awake() {
  engine::Advertising* sdk = service();
  if (!sdk) {
    engine::Log::warning("Ad on '" + gameObject().name() + "': no advertising service in this build");
    return;
  }
  // The game id decides for the whole group: if it is authored, the settings are not read, and the
  // placements and testMode stay as authored. If it is empty, testMode is overwritten too, while
  // authored placements are kept.
  if (gameIdAndroid.empty()) {
    const engine::AdvertisingConfig& settings = sdk->config();
    gameIdAndroid = settings.gameId;
    if (videoPlacement.empty()) videoPlacement = settings.videoPlacement;
    if (rewardedVideoPlacement.empty()) rewardedVideoPlacement = settings.rewardedVideoPlacement;
    testMode = settings.testMode;
  }
  Init();
  // Bound to this component: a destroyed Ad is never called back.
  sdk->addReceiver(*this, this);
  registered_ = true;
  adStarted = false;
}

void Ad::onDestroy() {
  if (engine::Advertising* sdk = service(); sdk && registered_) sdk->removeReceiver(*this);
  registered_ = false;
}

void Ad::Init() {
  if (engine::Advertising* sdk = service()) sdk->initialize(gameIdAndroid, testMode);
}

void Ad::Request(const std::string& placement) {
  // One request is held at a time: a new one replaces the placement of one still waiting.
  desiredPlacement = placement;
  canShowAd = true;
  adStarted = false;
}

void Ad::WatchDefaultAd() { Request(videoPlacement); }

void Ad::WatchRewardedAd() {
  Request(rewardedVideoPlacement);
  RewardedAdStarted.raise();
}

void Ad::update() {
  if (canShowAd) TryShowAd();
}

void Ad::TryShowAd() {
  engine::Advertising* sdk = service();
  if (!sdk || !sdk->isInitialized() || !sdk->isReady(desiredPlacement) || adStarted) return;
  std::string error;
  if (!sdk->show(desiredPlacement, &error)) {
    // The request stays and is tried again next frame.
    engine::Log::error(error);
    adStarted = false;
    return;
  }
  engine::Log::info("Show ad.");
  canShowAd = false;
  adStarted = true;
}

void Ad::onAdFinished(const std::string&, engine::AdResult result) {
  switch (result) {
    case engine::AdResult::Failed: engine::Log::error("The ad failed to be shown."); break;
    case engine::AdResult::Skipped: engine::Log::info("The ad was skipped before reaching the end."); break;
    case engine::AdResult::Finished: engine::Log::info("The ad was successfully shown."); break;
    default: return;  // a result this game does not know: nothing at all
  }
  // Lowered before the event is raised, so subscribers that read AdStarted already see false.
  adStarted = false;
  AdFinished.raise();
}

// ------------------------------------------------------------------ DefaultAdEmitter

int DefaultAdEmitter::AdCharge() const {
  engine::PrefStore* prefs = levelPrefs(engine(), "DefaultAdEmitter");
  // Without a store the charge reads as this same value each time and writes are dropped, so it
  // never counts down.
  if (!prefs) return adChargesFromOpenApp;
  // A value written by hand far outside the charge's range reads as a bound, so the counting
  // below can never overflow.
  return static_cast<int>(std::clamp<std::int64_t>(prefs->getInt(AdChargeKey, adChargesFromOpenApp), -1000000000, 1000000000));
}

void DefaultAdEmitter::AdCharge(int value) {
  if (engine::PrefStore* prefs = levelPrefs(engine(), "DefaultAdEmitter")) prefs->setInt(AdChargeKey, value);
}

void DefaultAdEmitter::onEnabled() {
  sceneLoader = scene().find<SceneLoader>();
  ad = scene().find<Ad>();
  if (!sceneLoader) warnMissing(*this, "DefaultAdEmitter", "SceneLoader");
  if (Ad* a = ad.get()) token_ = a->RewardedAdStarted.subscribe(this, [this] { CheckForAdditionalCharge(); });
  else warnMissing(*this, "DefaultAdEmitter", "Ad");
}

void DefaultAdEmitter::onDisabled() {
  if (Ad* a = ad.get()) a->RewardedAdStarted.unsubscribe(token_);
  token_ = 0;
}

void DefaultAdEmitter::start() {
  // Lowering comes before the check, so the scene that uses the last unit is the one that
  // requests. From 3, three scene starts outside the main menu give 2, 1 and 0, and the third
  // requests the interstitial and draws a new charge.
  UpdateCharge();
  CheckCharge();
}

void DefaultAdEmitter::UpdateCharge() {
  const GameData* data = GameData::Instance();
  const SceneLoader* loader = sceneLoader.get();
  const std::string current = loader ? loader->CurrentSceneName() : engine().activeSceneName();
  // Without GameData no scene can be recognised as the main menu, so each start costs a unit.
  if (!data || current != data->mainMenuSceneName) AdCharge(AdCharge() - 1);
}

void DefaultAdEmitter::CheckCharge() {
  if (AdCharge() <= 0) ShowAd();
}

void DefaultAdEmitter::ShowAd() {
  if (Ad* a = ad.get()) a->WatchDefaultAd();
  AdCharge(MathUtils::Random(minAdCharges, maxAdCharges));
}

void DefaultAdEmitter::OnGameWin() {
  // With the default values a charge of 1 becomes 2 and a charge of 2 stays, so repeated wins
  // can't pile the charge up.
  if (const int charge = AdCharge(); charge <= maxChargeBeforeWinToAdd) AdCharge(charge + additionalChargeAfterWin);
}

void DefaultAdEmitter::CheckForAdditionalCharge() {
  if (const int charge = AdCharge(); charge <= maxChargeBeforeRewardedAd)
    AdCharge(charge + additionalChargeAfterRewardedAd);
}

void DefaultAdEmitter::onApplicationQuit() { AdCharge(adChargesFromOpenApp); }

// ------------------------------------------------------------------ RandomAdEmitter, WatchRewardedAdOnClick

void RandomAdEmitter::start() {
  ad = scene().find<Ad>();
  if (!ad) {
    warnMissing(*this, "RandomAdEmitter", "Ad");
    return;
  }
  // With oneByChance at 3 the draw lies between 0 and 3, and the top third, from 2 up, makes the
  // request. At 1 the bound is 0, which each draw reaches.
  if (MathUtils::Random(0.0f, oneByChance) >= oneByChance - 1) ad->WatchDefaultAd();
}

void WatchRewardedAdOnClick::OnClick() {
  if (Ad* a = scene().find<Ad>()) a->WatchRewardedAd();
  else warnMissing(*this, "WatchRewardedAdOnClick", "Ad");
}

}  // namespace cupful
