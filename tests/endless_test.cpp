// The endless mode: the record and its storage, the labels, the presenter's rules, the worked
// example through the real endless scenes, and the generated stage layouts.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "app/run.h"
#include "core/game_state_machine.h"
#include "cups/cup_calculators.h"
#include "cups/win_rules.h"
#include "endless/infinity_mode.h"
#include "endless/stage_builder.h"
#include "levels/game_data.h"
#include "levels/scene_loader.h"
#include "levels_support.h"
#include "platform/data/data_assets.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/platform.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/engine.h"
#include "platform/storage/pref_store.h"
#include "platform/storage/save_store.h"
#include "platform/ui/graphic.h"
#include "shapes/spawn_starter.h"

namespace fs = std::filesystem;
using cupful::InfinityModeData;
using cupful::InfinityModeModel;
using cupful::InfinityModeView;

namespace {

// The save store is built on *prefs, so prefs has to be declared first: members are built in
// declaration order and destroyed in reverse, which keeps the database alive for as long as saves
// refers to it.
struct Store {
  std::unique_ptr<engine::PrefStore> prefs = engine::PrefStore::openInMemory();
  engine::SaveStore saves{*prefs};
};

// Reads the record from the store rather than from a live model, so a test sees what was written
// and not what is still in memory. A missing record fails the expectation, and the zero record
// returned in its place lets the test run on instead of dereferencing an empty optional.
InfinityModeData stored(const engine::SaveStore& saves) {
  std::optional<InfinityModeData> d = cupful::ReadInfinityModeData(&saves);
  EXPECT_TRUE(d.has_value());
  return d.value_or(InfinityModeData{});
}

}  // namespace

// One model writes and a second model on the same store reads back, with a look at the raw JSON in
// between. That pins the key, the field names and the number types as well as the values.
TEST(EndlessRecord, SavesUnderItsKeyAndLoadsBack) {
  Store s;
  {
    InfinityModeModel m(&s.saves);
    EXPECT_EQ(m.Data, InfinityModeData{});
    // From a zero record both calls move the best along with the run: the score goes to 12.25 and
    // so does maxScore, the completed stages to 1 and so does maxCompletedLevels. 12.25 is exact
    // in binary, so plain equality holds after the round trip.
    m.AddPoints(12.25);
    m.IncreaseLevel();
    m.SaveData();
  }
  // The key is spelled out here instead of taken from InfinityModeData::Key, so changing that
  // constant, which would orphan existing records, fails the test.
  const nlohmann::json raw = *s.saves.load("InfinityModeData");
  EXPECT_EQ(raw, nlohmann::json::parse(R"({"score": 12.25, "completedLevels": 1, "maxScore": 12.25,
                                           "maxCompletedLevels": 1})"));
  // JSON equality treats 1 and 1.0 as the same number, so the comparison above cannot tell how
  // each value was stored; the types need their own checks.
  EXPECT_TRUE(raw["completedLevels"].is_number_integer());
  EXPECT_TRUE(raw["score"].is_number_float());
  InfinityModeModel again(&s.saves);
  EXPECT_EQ(again.Data, (InfinityModeData{12.25, 1, 12.25, 1}));
}

// Each case puts one kind of bad record, or none, into a fresh database file, then expects a zero
// record, a log line that tells the reason, and a working save afterwards.
TEST(EndlessRecord, MissingOrUnusableRecordsStartFromZeroWithALogLine) {
  struct Case {
    const char* name;
    const char* record;  // the stored text; nullptr: none stored
    const char* logged;
  };
  // When a single field is at fault, the expected log text is that field's name in its quotes, so
  // the message has to point at the right field and not just report a bad record.
  const Case cases[] = {
      {"none", nullptr, "no saved record yet"},
      {"not JSON", "{\"score\": 1,", "not valid JSON"},
      {"not an object", "[1, 2]", "not an object"},
      {"a text score", R"({"score": "7", "completedLevels": 1, "maxScore": 7, "maxCompletedLevels": 1})", "\"score\""},
      {"negative stages", R"({"score": 7, "completedLevels": -1, "maxScore": 7, "maxCompletedLevels": 1})",
       "\"completedLevels\""},
      {"fractional stages", R"({"score": 7, "completedLevels": 1, "maxScore": 7, "maxCompletedLevels": 1.5})",
       "\"maxCompletedLevels\""},
      {"a field missing", R"({"score": 7, "completedLevels": 1, "maxCompletedLevels": 1})", "\"maxScore\""},
  };
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  const fs::path dir = fs::temp_directory_path() / ("cupful-endless-" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case ends by saving a good record, so the folder is emptied first; otherwise the next
    // case would start with that row in place.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "prefs.sqlite";
    engine::PrefStore::open(file);  // makes the tables
    if (c.record) {
      // Written as raw text, the way a damaged file would hold it.
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
      sqlite3_stmt* st = nullptr;
      // The INSERT names no columns, so it depends on the saves table having exactly two, the key
      // and then the text. A change to that table has to be matched here.
      sqlite3_prepare_v2(db, "INSERT INTO saves VALUES ('InfinityModeData', ?)", -1, &st, nullptr);
      // The length -1 makes SQLite read up to the terminating zero. SQLITE_STATIC means it takes
      // no copy, which is fine because the texts are string literals that outlive the statement.
      sqlite3_bind_text(st, 1, c.record, -1, SQLITE_STATIC);
      EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
      sqlite3_finalize(st);
      sqlite3_close(db);
    }
    auto prefs = engine::PrefStore::open(file);
    engine::SaveStore saves(*prefs);
    // Cleared after the store is open and just before the model reads, so a line from an earlier
    // case cannot satisfy the check below.
    engine::Log::clear();
    InfinityModeModel m(&saves);
    EXPECT_EQ(m.Data, InfinityModeData{});
    EXPECT_TRUE(testing_levels::logged(c.logged)) << c.logged;
    m.AddPoints(3);
    m.SaveData();  // the next save replaces the damaged record
    EXPECT_EQ(stored(saves).score, 3);
  }
  fs::remove_all(dir);
}

// Besides the halves (12.5 gives 12 but 13.5 gives 14), the cases pin that -0.4 shows as 0 without
// a minus sign, and that 1e12, too large for a 32-bit integer, is written in full without an
// exponent.
TEST(EndlessView, ScoresRoundHalvesToEvenWithoutDecimals) {
  const std::pair<double, const char*> cases[] = {{0, "0"},        {12.5, "12"},  {13.5, "14"}, {2.4999, "2"},
                                                  {-0.4, "0"},     {-2.5, "-2"},  {30.0, "30"}, {1e12, "1000000000000"},
                                                  {0.5, "0"},      {1.5, "2"}};
  for (auto [score, text] : cases) EXPECT_EQ(InfinityModeView::FormatScore(score), text) << score;
}

namespace {

// A code-built endless scene: a state machine, a cup provider, the view's five labels and the
// manager, on an engine with a save-game store in memory.
struct PresenterTest : ::testing::Test {
  engine::Engine eng;
  // The engine takes over both stores and the fixture keeps only references. The order matters,
  // since the save store is constructed from prefs.
  engine::PrefStore& prefs = eng.add(engine::PrefStore::openInMemory());
  engine::SaveStore& saves = eng.emplace<engine::SaveStore>(prefs);
  // These pointers are null until build() fills them, and they point at components of the engine's
  // scene. spawnerStage stays null after build(false).
  cupful::GameStateMachine* machine = nullptr;
  cupful::CupSquareCalculatorProvider* provider = nullptr;
  InfinityModeView* view = nullptr;
  engine::Text *score = nullptr, *stage = nullptr, *maxScore = nullptr, *maxStage = nullptr;
  engine::TextMesh* spawnerStage = nullptr;

  // Leaves the scene in the Running state with the labels already written. A test that needs a
  // stored record has to save it before this call, because the labels show that record on return.
  void build(bool withSpawnerLabel = true) {
    auto& systems = eng.scene().createObject("systems");
    machine = &systems.addComponent<cupful::GameStateMachine>();
    provider = &systems.addComponent<cupful::CupSquareCalculatorProvider>();
    auto text = [&](const char* name) { return &eng.scene().createObject(name).addComponent<engine::Text>(); };
    score = text("score");
    stage = text("stage");
    maxScore = text("maxScore");
    maxStage = text("maxStage");
    auto& v = eng.scene().createObject("endless");
    view = &v.addComponent<InfinityModeView>();
    // The labels are attached before the manager is added and before the first frame, so the first
    // texts have somewhere to go.
    view->winWindowScoreLabel = score;
    view->winWindowStageLabel = stage;
    view->maxScoreLabel = maxScore;
    view->maxStageLabel = maxStage;
    if (withSpawnerLabel) {
      spawnerStage = &eng.scene().createObject("spawnerStage").addComponent<engine::TextMesh>();
      view->spawnerStageLabel = spawnerStage;
    }
    v.addComponent<cupful::InfinityModeManager>();
    eng.frame();
    machine->CurrentState(cupful::GameState::Running);
  }
  // Usable only after build(): the manager is looked up on each call and dereferenced without a
  // check.
  cupful::InfinityModeModel& model() { return *eng.scene().find<cupful::InfinityModeManager>()->Model(); }
};

}  // namespace

// Raises score changes straight on the provider, with no cups or shapes involved. The run goes
// 10.5, 6.5, -3.5 while the best stays at 10.5.
TEST_F(PresenterTest, NegativeDeltasLowerTheScoreButNeverTheBest) {
  build();
  EXPECT_EQ(score->text, "Score: 0");
  provider->ScoreChanged.raise(10.5f);
  provider->ScoreChanged.raise(-4.0f);
  EXPECT_EQ(score->text, "Score: 6");  // 6.5, halves to even
  EXPECT_DOUBLE_EQ(model().Data.score, 6.5);
  EXPECT_DOUBLE_EQ(model().Data.maxScore, 10.5);
  provider->ScoreChanged.raise(-10.0f);
  // 6.5 - 10 is -3.5, halfway between -3 and -4, and the even neighbour is -4. The score may go
  // below zero; it is not clamped.
  EXPECT_EQ(score->text, "Score: -4");
  EXPECT_DOUBLE_EQ(model().Data.maxScore, 10.5);
  EXPECT_EQ(maxScore->text, "Max score: 10");  // a run beating the best moves it as it goes (10.5)
}

// A plain TEST, because each case needs its own engine and stored best. The local Scene supplies
// the TestBody that the fixture base leaves pure virtual, so the fixture can be created by hand
// inside the loop.
TEST(EndlessPresenter, TheRunOverWindowShowsTheRunsScoreAndTheBest) {
  struct Scene : PresenterTest {
    void TestBody() override {}
  };
  struct Case {
    double storedBest, gained;
    const char* score;
    const char* best;
  };
  // A gain of 7.4 against a best of 20 leaves the best alone; against 5 it becomes the new best
  // and both lines round to 7. Gaining nothing on an empty record only equals the best, and a tie
  // is not announced as new.
  const Case cases[] = {
      {20, 7.4, "Score: 7", "Best: 20"},
      {5, 7.4, "Score: 7", "New best: 7"},
      {0, 0, "Score: 0", "Best: 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.best);
    Scene t;
    t.saves.save("InfinityModeData", InfinityModeData{0, 0, c.storedBest, 0}.ToJson());
    t.build();
    engine::Text& runScore = t.eng.scene().createObject("runScore").addComponent<engine::Text>();
    engine::Text& runBest = t.eng.scene().createObject("runBest").addComponent<engine::Text>();
    // build() does not attach these two labels, so they are set here, before the change to Lose
    // that fills them. Other tests reach Lose without them, so the view has to work when they are
    // unset.
    t.view->runOverScoreLabel = &runScore;
    t.view->runOverBestLabel = &runBest;
    t.provider->ScoreChanged.raise(static_cast<float>(c.gained));
    t.machine->CurrentState(cupful::GameState::Lose);
    EXPECT_EQ(runScore.text, c.score);
    EXPECT_EQ(runBest.text, c.best);
  }
}

TEST_F(PresenterTest, WinsCountStagesALossResetsTheRunAndPostgameSavesAndStopsTheScore) {
  // The values are score, completedLevels, maxScore and maxCompletedLevels. Labels show the stage
  // being played, one more than the stages completed: 1 completed reads as stage 2, and a best of
  // 3 reads as 4.
  saves.save("InfinityModeData", InfinityModeData{5, 1, 9, 3}.ToJson());
  build();
  EXPECT_EQ(stage->text, "Stage: 2");
  EXPECT_EQ(spawnerStage->text, "Stage 2");
  EXPECT_EQ(maxStage->text, "Max stage: 4");
  machine->CurrentState(cupful::GameState::Win);
  // The win takes the run from 1 to 2 completed stages, still below the best of 3, so the best
  // does not move.
  EXPECT_EQ(model().Data.completedLevels, 2);
  EXPECT_EQ(model().Data.maxCompletedLevels, 3);
  EXPECT_EQ(stage->text, "Stage: 2");  // the window keeps showing the stage just won
  machine->CurrentState(cupful::GameState::Postgame);
  EXPECT_EQ(stored(saves), (InfinityModeData{5, 2, 9, 3}));
  provider->ScoreChanged.raise(100.0f);  // after Postgame the score no longer follows the cups
  EXPECT_DOUBLE_EQ(model().Data.score, 5);

  // ResetAll zeroes the run's score and completed stages only; the bests of 9 and 3 survive it.
  model().ResetAll();
  EXPECT_EQ(model().Data, (InfinityModeData{0, 0, 9, 3}));
}

// The two stage labels are written together or not at all: with the spawner label missing, the win
// window's stage label stays empty too. The score label does not depend on it.
TEST_F(PresenterTest, WithoutTheSpawnerLabelNeitherStageLabelIsWritten) {
  build(false);
  EXPECT_EQ(stage->text, "");
  EXPECT_EQ(score->text, "Score: 0");
}

// A stage still being played when the program quits counts for nothing.
TEST_F(PresenterTest, QuittingInsideAStageKeepsTheRecordAsTheStageBegan) {
  saves.save("InfinityModeData", InfinityModeData{5, 1, 9, 3}.ToJson());
  build();
  // In memory the run is now at 5 + 7 = 12, past the stored best of 9. None of that may reach the
  // store, not even the new best, because the state is still Running at shutdown.
  provider->ScoreChanged.raise(7.0f);
  eng.shutdown();
  EXPECT_EQ(stored(saves), (InfinityModeData{5, 1, 9, 3}));
}

// A lost stage's score stands as it was at the loss (what still moves in the cups is not
// counted), and quitting on the lose window keeps the loss.
TEST_F(PresenterTest, ALostStagesScoreStandsAndQuittingThenSavesTheLoss) {
  saves.save("InfinityModeData", InfinityModeData{5, 1, 9, 3}.ToJson());
  build();
  provider->ScoreChanged.raise(7.0f);
  machine->CurrentState(cupful::GameState::Lose);
  // The score stood at 5 + 7 = 12 when the stage was lost, so this later drop of 3 has to be
  // ignored; following it would show 9.
  provider->ScoreChanged.raise(-3.0f);
  EXPECT_EQ(score->text, "Score: 12");
  eng.shutdown();
  // The loss clears the run but keeps what it earned: the best score rises from 9 to 12, while the
  // best stage count stays at 3 because a lost stage is not completed.
  EXPECT_EQ(stored(saves), (InfinityModeData{0, 0, 12, 3}));
}

// ---------------------------------------------------------------- the real endless scenes

namespace {

// Loads the real scenes from the asset folder. Component registration, the data directory,
// GameData and the log are reached through static calls rather than through eng, so the
// constructor sets them up again for each test.
struct EndlessScenes : ::testing::Test {
  engine::Engine eng;
  engine::PrefStore& prefs = eng.add(engine::PrefStore::openInMemory());
  engine::SaveStore& saves = eng.emplace<engine::SaveStore>(prefs);
  EndlessScenes() {
    // The members are initialised before this body runs, so the in-memory stores are already in
    // the engine when installPlatform is called. Components are registered here, ahead of any
    // scene load.
    engine::Log::clear();
    cupful::app::registerAllComponents();
    engine::DataAssets::setDirectory(fs::path(CUPFUL_ASSET_DIR) / "data");
    cupful::GameData::ResetInstance();
    engine::PlatformConfig config;
    std::string error;
    EXPECT_TRUE(engine::installPlatform(eng, config, error)) << error;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) eng.frame();
  }
  // The texts of the view's five labels, in the order score, stage, spawner stage, bests.
  std::vector<std::string> labels() {
    // With no view in the scene the list is empty, so a comparison fails with a readable
    // difference instead of a crash. The five labels themselves are expected to be wired.
    const InfinityModeView* v = eng.scene().find<InfinityModeView>();
    if (!v) return {};
    return {v->winWindowScoreLabel->text, v->winWindowStageLabel->text, v->spawnerStageLabel->text,
            v->maxScoreLabel->text, v->maxStageLabel->text};
  }
  void gain(float delta) { eng.scene().find<cupful::CupSquareCalculatorProvider>()->ScoreChanged.raise(delta); }
  void end(cupful::GameState s) { eng.scene().find<cupful::GameStateMachine>()->CurrentState(s); }
  // Goes on through the scene's own loader, as opposed to loadSceneNow, and runs frames so that
  // the new scene is up and its labels written before anything is checked. Component pointers
  // taken before this call belong to the old scene.
  void next() {
    eng.scene().find<cupful::SceneLoader>()->LoadInfinityModeActual();
    frames(3);
  }
};

}  // namespace

// From a new record: stage 1 shows 0; +30 and a win; stage 2 shows 30, best 30, best stage 2;
// +20 and a loss; stage 1 shows 0, best 50, best stage 2.
TEST_F(EndlessScenes, TheWorkedExampleAcrossThreeLoads) {
  std::string error;
  ASSERT_TRUE(eng.loadSceneNow("InfinityMode", &error)) << error;
  frames(3);
  EXPECT_EQ(labels(), (std::vector<std::string>{"Score: 0", "Stage: 1", "Stage 1", "Max score: 0", "Max stage: 1"}));
  end(cupful::GameState::Running);
  gain(30);
  end(cupful::GameState::Win);
  next();
  EXPECT_EQ(eng.activeSceneName(), "InfinityModeActual");
  // The test never sets Postgame or saves by itself; the record has to reach the store as part of
  // leaving the won stage.
  EXPECT_EQ(stored(saves), (InfinityModeData{30, 1, 30, 1}));
  EXPECT_EQ(labels(), (std::vector<std::string>{"Score: 30", "Stage: 2", "Stage 2", "Max score: 30", "Max stage: 2"}));
  // Stage 2 starts from the carried score, so the run reaches 30 + 20 = 50 and sets the best
  // before the loss clears it.
  gain(20);
  end(cupful::GameState::Lose);
  next();
  EXPECT_EQ(stored(saves), (InfinityModeData{0, 0, 50, 1}));
  EXPECT_EQ(labels(), (std::vector<std::string>{"Score: 0", "Stage: 1", "Stage 1", "Max score: 50", "Max stage: 2"}));
  // The constructor cleared the log, so this covers all three loads.
  for (const auto& l : engine::Log::lines()) EXPECT_NE(l.level, engine::LogLevel::Warning) << l.text;
}

TEST_F(EndlessScenes, TheSavedStageIsBuiltWithMeasuredCups) {
  // Seven completed stages make stage 8 the one to build.
  saves.save("InfinityModeData", InfinityModeData{0, 7, 0, 7}.ToJson());
  std::string error;
  ASSERT_TRUE(eng.loadSceneNow("InfinityModeActual", &error)) << error;
  frames(2);
  const auto* builder = eng.scene().find<cupful::InfinityStageBuilder>();
  ASSERT_NE(builder, nullptr);
  EXPECT_EQ(builder->Stage(), 8);
  // The expected layout is made from the builder's own rules, not from gameRules() below, so the
  // test follows the scene's settings. It can be recomputed because the same stage and rules give
  // the same layout.
  const cupful::StageLayout layout = cupful::MakeStageLayout(8, builder->Rules());
  const auto cups = eng.scene().findAll<cupful::CupSquareCalculator>();
  ASSERT_EQ(cups.size(), layout.cups.size());
  const auto starters = eng.scene().findAll<cupful::ShapeSpawnStarter>();
  ASSERT_EQ(starters.size(), layout.spawners.size());
  // Cups and spawners are matched to the layout by index, which relies on the scene listing them
  // in the order of the layout.
  for (size_t i = 0; i < cups.size(); ++i) {
    const auto* box = cups[i]->getComponent<engine::BoxCollider2D>();
    const glm::vec3 s = cups[i]->transform().lossyScale();
    // The area a cup is measured by has to be its box in world units, each side multiplied by its
    // scale; a scaled cup with an unscaled area would be filled at the wrong amount.
    EXPECT_NEAR(cups[i]->precalculatedCupSquare, box->size().x * s.x * box->size().y * s.y, 1e-4);
    EXPECT_FLOAT_EQ(cups[i]->squareFactor, layout.cups[i].squareFactor);
    EXPECT_NEAR(cups[i]->transform().position().x, layout.cups[i].x, 1e-5);
    EXPECT_NEAR(starters[i]->spawnerRadius, layout.spawners[i].radius, 1e-6);
  }
}

// ---------------------------------------------------------------- stage layouts

namespace {

// The endless scenes' cups.
cupful::StageLayoutRules gameRules() {
  // The kinds run from largest to smallest, and a cup's kind is an index into them, so kind 2 is
  // the 1.6 by 1.2 cup. Only the first two have moving and rocking templates; the small one leaves
  // those names empty.
  cupful::StageLayoutRules rules;
  rules.kinds.resize(3);
  const char* names[] = {"CupLarge", "CupMedium", "CupSmall"};
  const glm::vec2 insides[] = {{2.8f, 1.8f}, {2.2f, 1.5f}, {1.6f, 1.2f}};
  for (size_t i = 0; i < 3; ++i) {
    rules.kinds[i].templateName = names[i];
    rules.kinds[i].inside = insides[i];
    if (i < 2) rules.kinds[i].movingTemplate = std::string(names[i]) + "Moving", rules.kinds[i].rockingTemplate = std::string(names[i]) + "Rocking";
  }
  return rules;
}

}  // namespace

// Checks the rules of fair play over 300 stages: first the counts for each stage, then each cup
// with its spawner, then the obstacles, and last the totals that show the variety and the rising
// difficulty.
TEST(EndlessLayout, EveryStageFitsItsCupsUnderTheirSpawnersFairly) {
  const cupful::StageLayoutRules rules = gameRules();
  double earlyFactor = 0, lateFactor = 0;
  int earlyCups = 0, lateCups = 0, threes = 0;
  std::map<std::string, int> twists;
  for (int stage = 1; stage <= 300; ++stage) {
    SCOPED_TRACE(stage);
    const cupful::StageLayout l = cupful::MakeStageLayout(stage, rules);
    ASSERT_EQ(l.cups.size(), l.spawners.size());
    // Zero stands for no fixed number: from stage 7 on, a stage may have two or three cups.
    const size_t expected = stage <= 2 ? 1 : stage <= 6 ? 2 : 0;
    if (expected) {
      EXPECT_EQ(l.cups.size(), expected);
    }
    if (l.cups.size() == 1) EXPECT_NE(l.cups[0].kind, 2) << "a lone cup is never the smallest";
    else EXPECT_TRUE(l.cups.size() == 2 || l.cups.size() == 3);
    threes += l.cups.size() == 3;
    // Harder past stage 16 by obstacles: one idea a stage up to 30, two after.
    EXPECT_EQ(l.twists.size(), stage <= 16 ? 0u : stage <= 30 ? 1u : 2u);
    for (const std::string& t : l.twists) ++twists[t];
    // The leftmost place the next cup's outer edge may reach. It starts at the field's edge and
    // moves right past each cup, so the cups have to be listed from left to right.
    float left = -rules.halfWidth;
    for (size_t i = 0; i < l.cups.size(); ++i) {
      const cupful::StageCup& c = l.cups[i];
      const glm::vec2 inside = rules.kinds[c.kind].inside * c.scale;
      // A cup sweeps everything between x and moveTo, in either direction, so spacing is measured
      // from the ends of that way. A cup 2 wide whose way ends at x = -1 reaches 0, and the next
      // one may begin at 0.25.
      const float lo = std::min(c.x, c.moveTo), hi = std::max(c.x, c.moveTo);
      EXPECT_GE(lo - c.outerWidth / 2, left - 1e-4f);  // inside the field, apart from the last
      left = hi + c.outerWidth / 2 + 0.25f;
      EXPECT_LE(hi + c.outerWidth / 2, rules.halfWidth + 1e-4f);
      EXPECT_NEAR(c.y + inside.y / 2, rules.cupTop, 1e-5);  // the top on the fill line's line
      EXPECT_NEAR(c.area, inside.x * inside.y, 1e-5);
      EXPECT_GE(c.scale, 0.8f) << "cups never shrink below 0.8";
      EXPECT_GE(c.squareFactor, 0.3f);
      EXPECT_LE(c.squareFactor, 0.7f);
      EXPECT_GE(cupful::CupHoldWindow(c, rules), cupful::kMinHoldWindow) << "cup " << i;
      // The spawner's centre is over the cup's inside (the middle of its way), above the fill line.
      const cupful::StageSpawner& s = l.spawners[i];
      EXPECT_LT(std::abs(s.position.x - (lo + hi) / 2), inside.x / 2);
      EXPECT_GT(s.position.y - s.radius, rules.cupTop + rules.room + 0.5f);
      EXPECT_LE(s.position.y + s.radius, 5.0f) << "the circle stays under the top bar";
      EXPECT_GE(s.radius, 0.5f);
      // Comparing with the earlier spawners only still covers each pair once. Circles whose
      // centres are farther apart than the sum of their radii do not touch.
      for (size_t j = 0; j < i; ++j)
        EXPECT_GT(glm::length(s.position - l.spawners[j].position), s.radius + l.spawners[j].radius);
      // Sums the fill factors of stages 1 to 5 and 20 to 40 for the comparison of averages after
      // the loop; the other stages are left out of it.
      if (stage <= 5) earlyFactor += c.squareFactor, ++earlyCups;
      if (stage >= 20 && stage <= 40) lateFactor += c.squareFactor, ++lateCups;
    }
    for (const cupful::StageObstacle& o : l.obstacles) {
      EXPECT_LE(std::abs(o.x) + o.width / 2, 2.8125f) << o.type;
      if (o.type == "lava") {  // never under a cup's way
        for (const cupful::StageCup& c : l.cups)
          EXPECT_TRUE(o.x + o.width / 2 <= std::min(c.x, c.moveTo) - c.outerWidth / 2 ||
                      o.x - o.width / 2 >= std::max(c.x, c.moveTo) + c.outerWidth / 2);
      }
      if (o.type == "peg" || o.type == "slider")  // between the band and the spawners' circles
        for (const cupful::StageSpawner& s : l.spawners) {
          // The obstacle needs 0.4 free on both sides: above the band that ends 0.5 over the fill
          // line's room, and below each spawner's circle.
          EXPECT_GT(o.y, rules.cupTop + rules.room + 0.5f + 0.4f);
          EXPECT_GT(s.position.y - s.radius, o.y + 0.4f);
        }
    }
  }
  EXPECT_GT(threes, 30);
  // The average share to fill has to be more than 0.05 higher in stages 20 to 40 than in the first
  // five. Single stages may still vary.
  EXPECT_LT(earlyFactor / earlyCups, lateFactor / lateCups - 0.05);
  // Stages 17 to 30 give 14 twists and 31 to 300 give 540, so 554 are shared among six kinds. A
  // kind that never came up is read from the map as 0 and fails.
  for (const char* t : {"pegs", "lava", "moving", "slider", "rocking", "lid"}) EXPECT_GT(twists[t], 20) << t;
}

// A stage is rebuilt from its number on each load, so a retry or a restart must give the same
// layout, while neighbouring stages must not share the first spawner's place.
TEST(EndlessLayout, AStageAlwaysLooksTheSameAndTheNextOneDiffers) {
  const cupful::StageLayoutRules rules = gameRules();
  for (int stage = 1; stage < 30; ++stage) {
    const cupful::StageLayout a = cupful::MakeStageLayout(stage, rules), b = cupful::MakeStageLayout(stage, rules);
    const cupful::StageLayout next = cupful::MakeStageLayout(stage + 1, rules);
    ASSERT_EQ(a.cups.size(), b.cups.size());
    for (size_t i = 0; i < a.cups.size(); ++i) EXPECT_EQ(a.cups[i].x, b.cups[i].x);
    EXPECT_EQ(cupful::StagePieces(a), cupful::StagePieces(b));
    EXPECT_NE(a.spawners[0].position, next.spawners[0].position) << stage;
  }
  // Rules without cup kinds give an empty layout rather than an error, and a stage number below 1
  // is treated as stage 1.
  EXPECT_TRUE(cupful::MakeStageLayout(1, {}).cups.empty());
  EXPECT_EQ(cupful::MakeStageLayout(-3, gameRules()).stage, 1);
}

// The hold window of a cup, against figures worked by hand: a small cup at scale 0.85 to fill to
// 0.59 leaves a triangle 90 ms (from 1.16 across, when half the need counts, to 1.26, the
// opening less a little); at 0.45 it leaves 230 ms.
TEST(EndlessLayout, AHoldWindowIsTheShortestOfTheShapesKinds) {
  const cupful::StageLayoutRules rules = gameRules();
  // Only kind, scale and squareFactor are set, which is all the hold window needs here. The inside
  // is 1.36 by 1.02, about 1.387 in area, so a factor of 0.59 asks for about 0.818.
  cupful::StageCup small;
  small.kind = 2;
  small.scale = 0.85f;
  small.squareFactor = 0.59f;
  EXPECT_NEAR(cupful::CupHoldWindow(small, rules), 0.09f, 0.02f);
  // At 0.45 the need drops to about 0.624. Smaller shapes then count, so the span of usable sizes,
  // and the time to let go, gets longer.
  small.squareFactor = 0.45f;
  EXPECT_NEAR(cupful::CupHoldWindow(small, rules), 0.23f, 0.02f);
  // The rules hold three kinds, so 7 is out of range; the window is then 0, which no fairness
  // check would accept.
  small.kind = 7;
  EXPECT_EQ(cupful::CupHoldWindow(small, rules), 0.0f);
}
