/*
 * Exercises the analytics service, the scene components that feed it and the rating prompt, using
 * scenes built in code and in-memory preferences. The service tests make an Analytics and read
 * back its events, its log lines or the file it wrote. The scene tests load menus and levels so
 * that the set-up component drives a service held by the engine. The prompt tests build a new
 * RatingPrompt over one store for each launch. The log is shared by the whole process, so tests
 * that count its lines clear it first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include <filesystem>
#include <fstream>

#include "app/report.h"
#include "app/run.h"
#include "core/game_state_machine.h"
#include "economy/analytics_setuper.h"
#include "levels/level.h"
#include "levels/level_db.h"
#include "levels_support.h"
#include "platform/input/input.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"
#include "platform/sdk/analytics.h"
#include "platform/sdk/rating_prompt.h"
#include "platform/storage/pref_store.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_system.h"
#include "test_support.h"

namespace fs = std::filesystem;
using engine::Analytics;
using engine::AnalyticsProperties;
using engine::RatingPrompt;
using engine::SceneObject;
using testing::ElementsAre;
using testing_levels::loggedCount;
using testing_support::stage;

namespace {

// The service takes keys of 32 lower-case hex digits, as the refusals below show. The two keys
// differ in their first four characters, which is all the file test compares.
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";
constexpr const char* kOtherKey = "ffffffffffffffffffffffffffffffff";

// ordered_json keeps members in the order they were written, so a later dump() also checks their
// order. A line that is not valid JSON throws and fails the test.
std::vector<nlohmann::ordered_json> readLines(const fs::path& file) {
  std::vector<nlohmann::ordered_json> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::ordered_json::parse(line));
  return out;
}

// The process id keeps test programs running side by side out of each other's folder, and the
// constructor wipes what an earlier process with the same id left. Two of these alive in one
// process would share a folder.
struct TempDir {
  fs::path dir = fs::temp_directory_path() / ("cupful-analytics-" + std::to_string(getpid()));
  TempDir() {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~TempDir() { fs::remove_all(dir); }
};

}  // namespace

// ---------------------------------------------------------------- the service

TEST(AnalyticsProperties, KeepFirstInsertionOrderAndTheLastValue) {
  AnalyticsProperties p{{"b", 1}, {"a", "x"}};
  p.set("c", 2.5).set("b", 7).set("d", std::string("y"));
  EXPECT_EQ(p.toJson().dump(), R"({"b":7,"a":"x","c":2.5,"d":"y"})");
  // std::get throws when the stored alternative is another type, so this also proves that 2.5 was
  // kept as a double.
  EXPECT_EQ(std::get<double>(*p.find("c")), 2.5);
  EXPECT_EQ(p.find("e"), nullptr);
  EXPECT_NE(p, (AnalyticsProperties{{"a", "x"}, {"b", 7}, {"c", 2.5}, {"d", "y"}})) << "order is part of the map";
}

TEST(AnalyticsService, RefusesEventsBeforeAValidKeyAndMalformedKeys) {
  engine::Log::clear();
  Analytics a;
  a.logEvent("Early");
  a.logEvent("Earlier", {{"x", 1}});
  EXPECT_TRUE(a.events().empty());
  EXPECT_EQ(loggedCount("dropped: the service is not initialised"), 1);
  // Among the refused keys are one of 16 characters, one of 33, one in upper case and one of the
  // right length that ends in g, which is no hex digit.
  for (const char* bad : {"", "0123456789abcdef", "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef0123456789abcdeg",
                          "0123456789abcdef0123456789abcdef0"}) {
    EXPECT_FALSE(a.initialize(bad)) << bad;
  }
  EXPECT_EQ(loggedCount("refused the project key"), 5);
  ASSERT_TRUE(a.initialize(kKey));
  // The result tells whether the service is initialised, not whether this key was taken.
  EXPECT_TRUE(a.initialize("nope"));  // a bad key later leaves it initialised
  EXPECT_TRUE(a.initialized());
  a.logEvent("");
  a.logEvent("Kept");
  EXPECT_EQ(a.events().size(), 1u);
  EXPECT_EQ(a.events()[0].name, "Kept");
}

TEST(AnalyticsService, WritesSessionsAndEventsAsJsonLinesInOrder) {
  TempDir tmp;
  const fs::path file = tmp.dir / "sub" / "analytics.jsonl";
  {
    // The inner scope destroys the service before the file is read, which is what writes the last
    // session_end line.
    Analytics a(file);
    a.initialize(kKey);
    a.setSessionTracking(true);
    a.initialize(kKey);  // again, as every scene does: nothing new
    a.setSessionTracking(true);
    a.logEvent("Start level", {{"LevelNumber", 3}, {"ElapsedTime", ".5"}});
    a.initialize(kOtherKey);  // re-keyed: the session restarts under the new key
    a.logEvent("Visit menu");
    EXPECT_EQ(a.sessionCount(), 2);
  }
  std::vector<std::string> lines;
  // Folds each record into type/session, then name and properties for an event, or four characters
  // of the key for a session start: "session_start/2/ffff". One list then checks order, numbering
  // and content.
  for (const auto& j : readLines(file)) {
    std::string line = j["type"].get<std::string>() + "/" + std::to_string(j["session"].get<int>());
    if (j.contains("name")) line += "/" + j["name"].get<std::string>() + "/" + j["properties"].dump();
    if (j.contains("key")) line += "/" + j["key"].get<std::string>().substr(0, 4);
    lines.push_back(line);
  }
  EXPECT_THAT(lines, ElementsAre("session_start/1/0123", R"(event/1/Start level/{"LevelNumber":3,"ElapsedTime":".5"})",
                                 "session_end/1", "session_start/2/ffff", "event/2/Visit menu/{}", "session_end/2"));
}

// The session start and both events each have something to write, yet the failed open gives a
// single error line.
TEST(AnalyticsService, UnwritableFileIsReportedOnceAndEventsStayInMemory) {
  TempDir tmp;
  engine::Log::clear();
  Analytics a(tmp.dir);  // a folder: can't be opened as a file
  a.initialize(kKey);
  a.setSessionTracking(true);
  a.logEvent("One");
  a.logEvent("Two");
  EXPECT_EQ(loggedCount("Analytics: can't open"), 1);
  EXPECT_EQ(a.events().size(), 2u);
}

TEST(AnalyticsService, OwnLoggingWritesOneDevelopmentLineAnEvent) {
  engine::Log::clear();
  Analytics a;
  a.initialize(kKey);
  a.logEvent("Quiet");
  a.setLogging(true);
  a.logEvent("Loud", {{"Reward", 12.5}});
  EXPECT_EQ(loggedCount("Analytics: Quiet"), 0);
  EXPECT_EQ(loggedCount(R"(Analytics: Loud {"Reward":12.5})"), 1);
}

TEST(AnalyticsService, RunReportListsEveryEventWithItsPropertiesInOrder) {
  cupful::app::registerAllComponents();
  engine::Engine eng;
  Analytics& a = eng.emplace<Analytics>();
  a.initialize(kKey);
  a.logEvent("Visit menu");
  // These properties are not in alphabetical order, so a report that sorted its members would fail
  // the comparison.
  a.logEvent("Win level", {{"LevelNumber", 2}, {"Attempts", 1}, {"SquareGained", 1.5}});
  const auto report = cupful::app::buildReport(eng);
  EXPECT_EQ(report["analytics"].dump(),
            R"([{"name":"Visit menu","properties":{}},)"
            R"({"name":"Win level","properties":{"LevelNumber":2,"Attempts":1,"SquareGained":1.5}}])");
}

// ---------------------------------------------------------------- set-up and rating in scenes

namespace {

// Scenes: "MainMenu" (a menu set-up), "Level1".."Level3" (a level set-up placed after the
// level, and a rater). The analytics service starts uninitialised.
struct SceneAnalyticsTest : ::testing::Test {
  testing_levels::DataFolder data;
  std::shared_ptr<testing_support::CodeSceneSource> source = std::make_shared<testing_support::CodeSceneSource>();
  engine::Engine eng;
  engine::PrefStore& prefs = eng.add(engine::PrefStore::openInMemory());
  Analytics& analytics = eng.emplace<Analytics>();
  engine::AnalyticsRecorder rec{analytics};
  RatingPrompt* prompt = nullptr;

  SceneAnalyticsTest() {
    data.write("AnalyticsSettings", std::string(R"({"projectKey": ")") + kKey + "\"}");
    // Must be stored before the prompt is built, because its constructor counts the launch: 9
    // becomes launch 10.
    prefs.setInt("RatingPrompt.Launches", 9);  // past the prompt's first launches
    prompt = &eng.emplace<RatingPrompt>(eng, &prefs);
    eng.setSceneSource(source);
    source->scenes["MainMenu"] = [](engine::StagedObjects& s) {
      stage(s, "Setup").addComponent<cupful::AnalyticsSetuper>()._isMenu = true;
    };
    for (int n = 1; n <= 3; ++n)
      source->scenes["Level" + std::to_string(n)] = [n](engine::StagedObjects& s) {
        stage(s, "Machine").addComponent<cupful::GameStateMachine>();
        SceneObject& level = stage(s, "Level");
        level.addComponent<cupful::Level>().levelNumber = n;
        level.addComponent<cupful::LevelDB>();
        stage(s, "Rater").addComponent<cupful::GameRater>();
        stage(s, "Setup").addComponent<cupful::AnalyticsSetuper>();
      };
  }
  void enter(const std::string& name) {
    std::string error;
    ASSERT_TRUE(eng.loadSceneNow(name, &error)) << error;
    eng.frame();
  }
  void win() { eng.scene().find<cupful::GameStateMachine>()->CurrentState(cupful::GameState::Win); }
};

}  // namespace

// A level logs its start twice, once with the number in the event's name and once under a plain
// name. The second menu entry logs its visit again although the session carries on.
TEST_F(SceneAnalyticsTest, MenuEntriesLogAVisitEachAndLevelsLogOnlyTheirOwnEvents) {
  enter("MainMenu");
  enter("Level1");
  enter("MainMenu");
  EXPECT_THAT(rec.names(), ElementsAre("Visit menu", "Start level:  1", "Start level", "Visit menu"));
  EXPECT_TRUE(analytics.sessionTracking());
  EXPECT_TRUE(analytics.logging());
  EXPECT_EQ(analytics.sessionCount(), 1) << "initialising again in every scene keeps the session";
}

TEST_F(SceneAnalyticsTest, WithoutTheSettingTheServiceStaysOff) {
  data.remove("AnalyticsSettings");
  engine::Log::clear();
  enter("MainMenu");
  EXPECT_FALSE(analytics.initialized());
  EXPECT_TRUE(rec.events().empty());
  EXPECT_EQ(loggedCount("no AnalyticsSettings data asset"), 1);
}

// Three wins make three requests but one dialog, so the limit lies in the prompt and not in the
// rater. With the rater disabled, a fourth win leaves the request count at 3.
TEST_F(SceneAnalyticsTest, EveryWinAsksThePromptWhichDecidesItself) {
  for (int n = 1; n <= 3; ++n) {
    enter("Level" + std::to_string(n));
    win();
  }
  EXPECT_EQ(prompt->requestCount(), 3);
  EXPECT_EQ(prompt->shownCount(), 1);
  enter("Level1");
  eng.scene().findObject("Rater")->getComponent<cupful::GameRater>()->setEnabled(false);
  win();
  EXPECT_EQ(prompt->requestCount(), 3);
}

// ---------------------------------------------------------------- the rating prompt

namespace {

// The store is kept apart from the engine and handed to each prompt, so it outlives them and
// carries launch counts and answers from one to the next. The 540 by 960 screen is the space the
// raycast points refer to.
struct RatingPromptTest : ::testing::Test {
  std::shared_ptr<testing_support::CodeSceneSource> source = std::make_shared<testing_support::CodeSceneSource>();
  engine::Engine eng;
  engine::Screen& screen = eng.emplace<engine::Screen>(540, 960);
  engine::Input& input = eng.emplace<engine::Input>();
  engine::UISystem& ui = eng.emplace<engine::UISystem>(eng);
  std::unique_ptr<engine::PrefStore> prefs = engine::PrefStore::openInMemory();
  RatingPromptTest() {
    source->scenes["Other"] = [](engine::StagedObjects& s) { stage(s, "Other"); };
    eng.setSceneSource(source);
  }

  /// One launch of the program: a new prompt over the same preferences.
  std::unique_ptr<RatingPrompt> launch() { return std::make_unique<RatingPrompt>(eng, prefs.get()); }
  void click(const char* name) {
    eng.scene().findObject(name)->getComponent<engine::Button>()->click();
    eng.frame();
  }
};

}  // namespace

TEST_F(RatingPromptTest, AsksFromTheThirdLaunchOncePerLaunchAndWaitsAfterLater) {
  std::vector<bool> shown;
  for (int i = 0; i < 9; ++i) {
    // Building the prompt is what counts the launch, so entry i of the list belongs to launch i +
    // 1. The prompt ends with the round while the store stays.
    auto p = launch();
    const bool first = p->show();
    shown.push_back(first);
    EXPECT_FALSE(p->show()) << "one dialog at a time, one per launch";
    if (first) {
      click("RatingPromptLater");
      EXPECT_FALSE(p->showing());
      EXPECT_FALSE(p->show());
    }
  }
  // Launches 1..9: first at 3, then five launches later.
  EXPECT_THAT(shown, ElementsAre(false, false, true, false, false, false, false, true, false));
}

TEST_F(RatingPromptTest, RateAndNeverAreFinalAndAnUnansweredDialogAsksAgain) {
  struct Case {
    const char* button;  // nullptr: the scene goes away without an answer
    bool asksAgain;
    const char* stored;
  };
  const Case cases[] = {{"RatingPromptRate", false, "rate"}, {"RatingPromptNever", false, "never"}, {nullptr, true, ""}};
  for (const Case& c : cases) {
    // Clears the answer of the previous case, which would otherwise hold this dialog back. The 5
    // stored next makes this launch 6, past the first one that may ask, and the check at the end
    // of the round is launch 7.
    prefs->deleteAll();
    prefs->setInt("RatingPrompt.Launches", 5);
    auto p = launch();
    std::vector<RatingPrompt::Answer> answers;
    p->answered.subscribe([&](RatingPrompt::Answer a) { answers.push_back(a); });
    ASSERT_TRUE(p->show());
    if (c.button) {
      click(c.button);
      EXPECT_EQ(answers.size(), 1u);
    } else {
      ASSERT_TRUE(eng.loadSceneNow("Other"));
      EXPECT_FALSE(p->showing());
    }
    EXPECT_EQ(prefs->getText("RatingPrompt.Answer"), c.stored);
    EXPECT_EQ(launch()->show(), c.asksAgain) << (c.button ? c.button : "no answer");
  }
}

// Adding one to the largest value would overflow a signed integer, so the count stays there: max -
// 1 goes to max and max remains. A negative count is treated as none, so -3 gives launch 1. The
// stored value must agree with the reported one.
TEST_F(RatingPromptTest, LaunchCountSaturatesAndStartsOverFromNonsense) {
  struct Case {
    std::int64_t stored, launch;
  };
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  for (const Case& c : {Case{kMax, kMax}, Case{kMax - 1, kMax}, Case{-3, 1}}) {
    prefs->setInt("RatingPrompt.Launches", c.stored);
    EXPECT_EQ(launch()->launchNumber(), c.launch) << c.stored;
    EXPECT_EQ(prefs->getInt("RatingPrompt.Launches"), c.launch) << c.stored;
  }
}

// Each round has its own prompt, so an answer reaches no further than that object. The last prompt
// loses its dialog to a scene load without an answer and may show it again in the same launch. The
// fixture's store staying empty proves that nothing was written there.
TEST_F(RatingPromptTest, WithoutAPreferenceStoreAnswersHoldForTheRun) {
  const engine::RatingPromptConfig config{1, 5, 3};  // may ask at once, up to three times
  for (const char* button : {"RatingPromptLater", "RatingPromptNever"}) {
    RatingPrompt p(eng, nullptr, config);
    EXPECT_EQ(p.launchNumber(), 1);
    ASSERT_TRUE(p.show());
    click(button);
    EXPECT_FALSE(p.show()) << button;
  }
  RatingPrompt unanswered(eng, nullptr, config);
  ASSERT_TRUE(unanswered.show());
  ASSERT_TRUE(eng.loadSceneNow("Other"));
  EXPECT_TRUE(unanswered.show()) << "only an answer holds it back";
  EXPECT_TRUE(prefs->entries().empty());
}

TEST_F(RatingPromptTest, TheDialogCoversThePlayFieldAndGoesAwayWhenAnswered) {
  prefs->setInt("RatingPrompt.Launches", 5);
  auto p = launch();
  ASSERT_TRUE(p->show());
  eng.frame();
  // Two points near opposite corners and the centre of the screen. Whatever graphic is hit must
  // belong to the dialog's tree, so nothing behind it can take the press; after the answer the
  // centre hits nothing.
  for (glm::vec2 at : {glm::vec2{20, 20}, glm::vec2{270, 480}, glm::vec2{520, 940}}) {
    engine::Graphic* hit = ui.raycast(at);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit->gameObject().transform().isChildOf(eng.scene().findObject("RatingPrompt")));
  }
  click("RatingPromptLater");
  EXPECT_EQ(eng.scene().findObject("RatingPrompt"), nullptr);
  EXPECT_EQ(ui.raycast({270, 480}), nullptr);
}
