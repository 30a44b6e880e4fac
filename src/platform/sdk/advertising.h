#pragma once
/// @file
/// The advertising service: a local stand-in with the shape of a mobile advertising SDK. It
/// "loads" each placement for a while after initialisation, then shows a full-screen house
/// advertisement drawn with the platform UI above everything, and reports the end of every
/// show with a result. It knows nothing of the game: the game decides when to ask.
///
/// Call order, as with a hosted SDK: initialize(gameId, testMode), then isReady(placement)
/// until it says yes, then show(placement). Callbacks (ready, error, started, finished) go to
/// the registered receivers, always on the main thread, during the service's frame step (after
/// the components' update()s): never from inside one of the calls above.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/handle.h"
#include "platform/scene/system.h"

namespace engine {

class Engine;
class Text;
class SceneObject;

/// How an advertisement ended. The values are the ones a finished callback carries; a receiver
/// must be ready for any other value too (a newer SDK may add some).
enum class AdResult { Failed = 0, Skipped = 1, Finished = 2 };

/// The two kinds of placement. An interstitial can be skipped after a few seconds; a rewarded
/// one can only be closed at its end.
enum class AdKind { Interstitial, Rewarded };

/// A failure to simulate, for tests and for trying the game's error paths by hand.
enum class AdFailureMode {
  None,        ///< placements load and show normally
  NeverReady,  ///< placements never finish loading: isReady() stays false
  FailToShow,  ///< placements load, but every show ends at once with AdResult::Failed
};

/// The stand-in's behaviour and the game's identifiers. Plain values with defaults; read from
/// the data asset "AdvertisingSettings" (assets/data/AdvertisingSettings.json) by fromJson().
struct AdvertisingConfig {
  /// The game identifier handed to initialize() (informational for the stand-in).
  std::string gameId = "cupful-house";
  /// Placement of the interstitial advertisement ("videoPlacement" in the file).
  std::string videoPlacement = "video";
  /// Placement of the rewarded advertisement ("rewardedVideoPlacement" in the file).
  std::string rewardedVideoPlacement = "rewardedVideo";
  /// The test flag handed to initialize() ("testMode"); a test-mode show says so on screen.
  bool testMode = true;
  /// Seconds (real time, unscaled) a placement loads after initialisation or after each show
  /// before it is ready ("loadSeconds").
  double loadSeconds = 1.0;
  /// Length of an interstitial in seconds ("interstitialSeconds"); its close control appears
  /// at the end.
  double interstitialSeconds = 5.0;
  /// Length of a rewarded advertisement in seconds ("rewardedSeconds"); its close control
  /// appears at the end, and closing it reports Finished.
  double rewardedSeconds = 6.0;
  /// Seconds after which an interstitial shows its skip control ("skipAfterSeconds").
  double skipAfterSeconds = 2.0;
  /// "failure": "none", "neverReady" or "failToShow".
  AdFailureMode failure = AdFailureMode::None;

  /// Longest duration accepted for any of the seconds above: an hour.
  static constexpr double kMaxSeconds = 3600;

  /// Reads the fields present in `j`; absent ones keep their defaults. A field of the wrong
  /// type, a duration outside 0..kMaxSeconds or an unknown failure name fails with `error`
  /// naming it.
  static bool fromJson(const nlohmann::json& j, AdvertisingConfig& out, std::string& error);
  /// The name of the data asset the program reads it from.
  static constexpr const char* AssetName = "AdvertisingSettings";
};

/// Receives the service's callbacks. Every hook has an empty default.
class AdReceiver {
 public:
  virtual ~AdReceiver() = default;
  /// `placement` has finished loading and may be shown.
  virtual void onAdReady(const std::string& placement) {}
  /// Something the game asked for could not be done (not initialised, unknown placement…).
  virtual void onAdError(const std::string& message) {}
  /// `placement` is on screen now.
  virtual void onAdStarted(const std::string& placement) {}
  /// The advertisement of `placement` has ended with `result`, once per show.
  virtual void onAdFinished(const std::string& placement, AdResult result) {}
};

/// The advertising service. One per Engine, added by installPlatform(); reach it with
/// `engine().get<engine::Advertising>()` or Advertising::instance().
///
/// The overlay: a canvas object "AdOverlay" (sorting order 2000, and a ModalWindow opened last,
/// so above the game's UI and its windows) kept across scene loads, with a shade that takes every
/// press and the back key, the house
/// advertisement, a countdown ("AdCountdown"), the skip control "AdSkipButton" (interstitials,
/// after skipAfterSeconds) and the close control "AdCloseButton" (at the end). Scripts may
/// click both by name. It is removed when the advertisement ends.
class Advertising final : public EngineSystem {
 public:
  /// `engine` is borrowed and must outlive the service (the Engine owns both).
  explicit Advertising(Engine& engine, AdvertisingConfig config = {});
  ~Advertising() override;
  Advertising(const Advertising&) = delete;
  Advertising& operator=(const Advertising&) = delete;

  /// The service of the running engine, or nullptr.
  static Advertising* instance();

  /// Replaces the behaviour settings; placements already loading keep their timers.
  void configure(const AdvertisingConfig& config);
  const AdvertisingConfig& config() const { return config_; }

  /// Starts the service for `gameId`. Placements begin loading at the first initialisation;
  /// initialising again (any scene may) changes nothing but the test flag. An empty game id is
  /// refused with an error callback.
  void initialize(std::string_view gameId, bool testMode);
  bool isInitialized() const { return initialized_; }
  bool testMode() const { return testMode_; }

  /// Whether `placement` has loaded and may be shown now. False before initialisation, for an
  /// unknown placement and while an advertisement is on screen.
  bool isReady(std::string_view placement) const;

  /// Shows `placement`. Returns false, with `error` set and an error callback queued, when it
  /// can't (not initialised, unknown placement, not ready, another advertisement on screen).
  /// Otherwise the overlay opens now (with FailToShow: no overlay, and a finished callback
  /// with Failed follows) and a started callback is queued.
  bool show(std::string_view placement, std::string* error = nullptr);
  /// True while an advertisement is on screen.
  bool showing() const { return static_cast<bool>(overlay_); }
  /// The overlay's controls call these; tests may too. Ignored when the control isn't offered.
  void skip();
  void close();
  /// The back key while the overlay is on screen: close at the end, skip when skipping is
  /// offered, nothing otherwise.
  void back();

  /// Adds a receiver. A receiver that is a component passes itself as `owner`: once the owner
  /// is destroyed the receiver is never called again (and is dropped). Call removeReceiver()
  /// before destroying a receiver that has no owner. Adding one twice has no effect.
  void addReceiver(AdReceiver& receiver, const Object* owner = nullptr);
  void removeReceiver(AdReceiver& receiver);
  size_t receiverCount() const;

  /// Shows started and ended in this run, by result.
  int shownCount() const { return shown_; }
  int finishedCount(AdResult r) const;

  /// Advances loading and the advertisement on screen, and delivers the queued callbacks.
  void afterUpdate() override;

  static const char* resultName(AdResult r);

 private:
  struct Pending {
    enum Kind { Ready, Error, Started, Finished } kind;
    std::string text;
    AdResult result = AdResult::Failed;
  };
  struct Receiver {
    AdReceiver* receiver;
    HandleId owner;
  };
  struct Shown {
    std::string placement;
    AdKind kind = AdKind::Interstitial;
    double elapsed = 0;
    double length = 0;
  };

  bool knownPlacement(std::string_view placement, AdKind* kind = nullptr) const;
  void startLoading(const std::string& placement);
  void end(AdResult result);
  void queueError(std::string message, std::string* error);
  void deliver();
  void buildOverlay(const Shown& shown);
  void refreshOverlay();

  Engine& engine_;
  AdvertisingConfig config_;
  bool initialized_ = false;
  bool testMode_ = false;
  // Seconds of loading left per placement; at 0 the placement is ready.
  std::map<std::string, double, std::less<>> loading_;
  std::vector<Pending> pending_;
  std::vector<Receiver> receivers_;
  Shown current_;
  Ref<SceneObject> overlay_;
  Ref<SceneObject> skipButton_;
  Ref<SceneObject> closeButton_;
  Ref<Text> countdown_;
  int shown_ = 0;
  int finished_[3] = {0, 0, 0};
};

}  // namespace engine
