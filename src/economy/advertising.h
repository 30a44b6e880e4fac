#pragma once
/// @file
/// The game's side of advertising: Ad wraps the advertising service (a request is recorded and
/// shown as soon as the service is ready), DefaultAdEmitter paces interstitials with a charge
/// kept in the preference store, RandomAdEmitter shows one by chance, and
/// WatchRewardedAdOnClick asks for a rewarded advertisement.

#include <string>

#include "core/button_listener.h"
#include "core/game_state_machine.h"
#include "platform/scene/component.h"
#include "platform/scene/event.h"
#include "platform/scene/handle.h"
#include "platform/sdk/advertising.h"
#include "shapes/spawn_seams.h"

namespace cupful {

class SceneLoader;

/// One per scene that shows advertisements. The spawn input reads AdStarted() (IAdState) and
/// ignores presses while it is true. It receives the service's callbacks until it is destroyed.
class Ad : public engine::Component, public IAdState, public engine::AdReceiver {
 public:
  // --- Authored (left empty, all four come from the "AdvertisingSettings" data asset) ---
  std::string gameIdAndroid;
  /// Placement of the interstitial advertisement.
  std::string videoPlacement;
  /// Placement of the rewarded advertisement.
  std::string rewardedVideoPlacement;
  /// The service's test flag.
  bool testMode = true;

  /// An advertisement has been handed to the service and has not ended yet.
  bool AdStarted() const override { return adStarted; }
  /// A request is waiting to be shown.
  bool CanShowAd() const { return canShowAd; }
  /// The placement of the waiting (or last) request.
  const std::string& DesiredPlacement() const { return desiredPlacement; }

  /// Raised at the end of every advertisement, whatever its result. Subscribers stay until they
  /// unsubscribe; components subscribe with themselves as owner.
  engine::Event<> AdFinished;
  /// Raised when a rewarded advertisement is requested.
  engine::Event<> RewardedAdStarted;

  /// Initialises the advertising service with gameIdAndroid and testMode.
  void Init();
  /// Requests the interstitial: it is shown as soon as the service has it ready.
  void WatchDefaultAd();
  /// Requests the rewarded advertisement, then raises RewardedAdStarted.
  void WatchRewardedAd();

  /// Fills empty identifiers from the settings, Init(), registers for the callbacks.
  void awake() override;
  /// While a request waits: shows it once the service is initialised and has it ready.
  void update() override;
  void onDestroy() override;

  /// Ends the advertisement on the service's report: failed, skipped and finished all lower
  /// AdStarted and raise AdFinished; any other result changes nothing.
  void onAdFinished(const std::string& placement, engine::AdResult result) override;

 private:
  void Request(const std::string& placement);
  void TryShowAd();
  engine::Advertising* service() const;

  bool adStarted = false;
  bool canShowAd = false;
  std::string desiredPlacement;
  bool registered_ = false;
};

/// Paces interstitials with the charge "AdCharge": every scene start but the main menu's uses
/// one unit, an empty charge requests an interstitial and draws a new charge, and a win or a
/// rewarded request tops a low charge up. At quit the charge goes back to adChargesFromOpenApp.
class DefaultAdEmitter : public GameStateListener {
 public:
  // --- Authored ---
  int minAdCharges = 3, maxAdCharges = 5;
  /// The charge at the start of a run (and when the key is absent).
  int adChargesFromOpenApp = 3;
  int additionalChargeAfterRewardedAd = 1;
  int maxChargeBeforeRewardedAd = 1;
  int additionalChargeAfterWin = 1;
  int maxChargeBeforeWinToAdd = 1;

  static constexpr const char* AdChargeKey = "AdCharge";

  /// The charge, read and written straight through the preference store.
  int AdCharge() const;
  void AdCharge(int value);

  /// Lowers the charge by one unless this is the main menu.
  void UpdateCharge();
  /// ShowAd() when the charge is spent (0 or below).
  void CheckCharge();
  /// Requests the interstitial and draws a new charge.
  void ShowAd();
  /// On a rewarded request: tops a low charge up.
  void CheckForAdditionalCharge();

  void onEnabled() override;
  void onDisabled() override;
  void start() override;
  void onApplicationQuit() override;

 protected:
  void OnGameWin() override;

 private:
  engine::Ref<SceneLoader> sceneLoader;
  engine::Ref<Ad> ad;
  engine::SubscriptionToken token_ = 0;
};

/// On its first frame requests an interstitial with a chance of 1 in oneByChance.
class RandomAdEmitter : public engine::Component {
 public:
  /// The inverse of the chance; at or below 1 an interstitial is always requested.
  float oneByChance = 3;

  void start() override;

 private:
  engine::Ref<Ad> ad;
};

/// A button that requests a rewarded advertisement on each click (no reward of its own).
class WatchRewardedAdOnClick : public ButtonListener {
 protected:
  void OnClick() override;
};

/// Logs a warning that `component` on `self`'s object found no `type` in the scene.
void warnMissing(const engine::Component& self, const char* component, const char* type);

}  // namespace cupful
