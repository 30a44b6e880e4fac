// The advertising service (loading, the overlay and its controls, failure modes, receivers) and
// the game's Ad and emitters on top of it.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "economy/advertising.h"
#include "levels/level.h"
#include "levels/level_db.h"
#include "levels/scene_loader.h"
#include "levels_support.h"
#include "platform/scene/engine.h"
#include "platform/sdk/advertising.h"
#include "platform/storage/pref_store.h"
#include "platform/ui/button.h"
#include "platform/ui/modal.h"
#include "test_support.h"

using cupful::Ad;
using cupful::DefaultAdEmitter;
using engine::AdResult;
using engine::Advertising;
using engine::SceneObject;
using testing_support::stage;

namespace {

// seconds() divides by this step, so a wait in these tests is a count of frames: 0.25 s is 15 of
// them.
constexpr double kDt = 1.0 / 60.0;

// Remembers every callback, as "kind placement result".
struct Journal : engine::AdReceiver {
  // The error text is dropped on purpose of comparison: an expected list then holds a plain
  // "error" and does not depend on the wording of the message.
  std::vector<std::string> calls;
  void onAdReady(const std::string& p) override { calls.push_back("ready " + p); }
  void onAdError(const std::string&) override { calls.push_back("error"); }
  void onAdStarted(const std::string& p) override { calls.push_back("started " + p); }
  void onAdFinished(const std::string& p, AdResult r) override {
    calls.push_back("finished " + p + " " + Advertising::resultName(r));
  }
};

// The waits in the tests are picked around these times. 0.6 s covers a load of 0.5 s, 1.2 s lies
// between the skip at 1 s and the end of an interstitial at 3 s, and 4.1 s passes the end of a
// rewarded one at 4 s.
engine::AdvertisingConfig quickAds(engine::AdFailureMode failure = engine::AdFailureMode::None) {
  engine::AdvertisingConfig c;
  c.loadSeconds = 0.5;
  c.interstitialSeconds = 3;
  c.rewardedSeconds = 4;
  c.skipAfterSeconds = 1;
  c.failure = failure;
  return c;
}

// prefs and ads are references to services the engine owns, so eng has to be declared before them.
// Members are destroyed in reverse order, which ends the engine before the scene source and the
// data folder.
struct AdsTest : ::testing::Test {
  testing_levels::DataFolder data;
  std::shared_ptr<testing_support::CodeSceneSource> source = std::make_shared<testing_support::CodeSceneSource>();
  engine::Engine eng;
  engine::PrefStore& prefs = eng.add(engine::PrefStore::openInMemory());
  Advertising& ads = eng.emplace<Advertising>(eng, quickAds());

  AdsTest() {
    eng.setSceneSource(source);
    // No Ad lives in this scene, so the receivers on the service are those a test adds itself.
    source->scenes["Empty"] = [](engine::StagedObjects& s) { stage(s, "Nothing"); };
  }
  // Adding 0.5 before the cast rounds to the nearest frame. Without it a quotient such as 41.999
  // for 0.7 s would be cut to 41 frames instead of 42.
  void seconds(double s) {
    for (int i = 0, n = static_cast<int>(s / kDt + 0.5); i < n; ++i) eng.frame();
  }
  // A failed ASSERT leaves just this helper; the calling test goes on with whatever scene is
  // there.
  void enter(const std::string& scene) {
    std::string error;
    ASSERT_TRUE(eng.loadSceneNow(scene, &error)) << error;
  }
  // False covers both a missing object and one that is inactive itself or through a parent, so
  // EXPECT_FALSE(shown(...)) does not tell the two apart.
  bool shown(const char* name) {
    SceneObject* o = eng.scene().findObject(name);
    return o && o->activeInHierarchy();
  }
  // The object and its Button must exist, as nothing is checked here. Tests run at least one frame
  // after a click before they look at its outcome.
  void click(const char* name) { eng.scene().findObject(name)->getComponent<engine::Button>()->click(); }
};

}  // namespace

TEST_F(AdsTest, PlacementsLoadThenShowWithTheirControlsAndReportHowTheyEnded) {
  Journal j;
  ads.addReceiver(j);
  enter("Empty");
  EXPECT_FALSE(ads.isReady("video")) << "not initialised";
  std::string error;
  EXPECT_FALSE(ads.show("video", &error));
  EXPECT_NE(error.find("initialisation"), std::string::npos);
  ads.initialize("game", true);
  // 15 frames are half the load time; the 18 frames of the next wait bring it to 0.55 s, just past
  // the 0.5 s needed.
  seconds(0.25);
  EXPECT_FALSE(ads.isReady("video"));
  seconds(0.3);
  ASSERT_TRUE(ads.isReady("video"));
  EXPECT_TRUE(ads.isReady("rewardedVideo"));
  // The receiver hears of this error on a later frame, not inside the call. It therefore survives
  // the clear below and heads the list compared after the skip.
  EXPECT_FALSE(ads.show("banner", &error)) << "unknown placement";

  // An interstitial: skip after a second, not before.
  j.calls.clear();
  ASSERT_TRUE(ads.show("video"));
  EXPECT_TRUE(ads.showing());
  EXPECT_FALSE(ads.isReady("rewardedVideo")) << "nothing else while one is on screen";
  EXPECT_FALSE(ads.show("rewardedVideo"));
  eng.frame();
  EXPECT_FALSE(shown("AdSkipButton"));
  // One frame has passed of the second that must go by before a skip is allowed, so the request is
  // ignored.
  ads.skip();
  EXPECT_TRUE(ads.showing()) << "too early to skip";
  // This makes 61 frames since the show: past the skip time of 1 s, well short of the end at 3 s,
  // hence a skip control and no close control.
  seconds(1);
  EXPECT_TRUE(shown("AdSkipButton"));
  EXPECT_FALSE(shown("AdCloseButton"));
  click("AdSkipButton");
  eng.frame();
  EXPECT_FALSE(ads.showing());
  EXPECT_EQ(eng.scene().findObject("AdOverlay"), nullptr);
  // The errors of the unknown placement and of the second show; the next copy loads meanwhile.
  EXPECT_EQ(j.calls, (std::vector<std::string>{"error", "started video", "error", "ready video", "finished video skipped"}));

  // A rewarded one: no skip; the close control at its end reports it finished.
  seconds(0.6);  // the placement loads again after a show
  j.calls.clear();
  ASSERT_TRUE(ads.show("rewardedVideo"));
  // Halfway through the 4 s. An interstitial would have offered its skip by now, so a missing
  // button here is due to the kind of placement.
  seconds(2);
  EXPECT_FALSE(shown("AdSkipButton"));
  ads.skip();
  ads.close();
  EXPECT_TRUE(ads.showing()) << "neither skip nor an early close ends a rewarded advertisement";
  seconds(2.1);
  EXPECT_TRUE(shown("AdCloseButton"));
  click("AdCloseButton");
  eng.frame();
  // "ready" comes before "finished" because the next copy starts loading during the show and needs
  // 0.5 s, while this one stays up for more than 4 s.
  EXPECT_EQ(j.calls, (std::vector<std::string>{"started rewardedVideo", "ready rewardedVideo",
                                               "finished rewardedVideo finished"}));
  // The journal is a local of the test and dies before the fixture's service, so it has to be
  // taken off the receivers first.
  ads.removeReceiver(j);
}

// The back key does what the control on offer does: nothing before the skip shows, skip once
// it does, close at the end (a rewarded advertisement is never skipped).
TEST_F(AdsTest, TheBackKeySkipsOrClosesWhenThatIsOffered) {
  // The times fall on both sides of each limit: 0.5 and 1.2 around the skip at 1 s, 2 and 4.2
  // around the end at 4 s.
  const struct {
    const char* placement;
    double at;
    const char* ended;  // nullptr: still on screen
  } cases[] = {{"video", 0.5, nullptr}, {"video", 1.2, "skipped"}, {"rewardedVideo", 2, nullptr},
               {"rewardedVideo", 4.2, "finished"}};
  Journal j;
  ads.addReceiver(j);
  enter("Empty");
  ads.initialize("game", true);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.placement) + " at " + std::to_string(c.at));
    // Each round needs a loaded placement again; 36 frames outlast the 30 of a load.
    seconds(0.6);
    ASSERT_TRUE(ads.show(c.placement));
    seconds(c.at);
    // Cleared after the wait, so that the last entry below comes from the back key and not from
    // the start or the reload.
    j.calls.clear();
    eng.scene().findObject("AdOverlay")->getComponent<engine::ModalWindow>()->onBack.invoke();
    eng.frame();
    EXPECT_EQ(ads.showing(), c.ended == nullptr);
    if (c.ended) EXPECT_EQ(j.calls.back(), std::string("finished ") + c.placement + " " + c.ended);
    // close() has no effect until the end control is offered, so time has to move between the
    // tries. The rewarded case left at 2 s must get past 4 s before its close counts.
    while (ads.showing()) {  // to the end, for the next case
      seconds(0.5);
      ads.close();
    }
  }
  ads.removeReceiver(j);
}

TEST_F(AdsTest, FailureModesNeverReadyOrFailToShow) {
  Journal j;
  ads.addReceiver(j);
  enter("Empty");
  ads.configure(quickAds(engine::AdFailureMode::NeverReady));
  ads.initialize("game", false);
  // Four times the load time, so a placement that is merely slow would be ready by now.
  seconds(2);
  EXPECT_FALSE(ads.isReady("video"));

  // Changing the mode on an initialised service is enough: the placement gets ready within 0.6 s
  // without a second initialize().
  ads.configure(quickAds(engine::AdFailureMode::FailToShow));
  seconds(0.6);
  ASSERT_TRUE(ads.isReady("rewardedVideo"));
  j.calls.clear();
  // The show is accepted and returns true; that it failed is learnt from the callback on the next
  // frame.
  EXPECT_TRUE(ads.show("rewardedVideo"));
  EXPECT_FALSE(ads.showing()) << "no overlay for a show that fails";
  eng.frame();
  EXPECT_EQ(j.calls, (std::vector<std::string>{"finished rewardedVideo failed"}));
  ads.removeReceiver(j);
}

TEST_F(AdsTest, SettingsAreReadWithClearRefusals) {
  engine::AdvertisingConfig c;
  std::string error;
  // Zero is a legal load time, while the negative one in the list below is refused.
  ASSERT_TRUE(engine::AdvertisingConfig::fromJson(
      nlohmann::json::parse(R"({"loadSeconds": 0, "failure": "failToShow", "testMode": false})"), c, error));
  EXPECT_EQ(c.loadSeconds, 0);
  EXPECT_EQ(c.failure, engine::AdFailureMode::FailToShow);
  EXPECT_FALSE(c.testMode);
  // One refusal per rule: a negative time, an unknown failure name, an empty game id, one name for
  // both placements, and a key that is no setting.
  for (const char* bad : {R"({"loadSeconds": -1})", R"({"failure": "sometimes"})", R"({"gameId": ""})",
                          R"({"videoPlacement": "x", "rewardedVideoPlacement": "x"})", R"({"colour": 1})"}) {
    engine::AdvertisingConfig before;
    // An older message left here would satisfy the check that the refusal gave a reason.
    error.clear();
    EXPECT_FALSE(engine::AdvertisingConfig::fromJson(nlohmann::json::parse(bad), before, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

// --- The game's Ad ---

namespace {

struct AdTest : AdsTest {
  AdTest() {
    source->scenes["WithAd"] = [](engine::StagedObjects& s) { stage(s, "Ads").addComponent<Ad>(); };
  }
  // Looked up on each call, since loading a scene replaces the object. The current scene must
  // contain an Ad.
  Ad& ad() { return *eng.scene().find<Ad>(); }
};

}  // namespace

// The service has loaded nothing when both requests are made. The second takes the place of the
// first, and the Ad shows it by itself once the placement is ready.
TEST_F(AdTest, TwoRequestsBeforeReadyShowOnceTheLastPlacement) {
  enter("WithAd");
  int finished = 0, rewardedRequests = 0;
  ad().AdFinished.subscribe([&] { ++finished; });
  ad().RewardedAdStarted.subscribe([&] { ++rewardedRequests; });
  ad().WatchDefaultAd();
  ad().WatchRewardedAd();
  // RewardedAdStarted fires on the request, while AdStarted() stays false until something is on
  // screen.
  EXPECT_EQ(rewardedRequests, 1);
  EXPECT_FALSE(ad().AdStarted());
  seconds(0.7);
  EXPECT_TRUE(ad().AdStarted());
  EXPECT_FALSE(ad().CanShowAd());
  EXPECT_EQ(ads.shownCount(), 1);
  seconds(4.1);
  click("AdCloseButton");
  // Twice the load time: a queued first request would have had its placement ready and been shown
  // by now.
  seconds(1);
  EXPECT_EQ(ads.shownCount(), 1) << "the earlier request was replaced, not queued";
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(ad().AdStarted());
  EXPECT_TRUE(testing_levels::logged("The ad was successfully shown."));
}

TEST_F(AdTest, AnUnknownResultChangesNothingAndAFailureStillEndsTheAdvertisement) {
  enter("WithAd");
  int finished = 0;
  ad().AdFinished.subscribe([&] { ++finished; });
  ad().WatchRewardedAd();
  seconds(0.7);
  ASSERT_TRUE(ad().AdStarted());
  // The handler is called directly, past the service, with a value outside the results the Ad
  // handles; its state must stay as it was.
  ad().onAdFinished("rewardedVideo", static_cast<AdResult>(7));
  EXPECT_TRUE(ad().AdStarted());
  EXPECT_EQ(finished, 0);
  ad().onAdFinished("rewardedVideo", AdResult::Failed);
  EXPECT_FALSE(ad().AdStarted());
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(testing_levels::logged("The ad failed to be shown."));
}

TEST_F(AdTest, ADestroyedAdIsNeverCalledBack) {
  enter("WithAd");
  ad().WatchRewardedAd();
  seconds(0.7);
  ASSERT_TRUE(ads.showing());
  EXPECT_EQ(ads.receiverCount(), 1u);
  enter("Empty");  // the overlay stays across the load; the Ad does not
  EXPECT_TRUE(ads.showing());
  EXPECT_EQ(ads.receiverCount(), 0u);
  // Counted from the scene change, this alone outlasts the 4 s, so the close control is there to
  // click.
  seconds(4.1);
  click("AdCloseButton");
  seconds(0.1);  // the finished callback finds no receiver (a crash under ASan otherwise)
  EXPECT_EQ(ads.finishedCount(AdResult::Finished), 1);
}

// --- DefaultAdEmitter and RandomAdEmitter ---

namespace {

// Scenes with an emitter, set up so that each step of the charge can be worked out by hand.
// oneByChance is read when a scene is built and must be set before go(); 0 leaves the
// RandomAdEmitter out.
struct EmitterTest : AdsTest {
  int oneByChance = 0;
  EmitterTest() {
    // Level 0 stands for the menu and gets no state machine, Level or LevelDB. The inner lambda
    // copies level, because it is run long after this constructor has returned.
    auto scene = [this](int level) {
      return [this, level](engine::StagedObjects& s) {
        SceneObject& o = stage(s, "Systems");
        if (level > 0) {
          o.addComponent<cupful::GameStateMachine>();
          o.addComponent<cupful::Level>().levelNumber = level;
          o.addComponent<cupful::LevelDB>();
        }
        o.addComponent<cupful::SceneLoader>();
        o.addComponent<Ad>();
        auto& e = o.addComponent<DefaultAdEmitter>();
        e.adChargesFromOpenApp = 2;
        // Equal limits take the chance out of the refill: it is 3 each time.
        e.minAdCharges = e.maxAdCharges = 3;
        e.maxChargeBeforeWinToAdd = 1;
        e.additionalChargeAfterWin = 1;
        e.maxChargeBeforeRewardedAd = 1;
        e.additionalChargeAfterRewardedAd = 2;
        if (oneByChance) o.addComponent<cupful::RandomAdEmitter>().oneByChance = static_cast<float>(oneByChance);
      };
    };
    source->scenes["MainMenu"] = scene(0);
    source->scenes["Level1"] = scene(1);
    source->scenes["Level2"] = scene(2);
  }
  void go(const std::string& scene) {
    enter(scene);
    eng.frame();  // first frames: the charge is used and checked
  }
  // The fallback equals adChargesFromOpenApp, so a charge that was not stored yet reads as the
  // start value.
  int charge() { return static_cast<int>(prefs.getInt("AdCharge", 2)); }
  // CanShowAd() tells of a request still waiting here: go() runs one frame, far too few for the
  // 0.5 s load after which the Ad would show it.
  bool requested() { return eng.scene().find<Ad>()->CanShowAd(); }
  // Needs a level scene, as the menu has no state machine to find.
  void win() {
    auto* m = eng.scene().find<cupful::GameStateMachine>();
    m->CurrentState(cupful::GameState::Running);
    m->CurrentState(cupful::GameState::Win);
  }
};

}  // namespace

// The charge in numbers: 2 in the menu, 1 in Level1, 2 after the win (1 is at the threshold, so 1
// is added), 1 in Level2. The retry takes it to 0, which requests an advertisement and refills it
// to 3; the next win finds 3, above the threshold.
TEST_F(EmitterTest, TheChargeFollowsMenuLevelWinNextLoseRetry) {
  go("MainMenu");
  EXPECT_EQ(charge(), 2) << "the menu uses no charge";
  go("Level1");
  EXPECT_EQ(charge(), 1);
  win();
  EXPECT_EQ(charge(), 2) << "a low charge is topped up on a win";
  go("Level2");
  EXPECT_EQ(charge(), 1);
  EXPECT_FALSE(requested());
  go("Level2");  // lost and retried
  EXPECT_TRUE(requested());
  EXPECT_EQ(eng.scene().find<Ad>()->DesiredPlacement(), "video");
  EXPECT_EQ(charge(), 3);
  win();
  EXPECT_EQ(charge(), 3) << "a charge above the threshold is left alone on a win";
}

TEST_F(EmitterTest, AnEmptyChargeShowsInTheMenuTooAndRewardedRequestsTopUpALowOne) {
  prefs.setInt("AdCharge", 0);
  go("MainMenu");
  EXPECT_TRUE(requested());
  EXPECT_EQ(charge(), 3);
  // 1 is at the threshold for rewarded requests, so 2 are added; the 3 that results is above it
  // and the second request adds nothing.
  prefs.setInt("AdCharge", 1);
  eng.scene().find<Ad>()->WatchRewardedAd();
  EXPECT_EQ(charge(), 3);
  eng.scene().find<Ad>()->WatchRewardedAd();
  EXPECT_EQ(charge(), 3) << "not low any more";
}

TEST_F(EmitterTest, QuitPutsTheChargeBackToItsStartValue) {
  go("Level1");
  // A value no normal step here produces, so reading 2 afterwards must come from the shutdown.
  prefs.setInt("AdCharge", -4);
  eng.shutdown();
  EXPECT_EQ(charge(), 2);
}

TEST_F(EmitterTest, RandomEmitterAtOneInOneAlwaysRequests) {
  // High enough that the DefaultAdEmitter has no reason to ask, which leaves the random one as the
  // source of the requests.
  prefs.setInt("AdCharge", 50);
  oneByChance = 1;
  for (int i = 0; i < 5; ++i) {
    go("MainMenu");
    EXPECT_TRUE(requested());
  }
}
