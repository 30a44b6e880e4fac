// Money on screen, the reward multiplier and suggestions, in small level scenes built in code
// with the real advertising service (short settings) behind the scene's Ad.

#include <gtest/gtest.h>

#include "cups/cup_calculators.h"
#include "cups/win_rules.h"
#include "economy/advertising.h"
#include "economy/money.h"
#include "economy/suggestions.h"
#include "levels/level.h"
#include "levels/level_db.h"
#include "levels/player_db.h"
#include "levels/scene_loader.h"
#include "levels/windows.h"
#include "levels_support.h"
#include "platform/scene/engine.h"
#include "platform/sdk/advertising.h"
#include "platform/sdk/analytics.h"
#include "platform/storage/pref_store.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "test_support.h"

using cupful::GameState;
using cupful::MoneyMultiplierButton;
using engine::SceneObject;
using testing_support::stage;

namespace {

// The time one frame() is taken to advance. The tests never wait on a real clock: they step frames
// by hand, and seconds() turns a duration into a frame count with this value.
constexpr double kDt = 1.0 / 60.0;

// Chooses the suggestion component the scene builder adds. With None the scene has no suggestion,
// no suggestion window and no controller for it.
enum class Kind { None, Hint, Fuller, Purchase, Buy };

// A level scene: state machine, level, progress, money, loader, one cup of 40 units, an Ad,
// the win window with the multiplier button, the lose window and, if asked, a suggestion with
// its window.
struct EconomyTest : ::testing::Test {
  testing_levels::DataFolder data;
  std::shared_ptr<testing_support::CodeSceneSource> source = std::make_shared<testing_support::CodeSceneSource>();
  engine::Engine eng;
  // The store belongs to the engine, not to a scene, so it survives each load: calling enter()
  // again acts as another attempt with the saved progress. The references here are initialised
  // from eng and must stay below it.
  engine::PrefStore& prefs = eng.add(engine::PrefStore::openInMemory());
  engine::Analytics& analytics = eng.emplace<engine::Analytics>();
  engine::Advertising& ads = eng.emplace<engine::Advertising>(eng, quickAds());
  // The fields from here to loseDelay are read by the scene builder at each load, so a change
  // counts only from the next enter(). Equal multiplier bounds leave the random draw a single
  // result, 3.
  int levelNumber = 4;
  int minMultiplier = 3, maxMultiplier = 3;
  float minPercentage = 0.5f;
  Kind kind = Kind::None;
  int attemptsToShow = 2;
  bool nextAfterPurchase = false;
  float loseDelay = 0;

  // An advertisement loads in 0.1 s and runs 0.5 s, so 0.6 s covers both; closeAd() waits a little
  // longer than that.
  static engine::AdvertisingConfig quickAds() {
    engine::AdvertisingConfig c;
    c.loadSeconds = 0.1;
    c.rewardedSeconds = 0.5;
    c.interstitialSeconds = 0.5;
    return c;
  }

  EconomyTest() {
    analytics.initialize("0123456789abcdef0123456789abcdef");
    eng.setSceneSource(source);
    // One builder serves all five level scenes, and the level number comes from the field, not
    // from the scene's name. A level reached through a purchase is still built with the old
    // number, so tests check the active scene's name instead.
    auto level = [this](engine::StagedObjects& s) {
      SceneObject& sys = stage(s, "Systems");
      sys.addComponent<cupful::GameStateMachine>();
      sys.addComponent<cupful::Level>().levelNumber = levelNumber;
      sys.addComponent<cupful::LevelDB>();
      sys.addComponent<cupful::PlayerDB>();
      sys.addComponent<cupful::SceneLoader>().loadSceneImmediately = true;
      sys.addComponent<cupful::CupSquareCalculatorProvider>().checkDelay = 0;
      sys.addComponent<cupful::Ad>();
      auto& cup = stage(s, "Cup").addComponent<cupful::CupSquareCalculator>();
      // The round size makes fill() easy to read as a share: 20 is half the cup and 32 is 0.8 of
      // it.
      cup.precalculatedCupSquare = 40;

      SceneObject& win = stage(s, "WinWindow");
      win.setActive(false);
      sys.addComponent<cupful::WinWindowHandler>().winWindow = engine::Ref<SceneObject>(&win);
      SceneObject& button = stage(s, "Multiplier", &win);
      button.addComponent<engine::Button>();
      auto& label = stage(s, "MultiplierLabel", &button).addComponent<engine::Text>();
      auto& m = button.addComponent<MoneyMultiplierButton>();
      m.minMultiplier = minMultiplier;
      m.maxMultiplier = maxMultiplier;
      m.minPercentage = minPercentage;
      // Equal bounds make the next gap always 2, which the multiplier test reads back from the
      // store.
      m.minGapToShow = m.maxGapToShow = 2;
      m.multiplierText = engine::Ref<engine::Text>(&label);

      SceneObject& lose = stage(s, "LoseWindow");
      lose.setActive(false);
      auto& loseHandler = sys.addComponent<cupful::LoseWindowHandler>();
      loseHandler.loseWindow = engine::Ref<SceneObject>(&lose);
      loseHandler.openDelay = loseDelay;
      // Everything below belongs to suggestions, so the money and multiplier tests run with the
      // plain lose window alone.
      if (kind == Kind::None) return;
      SceneObject& hintObject = stage(s, "HintObject");
      hintObject.setActive(false);
      SceneObject& suggestion = stage(s, "Suggestion");
      switch (kind) {
        case Kind::Hint: suggestion.addComponent<cupful::Hint>().hintObject = engine::Ref<SceneObject>(&hintObject); break;
        // The threshold is 0.8 of the cup, that is 32 of its 40 units.
        case Kind::Fuller: suggestion.addComponent<cupful::AtLeastFull>().cupAndShapesProportionThreshold = 0.8f; break;
        case Kind::Purchase: suggestion.addComponent<cupful::LevelPurchaser>(); break;
        case Kind::Buy: suggestion.addComponent<Kite::BuyLevel>(); break;
        case Kind::None: break;
      }
      SceneObject& window = stage(s, "SuggestionWindow");
      // The window starts hidden; its handler has to open it, which is what the tests look for
      // through activeSelf().
      window.setActive(false);
      auto& handler = stage(s, "SuggestionController").addComponent<cupful::SuggestionWindowHandler>();
      handler.attemptsToShow = attemptsToShow;
      handler.suggestionWindow = engine::Ref<SceneObject>(&window);
      SceneObject& pay = stage(s, "PayButton", &window);
      pay.addComponent<engine::Button>();
      auto& cost = stage(s, "Cost", &pay).addComponent<engine::Text>();
      auto& money = pay.addComponent<cupful::MoneySuggestionPurchaseOnClick>();
      // Both purchase buttons get the same setting, so paying and watching lead to the same place.
      money.loadNextLevelAfterClick = nextAfterPurchase;
      money.costText = engine::Ref<engine::Text>(&cost);
      money.reasonText = engine::Ref<engine::Text>(&stage(s, "Reason", &window).addComponent<engine::Text>());
      SceneObject& watch = stage(s, "WatchButton", &window);
      watch.addComponent<engine::Button>();
      watch.addComponent<cupful::AdSuggestionPurchaseOnClick>().loadNextLevelAfterClick = nextAfterPurchase;
    };
    // Five is the last level here: there is no Level6 scene, and buying level 5 is expected to end
    // in MainMenu.
    for (int n = 1; n <= 5; ++n) source->scenes["Level" + std::to_string(n)] = level;
    source->scenes["MainMenu"] = [](engine::StagedObjects& s) { stage(s, "Menu"); };
  }

  // Loads the current level afresh and gives it two frames to start. Scene objects from before the
  // call are gone, so pointers to them must be fetched again. A failed assertion returns from
  // enter() only.
  void enter() {
    std::string error;
    ASSERT_TRUE(eng.loadSceneNow("Level" + std::to_string(levelNumber), &error)) << error;
    eng.frame();
    eng.frame();
  }
  void seconds(double s) {
    // Adding 0.5 rounds to the nearest frame: 0.7 s gives 42 frames. Plain truncation could lose
    // one when the division lands just below a whole number.
    for (int i = 0, n = static_cast<int>(s / kDt + 0.5); i < n; ++i) eng.frame();
  }
  // Finds inactive objects as well, which the checks on hidden windows rely on. Most callers use
  // the pointer without a check, so the name must be staged.
  SceneObject* object(const char* name) { return eng.scene().findObject(name); }
  // Dereferences the search result directly, so T must be in the current scene; the menu scene,
  // for one, holds none of these components.
  template <class T> T& the() { return *eng.scene().find<T>(); }
  // Sets the filled area directly, with no bodies dropped. It must come before end(), since the
  // payout and the offers are judged when the state changes.
  void fill(float area) { the<cupful::CupSquareCalculator>().ShapesSquare(area); }
  // Going through Running first makes the last step a real change of state, whatever state the
  // machine was in. The frame afterwards lets the windows respond.
  void end(GameState s) {
    the<cupful::GameStateMachine>().CurrentState(GameState::Running);
    the<cupful::GameStateMachine>().CurrentState(s);
    eng.frame();
  }
  MoneyMultiplierButton& multiplier() { return *object("Multiplier")->getComponent<MoneyMultiplierButton>(); }
  void click(const char* name) { object(name)->getComponent<engine::Button>()->click(); }
  // Waits 42 frames, past the 36 that loading and showing take, before closing. The last frame
  // lets the result reach the button that asked.
  void closeAd() {
    seconds(0.7);
    ads.close();
    eng.frame();
  }
  int money() { return the<cupful::PlayerDB>().Money(); }
  // Gives the properties of each event of that name, oldest first. Analytics lives in the engine
  // and is not cleared by prefs.deleteAll(), so counts add up over the cases of a test.
  std::vector<std::string> events(const std::string& name) {
    std::vector<std::string> out;
    for (const auto& e : analytics.events())
      if (e.name == name) out.push_back(e.properties.toJson().dump());
    return out;
  }
};

}  // namespace

// --- MoneyText ---

TEST_F(EconomyTest, MoneyLabelWidensForLongNumbersAndFollowsEveryChange) {
  enter();
  SceneObject& o = eng.scene().createObject("Money");
  auto& rect = o.addComponent<engine::RectTransform>();
  auto& text = o.addComponent<engine::Text>();
  text.fontSize = 60;
  o.addComponent<cupful::MoneyText>();
  struct Case {
    int money;
    const char* shown;
    float width, fontSize;
  };
  // The rows share one label and depend on their order. Width starts at 242 and gains 100 for each
  // digit past the third, so 1000 gives 342 and 10000 gives 442; a sixth digit keeps 442 and
  // changes the font size to 80 instead.
  const Case cases[] = {{0, "0", 242, 60},          {999, "999", 242, 60},       {1000, "1000", 342, 60},
                        {10000, "10000", 442, 60},  {99999, "99999", 442, 60},   {100000, "100000", 442, 80},
                        {5, "5", 242, 80} /* the font is never set back */, {-3, "0", 242, 80}};
  for (const Case& c : cases) {
    if (c.money < 0) o.getComponent<cupful::MoneyText>()->UpdateText(c.money);  // the store never holds one
    else the<cupful::PlayerDB>().Money(c.money);
    EXPECT_EQ(text.text, c.shown) << c.money;
    EXPECT_EQ(rect.sizeDelta, glm::vec2(c.width, 0)) << c.money;
    EXPECT_EQ(text.fontSize, c.fontSize) << c.money;
  }
}

// A rise of the money counts up on a label that asks for it; a fall is shown at once.
TEST_F(EconomyTest, MoneyLabelCountsUpToARise) {
  enter();
  // The money is set before the label exists, so the label starts at 10 and has no rise to count.
  the<cupful::PlayerDB>().Money(10);
  SceneObject& o = eng.scene().createObject("Money");
  o.addComponent<engine::RectTransform>();
  auto& text = o.addComponent<engine::Text>();
  auto& label = o.addComponent<cupful::MoneyText>();
  label.countUpSeconds = 0.5f;
  eng.frame();
  EXPECT_EQ(text.text, "10") << "the money when the label appears, at once";
  the<cupful::PlayerDB>().AddMoney(20);
  EXPECT_EQ(text.text, "10");
  seconds(0.25);
  // Half of the 0.5 s has passed, so a steady count from 10 to 30 would stand at 20. The wide
  // bounds prove it is under way without fixing its curve.
  EXPECT_GT(label.Shown(), 12);
  EXPECT_LT(label.Shown(), 28);
  seconds(0.3);
  EXPECT_EQ(text.text, "30");
  // No frame runs between this and the check, so the fall from 30 to 5 has to show within the call
  // itself.
  the<cupful::PlayerDB>().Money(5);
  EXPECT_EQ(text.text, "5");
}

// --- MoneyMultiplierButton ---

TEST_F(EconomyTest, AMultiplierOfThreeOnFortyUnitsPaysEightyMoreAfterTheAdvertisement) {
  // Both endings must pay the same: the cup gives 40, the bonus adds 40 x (3 - 1) = 80, and the
  // total is 120.
  for (engine::AdFailureMode failure : {engine::AdFailureMode::None, engine::AdFailureMode::FailToShow}) {
    auto c = quickAds();
    c.failure = failure;
    ads.configure(c);
    prefs.deleteAll();
    prefs.setInt("LevelCompleted_4", 1);  // won before: no completion reward in the sums
    enter();
    fill(40);
    end(GameState::Win);
    EXPECT_EQ(money(), 40) << "the cup paid its area";
    EXPECT_EQ(object("MultiplierLabel")->getComponent<engine::Text>()->text, "40 coins x3");
    ASSERT_TRUE(multiplier().Offered()) << "the charge was 0: it became -1 and the cup is full";
    click("Multiplier");
    click("Multiplier");  // one offer, one click
    // An advertisement that fails to show has nothing to close; 0.3 s is enough to get past its
    // 0.1 s of loading.
    if (failure == engine::AdFailureMode::None) closeAd();
    else seconds(0.3);
    EXPECT_EQ(money(), 120);
    // Events pile up over the two passes, so one payment each makes 1 and then 2. A second payment
    // from the double click would show here and in the money.
    ASSERT_EQ(events("MultiplyMoney").size(), failure == engine::AdFailureMode::None ? 1u : 2u);
    EXPECT_EQ(events("MultiplyMoney").back(), R"({"Reward":80.0})");
    EXPECT_EQ(prefs.getInt("MoneyMultiplierCharge", -1), 2) << "a new gap was drawn";
    EXPECT_FALSE(multiplier().Offered());
    EXPECT_EQ(object("Multiplier")->transform().position().x, MoneyMultiplierButton::HiddenCoordinate);
  }
}

TEST_F(EconomyTest, TheOfferComesWhenTheChargeIsSpentAndTheCupsAreFullEnough) {
  struct Case {
    int charge;
    float filled;  // of 40
    std::vector<bool> offeredOnWins;
  };
  // Each win lowers the charge by one, and the offer needs it at 0 or below: 5 becomes 4, 3, 2, 1
  // and then 0 on the fifth win. The filled share must also reach 0.5, which 20 of 40 just does
  // and 19 of 40 (0.475) does not.
  const Case cases[] = {
      {1, 40, {true}},
      {5, 40, {false, false, false, false, true}},
      {0, 20, {true}},                 // exactly minPercentage (0.5)
      {0, 19, {false, false}},         // too little: hidden, and the charge stays spent
  };
  for (const Case& c : cases) {
    prefs.deleteAll();
    prefs.setInt("MoneyMultiplierCharge", c.charge);
    for (size_t win = 0; win < c.offeredOnWins.size(); ++win) {
      // Every win is a fresh load, and the charge carries over through the store, which is emptied
      // once per row and not per win.
      enter();
      fill(c.filled);
      end(GameState::Win);
      EXPECT_EQ(multiplier().Offered(), c.offeredOnWins[win]) << "charge " << c.charge << ", win " << win + 1;
    }
  }
}

TEST_F(EconomyTest, QuitSetsTheMultiplierChargeToZero) {
  prefs.setInt("MoneyMultiplierCharge", 4);
  enter();
  end(GameState::Win);
  eng.shutdown();
  // The default of -1 differs from the expected 0, so a missing key fails the check instead of
  // passing for a reset charge.
  EXPECT_EQ(prefs.getInt("MoneyMultiplierCharge", -1), 0);
}

// --- Suggestions ---

TEST_F(EconomyTest, TheWindowOpensOnTheSecondFifthAndEighthLossWithAttemptsTwo) {
  kind = Kind::Purchase;
  std::vector<int> openedOn;
  // Nine losses show the full rhythm: the first offer comes on loss 2, and the next ones follow
  // every attemptsToShow + 1 = 3 losses, on 5 and 8.
  for (int attempt = 1; attempt <= 9; ++attempt) {
    enter();
    end(GameState::Lose);
    if (object("SuggestionWindow")->activeSelf()) {
      openedOn.push_back(attempt);
      EXPECT_FALSE(object("LoseWindow")->activeSelf());
      the<cupful::SuggestionWindowHandler>().Close();
      EXPECT_TRUE(object("LoseWindow")->activeSelf()) << "closing gives the lose window back";
    } else {
      EXPECT_TRUE(object("LoseWindow")->activeSelf());
    }
  }
  EXPECT_EQ(openedOn, (std::vector<int>{2, 5, 8}));
}

TEST_F(EconomyTest, TheSuggestionWindowComesWhenTheLoseWindowWouldHave) {
  kind = Kind::Purchase;
  attemptsToShow = 0;
  // The delay is set on the lose window alone, yet the suggestion must wait for it too. end() runs
  // one frame, far short of 1 s; the 66 frames of 1.1 s then pass it.
  loseDelay = 1;
  enter();
  end(GameState::Lose);
  EXPECT_FALSE(object("SuggestionWindow")->activeSelf());
  seconds(1.1);
  EXPECT_TRUE(object("SuggestionWindow")->activeSelf());
  EXPECT_FALSE(object("LoseWindow")->activeSelf()) << "its own delayed opening is held back";
}

TEST_F(EconomyTest, WithAttemptsZeroEveryLossOffersUntilTheLevelIsWon) {
  kind = Kind::Purchase;
  attemptsToShow = 0;
  for (int i = 0; i < 3; ++i) {
    enter();
    end(GameState::Lose);
    EXPECT_TRUE(object("SuggestionWindow")->activeSelf()) << i;
  }
  // The win is saved in the store, so the level loaded next knows it was completed although the
  // scene is new.
  enter();
  end(GameState::Win);
  enter();
  end(GameState::Lose);
  EXPECT_FALSE(object("SuggestionWindow")->activeSelf()) << "a completed level offers nothing";
}

TEST_F(EconomyTest, FullerIsOfferedOnlyAfterANearlyFullLoss) {
  kind = Kind::Fuller;
  attemptsToShow = 0;
  // The shares are 0.85, 0.7 and exactly 0.8, so the last pair shows that the threshold itself
  // counts as nearly full.
  for (auto [filled, offered] : {std::pair{34.0f, true}, std::pair{28.0f, false}, std::pair{32.0f, true}}) {
    enter();
    fill(filled);
    end(GameState::Lose);
    EXPECT_EQ(object("SuggestionWindow")->activeSelf(), offered) << filled / 40;
  }
}

TEST_F(EconomyTest, ABoughtHintIsShownOnEveryLaterStart) {
  kind = Kind::Hint;
  attemptsToShow = 0;
  enter();
  the<cupful::PlayerDB>().Money(70);
  end(GameState::Lose);
  EXPECT_EQ(object("Cost")->getComponent<engine::Text>()->text, "50");
  click("PayButton");
  EXPECT_EQ(money(), 20) << "70 less the cost";
  eng.frame();  // the hint reloads the level
  EXPECT_EQ(eng.loadedScenes().size(), 2u);
  // The first visit looks at the level the purchase reloaded, the second at the one entered at the
  // end of the first pass. The last enter() leaves a third start for the checks below, so there is
  // one event for the purchase and three for the starts.
  for (int visit = 0; visit < 2; ++visit) {
    eng.frame();
    EXPECT_TRUE(object("HintObject")->activeSelf()) << visit;
    enter();
  }
  EXPECT_EQ(events("SuggestionActivation").size(), 4u) << "bought, then at every start";
  EXPECT_EQ(events("SuggestionActivation").front(), R"({"Type":"Hint"})");
  end(GameState::Lose);
  EXPECT_FALSE(object("SuggestionWindow")->activeSelf()) << "a bought suggestion is not offered again";
}

// Too little money shows the button disabled; a press on it buys nothing and says why, and
// enough money enables it again.
TEST_F(EconomyTest, TooLittleMoneyDisablesTheButtonAndAPressSaysWhy) {
  kind = Kind::Purchase;
  attemptsToShow = 0;
  enter();
  // One coin below the cost of 50, which is where the "1 more needed" comes from.
  the<cupful::PlayerDB>().Money(49);
  end(GameState::Lose);
  eng.frame();
  const engine::Button& pay = *object("PayButton")->getComponent<engine::Button>();
  EXPECT_FALSE(pay.interactable);
  click("PayButton");
  // The press is also handed straight to the purchase component, since that is what must give the
  // reason while the button is disabled.
  object("PayButton")->getComponent<cupful::MoneySuggestionPurchaseOnClick>()->onPointerClick({});
  eng.frame();
  EXPECT_EQ(object("Reason")->getComponent<engine::Text>()->text, "Not enough coins: 1 more needed");
  EXPECT_EQ(money(), 49);
  EXPECT_TRUE(object("SuggestionWindow")->activeSelf());
  // A bought suggestion is stored under this key even when it is a level purchase and not a hint,
  // so its absence means nothing was bought.
  EXPECT_FALSE(prefs.hasKey("HintActivated4"));
  EXPECT_EQ(eng.loadedScenes().size(), 1u);
  the<cupful::PlayerDB>().Money(50);
  // The reference taken earlier is still valid because no scene was loaded since. The button is
  // enabled by the money change itself, without another frame.
  EXPECT_TRUE(pay.interactable);
}

TEST_F(EconomyTest, BuyingALevelPassesItAndGoesOnOrToTheMenuAfterTheLast) {
  nextAfterPurchase = true;
  attemptsToShow = 0;
  struct Case {
    Kind kind;
    int level;
    bool withAd;
    const char* next;
    const char* type;
  };
  const Case cases[] = {{Kind::Purchase, 3, false, "Level4", "Level purchase"},
                        {Kind::Buy, 4, true, "Level5", "Level buy"},
                        {Kind::Purchase, 5, false, "MainMenu", "Level purchase"},
                        {Kind::Buy, 5, true, "MainMenu", "Level buy"}};
  for (const Case& c : cases) {
    prefs.deleteAll();
    kind = c.kind;
    levelNumber = c.level;
    enter();
    the<cupful::PlayerDB>().Money(100);
    end(GameState::Lose);
    // Taken after the loss, so whatever the loss does to the money is left out of the comparison.
    const int rewardBefore = money();
    if (c.withAd) {
      auto cfg = quickAds();
      cfg.failure = engine::AdFailureMode::FailToShow;  // a failed advertisement still pays
      ads.configure(cfg);
      click("WatchButton");
      seconds(0.3);
      // The next row starts from the normal settings again; otherwise the failure would carry
      // over.
      ads.configure(quickAds());
    } else {
      click("PayButton");
      eng.frame();
    }
    EXPECT_EQ(eng.activeSceneName(), c.next) << c.type << " on level " << c.level;
    EXPECT_EQ(prefs.getInt("LevelCompleted_" + std::to_string(c.level), 0), 1);
    // Read from the store and not through money(), because the menu scene has no PlayerDB to ask.
    // Paying takes 50 from the amount, while the advertisement leaves it as it was.
    EXPECT_EQ(prefs.getInt("Money", 0), c.withAd ? rewardBefore : rewardBefore - 50) << "no completion reward";
    EXPECT_EQ(events("SuggestionActivation").back(), std::string(R"({"Type":")") + c.type + "\"}");
  }
}

TEST_F(EconomyTest, TheBuyLevelFormSetsItsWindowsAttempts) {
  kind = Kind::Buy;
  enter();
  SceneObject& controller = *object("SuggestionController");
  auto& form = controller.addComponent<Kite::BuyLevelForm>();
  // The form has to reach the window handler on its own object: the scene was built with 2
  // attempts, so reading 5 proves the value was passed on.
  form.SetAttempts(5);
  EXPECT_EQ(controller.getComponent<cupful::SuggestionWindowHandler>()->AttemptsToShow(), 5);
}
