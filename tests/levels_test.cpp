/*
 * Drives level progress, rewards, analytics, scene loading and navigation through a real engine
 * with scenes built in code, and checks what lands in the preferences, the event recorder, the log
 * and the state machine. The fixture registers a builder for each scene name; entering a scene
 * runs that builder and one frame, after which a test sets states, clicks buttons or asks the
 * loader for another scene. Components are replaced with their scene, while preferences, recorded
 * events and log lines carry over, so a test clears what it does not want to count. Separate tests
 * cover the number patterns and the reading of data assets.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "core/game_state_machine.h"
#include "levels/game_data.h"
#include "levels/level.h"
#include "levels/level_db.h"
#include "levels/level_seams.h"
#include "levels/navigation.h"
#include "levels/number_format.h"
#include "levels/player_db.h"
#include "levels/scene_loader.h"
#include "platform/data/data_assets.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics2d.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"
#include "platform/sdk/analytics.h"
#include "platform/storage/pref_store.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_system.h"
#include "shapes/spawn_starter.h"
#include "levels_support.h"
#include "test_support.h"

namespace fs = std::filesystem;
using cupful::GameState;
using cupful::GameStateMachine;
using cupful::Level;
using cupful::LevelDB;
using cupful::PlayerDB;
using cupful::SceneLoader;
using engine::AnalyticsProperties;
using engine::SceneObject;
using testing::ElementsAre;
using testing::HasSubstr;
using testing_support::stage;

namespace testing_levels {

/// A level's world: data assets, preferences in memory, analytics recorded, a 540 × 960 window
/// with a camera of half-height 5 (96 pixels per unit), input from a queue, physics and the UI
/// pointer dispatch. Scenes are built in code; a level scene holds the state machine, the
/// Level with its LevelDB, PlayerDB and SceneLoader, and cups reporting `cupsSquare`.
struct LevelsTest : ::testing::Test {
  // Stands first because members are built in order and destroyed in reverse: the data directory
  // is in place before the engine and its scenes exist, and is restored only after they are gone.
  DataFolder data;
  std::shared_ptr<testing_support::CodeSceneSource> source = std::make_shared<testing_support::CodeSceneSource>();
  // The clock steps 0.1 s a frame, so elapsed times in these tests are a count of frames: 25
  // frames make 2.5 s whatever the machine's speed.
  engine::Engine eng{std::make_unique<engine::FixedClock>(0.1)};
  engine::PrefStore& prefs = eng.add(engine::PrefStore::openInMemory());
  engine::Analytics& analytics = eng.emplace<engine::Analytics>(fs::path(), &eng.time());
  // Follows `analytics` and `eng`, since it holds on to the former and so has to be destroyed
  // before the engine that owns it.
  engine::AnalyticsRecorder rec{analytics};
  engine::Screen& screen = eng.emplace<engine::Screen>(540, 960);
  engine::Input& input = eng.emplace<engine::Input>();
  engine::Physics2D& physics = eng.emplace<engine::Physics2D>();
  engine::UISystem& ui = eng.emplace<engine::UISystem>(eng);
  // Not owned: it points into the backend that `input` takes over in the constructor, and is valid
  // as long as that backend stays installed.
  engine::QueuedInputBackend* queue = nullptr;

  // The builders read `cupsSquare`, `immediate` and `extra` through the fixture when a scene is
  // built. Changing one of them affects the next entry, not the scene already running.
  float cupsSquare = 0;
  bool immediate = true;
  /// More objects for the scenes built from now on.
  std::function<void(engine::StagedObjects&)> extra;

  LevelsTest() {
    eng.setSceneSource(source);
    auto q = std::make_unique<engine::QueuedInputBackend>();
    // The raw pointer has to be taken before the move, which leaves `q` empty.
    queue = q.get();
    input.setBackend(std::move(q));
    analytics.initialize("0123456789abcdef0123456789abcdef");
    // The log is reached through static calls rather than through `eng`, so lines from an earlier
    // test in the same process could otherwise satisfy `logged` or raise `loggedCount`.
    engine::Log::clear();
    // Five scenes, to match the `levelsNumber` of 5 in `kLevelsData`; a test that needs another
    // name or number registers it itself.
    for (int n = 1; n <= 5; ++n) levelScene("Level" + std::to_string(n), n);
    // The menu: progress and navigation, no Level, no state machine.
    source->scenes["MainMenu"] = [this](engine::StagedObjects& s) {
      SceneObject& o = stage(s, "Menu");
      o.addComponent<LevelDB>();
      o.addComponent<SceneLoader>().loadSceneImmediately = immediate;
      if (extra) extra(s);
    };
    source->scenes["Endless"] = [](engine::StagedObjects& s) { stage(s, "Endless"); };
    source->scenes["EndlessPlay"] = [](engine::StagedObjects& s) { stage(s, "EndlessPlay"); };
  }

  void levelScene(const std::string& name, int number, bool expo = false) {
    // `number` and `expo` are copied and stay fixed for this registration, whereas the other
    // settings are looked up at each build. Registering a name again replaces its builder.
    source->scenes[name] = [this, number, expo](engine::StagedObjects& s) {
      stage(s, "Machine").addComponent<GameStateMachine>();
      SceneObject& o = stage(s, "Level");
      Level& level = o.addComponent<Level>();
      level.levelNumber = number;
      level._isExpo = expo;
      o.addComponent<LevelDB>();
      o.addComponent<PlayerDB>();
      o.addComponent<SceneLoader>().loadSceneImmediately = immediate;
      stage(s, "Cups").addComponent<FakeCups>().square = cupsSquare;
      if (extra) extra(s);
    };
  }

  /// Loads `name` now and runs its first frame.
  void enter(const std::string& name) {
    // A failed ASSERT returns from this helper only, not from the test that called it, so the
    // loader's error text is attached here where it is still known.
    std::string error;
    ASSERT_TRUE(eng.loadSceneNow(name, &error)) << error;
    eng.frame();
  }
  /// Runs the frame in which a load is requested and the first frame of the new scene.
  void leave() {
    // Also used to show that nothing loads: a refused request gets the same two frames, and the
    // test then finds the old scene still active.
    eng.frame();
    eng.frame();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) eng.frame();
  }
  void tap(glm::vec2 px = {100, 100}) {
    // Press and release get a frame each, so the input system sees both edges. One tap therefore
    // costs two frames, or 0.2 s on the fixed clock.
    queue->press(px);
    eng.frame();
    queue->release(px);
    eng.frame();
  }

  template <class T> T& the() {
    // The search runs in the active scene on each call, so calling it again after `leave()` gives
    // the new scene's component. A reference kept from before the change belongs to the old scene.
    T* t = eng.scene().find<T>();
    if (!t) ADD_FAILURE() << "no " << typeid(T).name() << " in " << eng.activeSceneName();
    return *t;
  }
  GameStateMachine& machine() { return the<GameStateMachine>(); }
  SceneLoader& loader() { return the<SceneLoader>(); }
  void state(GameState s) { machine().CurrentState(s); }
  // The default of -1 tells a key that was never written from a stored 0; expecting -1 is how a
  // test states that nothing was saved.
  std::int64_t pref(const std::string& key) { return prefs.getInt(key, -1); }
  const engine::AnalyticsEvent& event(const std::string& name) {
    const engine::AnalyticsEvent* e = rec.last(name);
    if (!e) ADD_FAILURE() << "no event " << name;
    // An empty event that outlives the call, so that a missing name is recorded as a failure and
    // the function still has something to return a reference to.
    static engine::AnalyticsEvent none;
    return e ? *e : none;
  }
};

// A spawn starter (the only one, so every press counts) with its provider.
void addSpawnInput(engine::StagedObjects& s) {
  stage(s, "Spawner").addComponent<cupful::ShapeSpawnStarter>();
  // The provider is what makes the tap count available to the level's events: a scene without one
  // reports `Taps` as 0, as the loss test below expects.
  stage(s, "Spawns").addComponent<cupful::ShapeSpawnProvider>();
}

}  // namespace testing_levels

using namespace testing_levels;

// ---------------------------------------------------------------- level analytics

TEST_F(LevelsTest, FirstPlayLogsItsStartAndAWinReportsOneAttemptWithItsFigures) {
  cupsSquare = 3;
  extra = addSpawnInput;
  levelScene("Level3", 3);
  enter("Level3");
  EXPECT_THAT(rec.names(), ElementsAre("Start level:  3", "Start level"));
  for (const auto& e : rec.events()) EXPECT_EQ(e.properties, (AnalyticsProperties{{"LevelNumber", 3}}));

  state(GameState::Running);
  // Four taps take 8 frames, so the clock goes from 0.1 to 0.9 s before the loop carries it on to
  // 2.6. The 1e-9 absorbs the error of adding 0.1 repeatedly; without it a sum just under 2.6
  // would run one more frame and the elapsed time would read 2.6.
  for (int i = 0; i < 4; ++i) tap();
  while (eng.time().time() + 1e-9 < 2.6) eng.frame();  // 2.5 s after the level's first frame
  // Drops the two start events, so the list checked after the win holds that win's events alone.
  rec.clear();
  state(GameState::Win);

  EXPECT_THAT(rec.names(), ElementsAre("Win level: 3", "Win level"));
  // The figures agree with `Proportion` being the area over the taps: 3 / 4 = 0.75, which the
  // two-decimal pattern writes without its leading zero as ".75". `ElapsedTime` and `Proportion`
  // are texts, the others numbers.
  const AnalyticsProperties expected{{"LevelNumber", 3}, {"Attempts", 1}, {"ElapsedTime", "2.5"},
                                     {"Taps", 4},        {"SquareGained", 3.0}, {"Proportion", ".75"}};
  // Comparing the JSON text also tells a whole number from a decimal: `Taps` has to come out as 4
  // and `SquareGained` as 3.0.
  for (const auto& e : rec.events()) EXPECT_EQ(e.properties.toJson().dump(), expected.toJson().dump());
}

TEST_F(LevelsTest, LossEventsHaveNoAttemptsAndReadMissingTapsAsZero) {
  cupsSquare = 2;
  levelScene("Level2", 2);  // no spawn provider in this scene
  enter("Level2");
  rec.clear();
  state(GameState::Lose);
  EXPECT_THAT(rec.names(), ElementsAre("Lose level: 2", "Lose level"));
  // The level is lost with no time passed since its first frame, and zero formats as an empty
  // text. An area of 2 over 0 taps is not finite, which the pattern also writes as empty.
  const AnalyticsProperties expected{{"LevelNumber", 2}, {"ElapsedTime", ""}, {"Taps", 0}, {"SquareGained", 2.0},
                                     {"Proportion", ""}};
  EXPECT_EQ(event("Lose level").properties.toJson().dump(), expected.toJson().dump());
}

TEST_F(LevelsTest, ExperimentalLevelLogsOnlyItsExperimentalEvents) {
  levelScene("Expo", 4, true);
  struct Case {
    GameState end;
    const char* name;
  };
  for (const Case& c : {Case{GameState::Win, "Win experimental"}, Case{GameState::Lose, "Lose experimental"}}) {
    // Cleared before entering rather than after, so the start event of this visit is part of the
    // expected list.
    rec.clear();
    enter("Expo");
    state(c.end);
    EXPECT_THAT(rec.names(), ElementsAre("Start experimental", c.name));
    EXPECT_EQ(std::get<std::int64_t>(*event(c.name).properties.find("LevelNumber")), 4);
  }
}

// ---------------------------------------------------------------- attempts, completion, reward

TEST_F(LevelsTest, TwoLossesThenAWinCountThreeAttemptsAndTheRewardIsPaidOnceAtTheWin) {
  // Each entry to the scene counts an attempt, and a loss by itself counts none. Two losses with a
  // retry each make 1, 2 and then 3 attempts, and the win reports 3.
  enter("Level3");
  for (int attempt = 1; attempt <= 2; ++attempt) {
    EXPECT_EQ(pref("LevelAttempts_3"), attempt);
    state(GameState::Lose);
    loader().ReloadCurrentScene();  // the retry button
    leave();
    EXPECT_EQ(eng.activeSceneName(), "Level3");
  }
  EXPECT_EQ(pref("LevelAttempts_3"), 3);
  state(GameState::Win);
  EXPECT_EQ(std::get<std::int64_t>(*event("Win level").properties.find("Attempts")), 3);
  EXPECT_TRUE(prefs.hasKey("LevelCompleted_3"));
  // Level 3 is the third entry of `kLevelsData`, whose reward is 20.
  EXPECT_EQ(pref("Money"), 20) << "paid with the completion, before any button";
  EXPECT_TRUE(the<Level>().CompletionRewardPickedUp());

  std::vector<GameState> seen;
  // Subscribed after the win, so the list shows just the change that leaving causes: from Win to
  // Postgame, once.
  machine().StateChanged.subscribe([&](GameState s) { seen.push_back(s); });
  loader().LoadLevel(4);
  EXPECT_THAT(seen, ElementsAre(GameState::Postgame));
  EXPECT_EQ(pref("Money"), 20) << "leaving pays nothing more";
  leave();
  EXPECT_EQ(eng.activeSceneName(), "Level4");
  EXPECT_EQ(pref("LastLevel_"), 4);

  // Back to the completed level 3: a second win pays nothing more.
  loader().LoadLevel(3);
  leave();
  EXPECT_TRUE(the<Level>().IsLevelWasCompleted());
  state(GameState::Win);
  EXPECT_FALSE(the<Level>().CompletionRewardPickedUp());
  loader().LoadMainMenu();
  leave();
  EXPECT_EQ(pref("Money"), 20);
  // Three entries before the first win and one on coming back; the visit to level 4 is counted
  // under its own key.
  EXPECT_EQ(pref("LevelAttempts_3"), 4);
  EXPECT_EQ(pref("LevelAttempts_4"), 1);
}

// The reward and the completion are one commit that pays only while the store holds no
// completion: a level completed meanwhile (by another copy of the game on the same data
// folder) is not paid twice.
TEST_F(LevelsTest, ACompletionWrittenDuringTheVisitIsNotPaidAgain) {
  enter("Level2");
  // Written after the level was entered, so the completion was absent at entry and is present when
  // the win is handled. A check made at entry alone would pay here.
  the<LevelDB>().SetCurrentLevelCompleted();
  state(GameState::Win);
  // -1 means the key is absent: the refused payment leaves `Money` unwritten instead of storing a
  // 0.
  EXPECT_EQ(pref("Money"), -1);
  EXPECT_FALSE(the<Level>().CompletionRewardPickedUp());
}

TEST_F(LevelsTest, LevelWithoutARewardEntryPaysNothingAndSaysWhy) {
  // Five levels are announced but just one has a reward entry, so level 4 exists and can be won
  // while its reward reads as 0. Both the short list and the missing entry are logged.
  data.write("LevelsData", R"({"levelsNumber": 5, "levelDatas": [{"completionReward": 10}]})");
  enter("Level4");
  EXPECT_EQ(the<Level>().CompletionReward(), 0);
  EXPECT_TRUE(logged("levelDatas holds 1 entries"));
  EXPECT_TRUE(logged("LevelsData has no entry for it"));
  state(GameState::Win);
  loader().LoadMainMenu();
  EXPECT_EQ(prefs.getInt("Money", 0), 0);
}

// A level scene copied by hand under a new name keeps the number of the level it came from:
// the level says so, since its wins and attempts go to that level's entries in the save.
TEST_F(LevelsTest, ALevelWhoseNumberIsNotItsScenesSaysSo) {
  levelScene("Level31", 30);
  enter("Level31");
  EXPECT_TRUE(logged("Level in scene 'Level31': levelNumber is 30, not the number in the scene's name"));
  // Without this the warning from scene "Level31" would still be in the log and the check on the
  // matching scene would fail.
  engine::Log::clear();
  levelScene("Level30", 30);
  enter("Level30");
  EXPECT_FALSE(logged("not the number in the scene's name"));
}

TEST_F(LevelsTest, MoneyIsNeverNegativeAndEveryWriteIsAnnouncedWithTheStoredValue) {
  enter("Level1");
  PlayerDB& player = the<PlayerDB>();
  std::vector<int> announced;
  player.MoneyChanged.subscribe([&](int v) { announced.push_back(v); });
  struct Case {
    int write, stored;
  };
  // The smallest int is among the cases because negating it would overflow; it has to end at 0
  // like -5 does.
  for (const Case& c : {Case{-5, 0}, Case{7, 7}, Case{0, 0}, Case{std::numeric_limits<int>::min(), 0}}) {
    player.Money(c.write);
    EXPECT_EQ(player.Money(), c.stored);
    EXPECT_EQ(pref("Money"), c.stored);
  }
  // One announcement per write, carrying the stored value and not the requested one. The last 0
  // replaces a 0 and is announced all the same.
  EXPECT_THAT(announced, ElementsAre(0, 7, 0, 0));
  // Written past `PlayerDB`, so the clamp on writing never ran; reading has to clamp as well.
  prefs.setInt("Money", -40);  // a value from outside the game
  EXPECT_EQ(player.Money(), 0);
}

TEST_F(LevelsTest, FreshProgressAndASceneWithoutALevel) {
  enter("MainMenu");
  LevelDB& db = the<LevelDB>();
  EXPECT_EQ(db.GetLastLevel(), 1);
  // Asking for the last level gives 1 as a default and leaves the store alone; reading must not
  // create the key.
  EXPECT_FALSE(prefs.hasKey("LastLevel_"));
  // A scene without a Level counts its visits under number 0, so the menu's entries do not touch
  // the attempts of a real level.
  EXPECT_EQ(pref("LevelAttempts_0"), 1);
  EXPECT_FALSE(db.IsCurrentLevelCompleted());
  EXPECT_EQ(db.GetLevelAttempts(3), 0);
  db.SetCurrentLevelCompleted();  // no Level: refused, nothing written
  EXPECT_TRUE(logged("no Level in scene 'MainMenu'"));
  enter("MainMenu");
  EXPECT_EQ(pref("LevelAttempts_0"), 2);
  EXPECT_EQ(the<LevelDB>().GetCurrentLevelAttempts(), 2);
}

TEST_F(LevelsTest, AttemptCountsFromStoredNonsenseStartOverAndSaturate) {
  struct Case {
    std::int64_t stored, counted;
  };
  // A negative count and 2^40, which does not fit an int, are treated as no attempts, so this
  // entry becomes the first. The largest int is valid and stays where it is instead of wrapping to
  // a negative number.
  for (const Case& c : {Case{-3, 1}, Case{std::int64_t{1} << 40, 1}, Case{std::numeric_limits<int>::max(),
                                                                          std::numeric_limits<int>::max()}}) {
    // Has to be stored before entering, since it is the entry that reads the old count and writes
    // the new one.
    prefs.setInt("LevelAttempts_0", c.stored);
    enter("MainMenu");
    EXPECT_EQ(pref("LevelAttempts_0"), c.counted) << c.stored;
    EXPECT_EQ(the<LevelDB>().GetCurrentLevelAttempts(), c.counted) << c.stored;
  }
  prefs.setInt("LevelAttempts_3", -3);  // read only: the default, not the nonsense
  EXPECT_EQ(the<LevelDB>().GetLevelAttempts(3), 0);
}

TEST_F(LevelsTest, AttemptIsCountedBeforeAnyFirstFrameOfTheScene) {
  // A component that reads the attempts on its first frame sees the current entry counted.
  struct Reader : engine::Component {
    // -1 can't be a real count, so a `start` that never ran is told apart from one that saw 0
    // attempts.
    int seen = -1;
    void start() override { seen = scene().find<LevelDB>()->GetCurrentLevelAttempts(); }
  };
  extra = [](engine::StagedObjects& s) {  // made first, so its first frame comes first
    // At the front of the list its `start` runs ahead of `LevelDB`'s. If the attempt were counted
    // in a `start` as well, the reader would see 0 here.
    s.objects.insert(s.objects.begin(), std::make_unique<SceneObject>("Reader"));
    s.objects.front()->addComponent<Reader>();
  };
  levelScene("Level2", 2);
  enter("Level2");
  EXPECT_EQ(the<Reader>().seen, 1);
}

// ---------------------------------------------------------------- number patterns

TEST(LevelNumberPatterns, TwoDecimalPatternTable) {
  struct Case {
    double value;
    const char* text;
  };
  // At most two decimals, halves rounded away from zero, no leading or trailing zeros, and an
  // empty text for zero or a value that is not finite. 1.005 is stored as slightly less than
  // 1.005, so rounding the binary value would give "1"; the expected "1.01" needs rounding on the
  // decimal digits. A result that rounds to zero loses its sign too: -0.001 gives "".
  const Case cases[] = {
      {2.5, "2.5"},        {0.75, ".75"},     {0, ""},           {3, "3"},          {0.004, ""},
      {0.005, ".01"},      {0.125, ".13"},    {1.005, "1.01"},   {10.999, "11"},    {9.995, "10"},
      {0.995, "1"},        {123456.789, "123456.79"},           {1e20, "100000000000000000000"},
      {-0.5, "-.5"},       {-0.001, ""},      {2.0 / 3.0, ".67"}, {std::nan(""), ""},
      {std::numeric_limits<double>::infinity(), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(cupful::FormatHashDecimals(c.value), c.text) << c.value;
}

TEST(LevelNumberPatterns, PositionalPattern) {
  // The argument ends in a space and the pattern adds another, hence the two spaces in the "Start
  // level:  3" event name.
  EXPECT_EQ(cupful::FormatPattern("{0} {1}", {"Start level: ", "3"}), "Start level:  3");
  EXPECT_EQ(cupful::FormatPattern("Win level: {0}", {"12"}), "Win level: 12");
  EXPECT_EQ(cupful::FormatPattern("{1}{0}{1}", {"a", "b"}), "bab");
  // Placeholders without a matching argument, names that are not numbers and an unclosed brace are
  // copied through unchanged.
  EXPECT_EQ(cupful::FormatPattern("{2} {x} {", {"a"}), "{2} {x} {");
}

// ---------------------------------------------------------------- data assets

TEST_F(LevelsTest, DataAssetsAreParsedOnceAndFollowAReloadedRecord) {
  const cupful::GameData* first = cupful::GameData::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->mainMenuSceneName, "MainMenu");
  EXPECT_DOUBLE_EQ(first->fixedDeltaTime, 0.5) << "unauthored: the construction default";
  // The same pointer shows that the record is kept between calls. `write` clears the cache, so the
  // calls after it have to read the new text.
  EXPECT_EQ(cupful::GameData::Instance(), first);
  data.write("GameData", R"({"mainMenuSceneName": "Menu2", "buyLevelTemplate": "BuyLevel"})");
  ASSERT_NE(cupful::GameData::Instance(), nullptr);
  EXPECT_EQ(cupful::GameData::Instance()->mainMenuSceneName, "Menu2");
  EXPECT_EQ(cupful::GameData::Instance()->buyLevelTemplate.name, "BuyLevel");
  ASSERT_NE(cupful::LevelsData::Instance(), nullptr);
  EXPECT_EQ(cupful::LevelsData::Instance()->levelsNumber, 5);
  EXPECT_EQ(cupful::LevelsData::Instance()->ForLevel(5)->completionReward, 30);
  // Levels are numbered from 1: level 5 is the last entry, while 0 and 6 fall outside and give
  // null instead of a neighbour's data.
  EXPECT_EQ(cupful::LevelsData::Instance()->ForLevel(6), nullptr);
  EXPECT_EQ(cupful::LevelsData::Instance()->ForLevel(0), nullptr);
}

TEST_F(LevelsTest, MalformedDataAssetsAreRefusedWithTheFieldNamedOnce) {
  struct Case {
    const char* asset;
    const char* text;
    const char* message;
  };
  // Wrong types, fractions and values out of range refuse the whole asset instead of being
  // converted. 2147483648 is one more than a 32-bit int holds, so it shows that the range is
  // checked before any narrowing.
  const Case cases[] = {
      {"GameData", R"({"levelScenePrefix": 5})", "\"levelScenePrefix\" must be a text"},
      {"GameData", R"({"defaultFixedDeltaTime": "fast"})", "\"defaultFixedDeltaTime\" must be a number"},
      {"GameData", R"({"buyLevelTemplate": "../x"})", "\"buyLevelTemplate\" must be a template name"},
      {"LevelsData", R"({"levelsNumber": 2.5})", "\"levelsNumber\" must be a whole number"},
      {"LevelsData", R"({"levelsNumber": -1})", "\"levelsNumber\" must be from 0 to 10000 (got -1)"},
      {"LevelsData", R"({"levelsNumber": 1e12})", "\"levelsNumber\" must be from 0 to 10000"},
      {"LevelsData", R"({"levelDatas": [{"completionReward": 2147483648}]})", "completionReward\" must be from 0 to 1000000"},
      {"LevelsData", R"({"levelDatas": [{"completionReward": -5}]})", "completionReward\" must be from 0 to 1000000"},
      {"GameData", R"({"fixedDeltaTime": 0})", "\"fixedDeltaTime\" must be above 0 and at most 1 (got 0)"},
      {"GameData", R"({"defaultFixedDeltaTime": 1e300})", "\"defaultFixedDeltaTime\" must be above 0 and at most 1"},
      {"LevelsData", R"({"levelDatas": [{"completionReward": "ten"}]})", "\"levelDatas[0].completionReward\""},
      {"LevelsData", R"({"levelDatas": 3})", "\"levelDatas\" must be an array"},
  };
  for (const Case& c : cases) {
    // Both assets are made good again before one is spoiled, so a refusal can come only from this
    // case's text and not from the one before.
    data.write("GameData", kGameData);
    data.write("LevelsData", kLevelsData);
    data.write(c.asset, c.text);
    engine::Log::clear();
    // Asked twice on purpose of the count below: the refusal is remembered, so the second call
    // gives null again without logging the message a second time.
    const bool none = std::string(c.asset) == "GameData" ? !cupful::GameData::Instance() && !cupful::GameData::Instance()
                                                         : !cupful::LevelsData::Instance() && !cupful::LevelsData::Instance();
    EXPECT_TRUE(none) << c.text;
    EXPECT_EQ(loggedCount(c.message), 1) << c.text;
  }
}

// ---------------------------------------------------------------- scene loader

TEST_F(LevelsTest, WithoutGameDataNoDestinationLoadsAndTheStateStays) {
  data.remove("GameData");
  const std::vector<std::function<void(SceneLoader&)>> requests = {
      [](SceneLoader& l) { l.LoadMainMenu(); },     [](SceneLoader& l) { l.LoadLevel(2); },
      [](SceneLoader& l) { l.LoadInfinityMode(); }, [](SceneLoader& l) { l.LoadInfinityModeActual(); }};
  enter("Level1");
  state(GameState::Running);
  for (const auto& request : requests) {
    // Each destination logs the same text, although it speaks of the main menu, so the log is
    // emptied per request to count one line for each.
    engine::Log::clear();
    request(loader());
    leave();
    EXPECT_EQ(eng.activeSceneName(), "Level1");
    // Still Running: the destination has to be known before the machine is moved to Postgame, or a
    // failed request would leave the level ended with nowhere to go.
    EXPECT_EQ(machine().CurrentState(), GameState::Running);
    EXPECT_EQ(loggedCount("No GameData to load main menu!"), 1);
  }
  // The asset comes back (it is looked up again on each use).
  data.write("GameData", kGameData);
  loader().LoadMainMenu();
  leave();
  EXPECT_EQ(eng.activeSceneName(), "MainMenu");
}

TEST_F(LevelsTest, LevelPastTheLastIsIgnoredAndTheNextLevelButtonDoesNothingOnTheLast) {
  extra = [](engine::StagedObjects& s) {
    SceneObject& b = stage(s, "Next");
    b.addComponent<engine::Button>();
    b.addComponent<cupful::LoadNextLevelOnClick>();
  };
  levelScene("Level5", 5);
  enter("Level5");
  EXPECT_TRUE(the<Level>().IsLast());
  state(GameState::Win);
  // The scene's name can't show a reload of level 5 by itself, so the number of loads is compared
  // as well.
  const size_t loads = eng.loadedScenes().size();
  eng.scene().findObject("Next")->getComponent<engine::Button>()->click();
  loader().LoadLevel(6);
  leave();
  EXPECT_EQ(eng.activeSceneName(), "Level5");
  EXPECT_EQ(machine().CurrentState(), GameState::Win);
  EXPECT_EQ(eng.loadedScenes().size(), loads);
}

TEST_F(LevelsTest, DelayedLoadWaitsInPostgameAndTheLastRequestWins) {
  immediate = false;
  levelScene("Level1", 1);
  enter("Level1");
  std::vector<GameState> seen;
  machine().StateChanged.subscribe([&](GameState s) { seen.push_back(s); });
  // With no scene chosen this has to do nothing: no load and no state change, as the single
  // Postgame in `seen` confirms later.
  loader().FinishSceneLoading();  // nothing chosen yet
  loader().LoadMainMenu();
  leave();
  EXPECT_EQ(eng.activeSceneName(), "Level1");
  EXPECT_EQ(loader().nextSceneName, "MainMenu");
  // The scene name is replaced even though the machine refuses a second Postgame, so the load that
  // follows goes to level 2 and not to the menu.
  loader().LoadLevel(2);
  EXPECT_EQ(loader().nextSceneName, "Level2");
  EXPECT_THAT(seen, ElementsAre(GameState::Postgame));  // the repeat is refused by the machine
  EXPECT_TRUE(logged("The same state was set up: Postgame"));
  loader().FinishSceneLoading();
  leave();
  EXPECT_EQ(eng.activeSceneName(), "Level2");
}

TEST_F(LevelsTest, SceneWithoutAStateMachineLoadsStraightAway) {
  enter("MainMenu");
  loader().LoadLevel(2);
  leave();
  EXPECT_EQ(eng.activeSceneName(), "Level2");
  EXPECT_EQ(machine().CurrentState(), GameState::Pregame);
}

// ---------------------------------------------------------------- navigation buttons

TEST_F(LevelsTest, EachNavigationButtonReachesItsDestination) {
  struct Case {
    std::function<void(SceneObject&)> add;
    const char* from;
    std::int64_t lastLevel;  // preset "LastLevel_", or 0 for none
    const char* to;
    int completed = 0;  // levels 1..completed won before
  };
  const Case cases[] = {
      {[](SceneObject& o) { o.addComponent<cupful::LoadMenuOnClick>(); }, "Level2", 0, "MainMenu"},
      {[](SceneObject& o) { o.addComponent<cupful::LoadNextLevelOnClick>(); }, "Level2", 0, "Level3"},
      {[](SceneObject& o) { o.addComponent<cupful::LoadLastLevelOnClick>(); }, "MainMenu", 0, "Level1"},
      {[](SceneObject& o) { o.addComponent<cupful::LoadLastLevelOnClick>(); }, "MainMenu", 4, "Level4"},
      // A stored level that does not exist: the first one not yet won.
      {[](SceneObject& o) { o.addComponent<cupful::LoadLastLevelOnClick>(); }, "MainMenu", 9999, "Level1"},
      {[](SceneObject& o) { o.addComponent<cupful::LoadLastLevelOnClick>(); }, "MainMenu", -1, "Level3", 2},
      {[](SceneObject& o) { o.addComponent<cupful::LoadLastLevelOnClick>(); }, "MainMenu", 6, "Level5", 5},
      {[](SceneObject& o) { o.addComponent<cupful::LoadInfinityModeOnClick>(); }, "MainMenu", 0, "Endless"},
      {[](SceneObject& o) { o.addComponent<cupful::LoadInfinityModeActualOnClick>(); }, "Level2", 0, "EndlessPlay"},
      {[](SceneObject& o) { o.addComponent<cupful::ReloadSceneOnClick>(); }, "Level2", 0, "Level2"},
  };
  for (const Case& c : cases) {
    // Entering a scene writes keys such as the last level and the attempts, which would otherwise
    // decide where the next case's button leads.
    prefs.deleteAll();
    if (c.lastLevel) prefs.setInt("LastLevel_", c.lastLevel);
    // With a stored level that does not exist the first unwon one is chosen: levels 1 and 2 won
    // gives 3. With all five won there is none left, and the case expects the last level.
    for (int n = 1; n <= c.completed; ++n) prefs.setInt("LevelCompleted_" + std::to_string(n), 1);
    extra = [&c](engine::StagedObjects& s) {
      SceneObject& b = stage(s, "Button");
      b.addComponent<engine::Button>();
      c.add(b);
    };
    levelScene("Level2", 2);
    enter(c.from);
    // The button belongs to the scene being left; emptied here, `extra` adds nothing to the
    // destination when it is built, and no longer refers to `c`.
    extra = nullptr;
    levelScene("Level2", 2);
    eng.scene().findObject("Button")->getComponent<engine::Button>()->click();
    leave();
    EXPECT_EQ(eng.activeSceneName(), c.to) << "from " << c.from;
  }
}

TEST_F(LevelsTest, ThirdButtonOfAGridOpensLevelThree) {
  extra = [](engine::StagedObjects& s) {
    SceneObject& grid = stage(s, "Grid");
    for (int i = 0; i < 3; ++i) {
      // The sibling index starts at 0 and levels at 1, so "Cell2", with index 2, opens level 3.
      // Inserting or reordering children of the grid changes which level a button opens.
      SceneObject& b = stage(s, "Cell" + std::to_string(i), &grid);
      b.addComponent<engine::Button>();
      b.addComponent<cupful::LoadLevelBySiblingIndexOnClick>();
    }
  };
  enter("MainMenu");
  eng.scene().findObject("Cell2")->getComponent<engine::Button>()->click();
  leave();
  EXPECT_EQ(eng.activeSceneName(), "Level3");
}

TEST_F(LevelsTest, PressesOnReloadControlsNeverSpawnAShape) {
  immediate = false;  // keep the scene, to look at its spawn input after the press
  extra = [](engine::StagedObjects& s) {
    addSpawnInput(s);
    stage(s, "Camera").addComponent<engine::Camera>();
    SceneObject& sprite = stage(s, "ReloadSprite");
    // At 96 pixels per unit, x = 2 lies 192 pixels right of the window's centre: pixel 270 + 192 =
    // 462 at mid-height 480. The tap on the empty field uses the mirrored point, 270 - 192 = 78.
    sprite.transform().setPosition({2, 0, 0});
    sprite.addComponent<engine::BoxCollider2D>();
    sprite.addComponent<cupful::ReloadSceneIfClickOnSprite>();
    SceneObject& button = stage(s, "ReloadButton");
    button.addComponent<engine::Button>();
    button.addComponent<cupful::ReloadSceneOnClick>();
  };
  levelScene("Level1", 1);
  enter("Level1");
  state(GameState::Running);
  auto& starter = the<cupful::ShapeSpawnStarter>();
  tap({270 - 96 * 2, 480});  // empty play field: counts
  EXPECT_EQ(starter.CountOfTaps(), 1);
  tap({270 + 96 * 2, 480});  // on the reload sprite
  EXPECT_EQ(starter.CountOfTaps(), 1);
  EXPECT_FALSE(starter.canSpawn);
  EXPECT_EQ(loader().nextSceneName, "Level1");
  EXPECT_EQ(machine().CurrentState(), GameState::Postgame);

  // Switched on again because the sprite has already turned it off; otherwise the check after the
  // click would pass without the button doing anything.
  starter.canSpawn = true;
  eng.scene().findObject("ReloadButton")->getComponent<engine::Button>()->click();
  EXPECT_FALSE(starter.canSpawn);
  loader().FinishSceneLoading();
  leave();
  // Two reload requests but one actual load, so there is one further entry and the count is 2, not
  // 3.
  EXPECT_EQ(pref("LevelAttempts_1"), 2);
}
