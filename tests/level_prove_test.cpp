// Proving a level document held in memory: the job finds the same proof however it is sliced,
// the proof wins when played again, the game's own engine plays on undisturbed between the
// job's slices, a level that can't be proved says why, `cupful level prove` writes the proof
// into the file, and a replay plays the proof to its win with each press drawn.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/level_prove.h"
#include "app/proof_replay.h"
#include "app/run.h"
#include "core/game_state_machine.h"
#include "levels/level_builder.h"
#include "platform/data/data_assets.h"
#include "platform/math/random.h"
#include "platform/platform.h"
#include "platform/render/draw_context.h"
#include "platform/render/renderer.h"
#include "platform/scene/system.h"
#include "platform/scene/engine.h"
#include "program_support.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using cupful::app::ProveJob;
using cupful::app::ProveOptions;

namespace {

// A large cup under the spawner: proved in a few dozen plays.
const char* kEasy = R"({"about": "a large cup under the spawner", "reward": 10, "pieces": [
  {"type": "cup", "id": "cup", "kind": "CupLarge", "x": 0, "share": 0.4},
  {"type": "spawner", "id": "spawner", "x": 0, "y": 2.5, "radius": 1.2},
  {"type": "fillLine"}]})";

// Every shape falls straight into the lava, far from the cup.
const char* kLava = R"({"about": "every shape falls into the lava", "reward": 10, "pieces": [
  {"type": "cup", "id": "cup", "kind": "CupSmall", "x": 2, "share": 0.9},
  {"type": "lava", "id": "lava", "x": -1.2, "width": 3},
  {"type": "spawner", "id": "spawner", "x": -1.4, "y": 2.5, "radius": 0.6},
  {"type": "fillLine"}]})";

ProveOptions quick() {
  ProveOptions o;
  o.maxPlays = 400;
  o.attempts = 10;
  return o;
}

// Runs a job to its end, `seconds` a step; the number of steps it took.
int runToEnd(ProveJob& job, double seconds) {
  int steps = 1;
  double last = -1;
  while (!job.step(seconds)) {
    EXPECT_GE(job.progress(), last);
    EXPECT_LE(job.progress(), 1.0);
    last = job.progress();
    ++steps;
  }
  EXPECT_EQ(job.progress(), 1.0);
  return steps;
}

}  // namespace

TEST(LevelProve, FindsTheSameProofHoweverSlicedAndItWinsAgain) {
  ProveJob whole(Json::parse(kEasy), quick());
  EXPECT_EQ(runToEnd(whole, 1e6), 1);
  ProveJob sliced(Json::parse(kEasy), quick());
  EXPECT_GT(runToEnd(sliced, 0), 10);  // a few frames a step

  const cupful::app::ProveResult& a = whole.result();
  const cupful::app::ProveResult& b = sliced.result();
  ASSERT_TRUE(a.won) << a.error;
  EXPECT_TRUE(a.error.empty());
  EXPECT_EQ(scriptText(a.proof.plan), scriptText(b.proof.plan));
  EXPECT_EQ(a.plays, b.plays);
  EXPECT_EQ(a.frames, b.frames);
  EXPECT_EQ(a.proof.difficulty, b.proof.difficulty);
  EXPECT_EQ(a.proof.attempts, 10);
  EXPECT_EQ(a.proof.seed, 1u);

  // The proof as the document carries it reads back to the same script, and that script wins
  // the level played again from its start in a fresh engine on the proof's seed.
  Json doc = Json::parse(kEasy);
  doc["proof"] = cupful::app::ProofJson(a.proof);
  cupful::app::LevelProof read;
  std::string error;
  ASSERT_TRUE(cupful::app::ReadProof(doc, read, error)) << error;
  EXPECT_EQ(cupful::app::ProofScript(read), scriptText(a.proof.plan));
  nlohmann::json scene;
  ASSERT_TRUE(cupful::app::BuildPlayerLevel(doc, scene, error)) << error;  // the builder takes a proved document
  cupful::app::LevelPlayer::Setup setup;
  setup.scene = cupful::app::kPlayerLevelScene;
  setup.seed = read.seed;
  setup.document = std::make_shared<const nlohmann::json>(scene);
  cupful::app::LevelPlayer player(setup);
  cupful::app::Outcome o;
  ASSERT_TRUE(player.play(read.plan, 60, o, error)) << error;
  EXPECT_EQ(o.state, cupful::GameState::Win);
}

TEST(LevelProve, TheGamePlaysOnUndisturbedBetweenTheJobsSlices) {
  // The game: level 1 with a press, on seed 7, its frames run one at a time; what it reached,
  // and the random stream after it. The same again with a proof job stepped after every frame.
  struct Seen {
    cupful::GameState state;
    double time;
    uint32_t nextDraw;
  };
  auto game = [](ProveJob* job) {
    cupful::app::registerAllComponents();
    engine::DataAssets::setDirectory(fs::path(CUPFUL_ASSET_DIR) / "data");
    cupful::app::Options o;
    o.headless = true;
    o.seed = 7;
    engine::PlatformConfig config;
    config.scriptText = R"({"events": [{"t": 0.5, "pointer": "down", "x": 0.5, "y": 0.3}, {"t": 1.4, "pointer": "up"}]})";
    config.scriptFile = "test script";
    std::string error;
    auto eng = cupful::app::makeEngine(o, config, error);
    EXPECT_TRUE(eng && eng->loadSceneNow("Level1", &error)) << error;
    if (!eng) return Seen{};
    for (int i = 0; i < 400; ++i) {
      eng->frame(false);
      if (job) job->step(0);
      EXPECT_EQ(engine::Engine::current(), eng.get());
    }
    auto* machine = eng->scene().find<cupful::GameStateMachine>();
    Seen seen{machine ? machine->CurrentState() : cupful::GameState::Pregame, eng->time().time(), engine::Random::next()};
    eng->shutdown();
    return seen;
  };
  const Seen alone = game(nullptr);
  ProveJob job(Json::parse(kEasy), quick());
  const Seen beside = game(&job);
  EXPECT_EQ(alone.state, beside.state);
  EXPECT_EQ(alone.time, beside.time);
  EXPECT_EQ(alone.nextDraw, beside.nextDraw);

  // And the job, run beside the game, found what it finds alone.
  runToEnd(job, 1e6);
  ProveJob apart(Json::parse(kEasy), quick());
  runToEnd(apart, 1e6);
  ASSERT_TRUE(job.result().won);
  EXPECT_EQ(scriptText(job.result().proof.plan), scriptText(apart.result().proof.plan));
  EXPECT_EQ(job.result().frames, apart.result().frames);
}

TEST(LevelProve, ALevelThatCannotBeProvedSaysWhy) {
  struct Case {
    const char* name;
    std::string document;
    const char* says;  // in the result's error; empty: searched and not won
  };
  Json noSpawner = Json::parse(kEasy);
  noSpawner["pieces"].erase(1);
  Json misspelt = Json::parse(kEasy);
  misspelt["pieces"][1].erase("radius");
  misspelt["pieces"][1]["radious"] = 1.2;
  const Case cases[] = {
      {"a field the builder does not know", misspelt.dump(), "piece 2 (spawner): unknown field 'radious'"},
      {"no spawner", noSpawner.dump(), "has no spawner to press on"},
      {"not an object", "[1, 2]", "a level document is a JSON object"},
      {"every shape lost in lava", kLava, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProveOptions o = quick();
    o.maxPlays = 60;
    ProveJob job(Json::parse(c.document), o);
    runToEnd(job, 1e6);
    EXPECT_FALSE(job.result().won);
    EXPECT_FALSE(job.cancelled());
    if (*c.says) {
      EXPECT_NE(job.result().error.find(c.says), std::string::npos) << job.result().error;
    } else {
      EXPECT_EQ(job.result().error, "") << "searched, not refused";
      EXPECT_EQ(job.result().plays, 60);
    }
  }
}

TEST(LevelProve, CancelStopsTheJobWithNoProof) {
  ProveJob job(Json::parse(kLava), quick());
  job.step(0);
  job.step(0);
  EXPECT_FALSE(job.done());
  job.cancel();
  EXPECT_TRUE(job.done());
  EXPECT_TRUE(job.cancelled());
  EXPECT_FALSE(job.result().won);
  EXPECT_TRUE(job.step(1));
  EXPECT_EQ(job.progress(), 1.0);
}

TEST(LevelProve, ReadProofRefusesABadProofWithAMessage) {
  struct Case {
    const char* proof;
    const char* says;
  };
  const Case cases[] = {
      {nullptr, "the level has no proof"},
      {"3", "the proof must be an object"},
      {R"({"seed": -1, "script": []})", "'seed' must be a whole number"},
      {R"({"seed": 4294967296, "script": []})", "'seed' must be a whole number"},
      {R"({"seed": 1})", "'script' must be a list of a script's events"},
      {R"({"seed": 1, "script": {"events": [{"t": 0.5, "pointer": "down"}, {"t": 1, "pointer": "up"}]}})", "'script' must be a list"},
      {R"({"seed": 1, "script": []})", "the proof's script: the script has no press"},
      {R"({"seed": 1, "script": [{"t": 0.5, "pointer": "down", "x": "left"}, {"t": 1, "pointer": "up"}]})", "\"x\" must be a number"},
      {R"({"seed": 1, "script": [{"t": 0.5, "pointer": "down"}, {"t": 1, "pointer": "up"}], "difficulty": 2})", "'difficulty' must be a number from 0 to 1"},
      {R"({"seed": 1, "script": [{"t": 0.5, "pointer": "down"}, {"t": 1, "pointer": "up"}], "wins": 2})", "unknown field 'wins'"},
  };
  for (const Case& c : cases) {
    Json doc = Json::parse(kEasy);
    if (c.proof) doc["proof"] = Json::parse(c.proof);
    cupful::app::LevelProof proof;
    std::string error;
    EXPECT_FALSE(cupful::app::ReadProof(doc, proof, error)) << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST(LevelProveCommand, WritesTheProofIntoTheFileOrSaysWhyNot) {
  const fs::path dir = fs::temp_directory_path() / ("cupful-level-prove-" + std::to_string(getpid()));
  fs::create_directories(dir);
  auto write = [&](const char* name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  };
  const std::string easy = write("easy.json", kEasy);
  const std::string lava = write("lava.json", kLava);
  const std::string broken = write("broken.json", "{\"about\": ");

  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{"level", "prove"}, 2, "a level file is required"},
      {{"level", "prove", easy, "--seed", "x"}, 2, "--seed needs a whole number"},
      {{"level", "prove", easy, "--plays", "0"}, 2, "--plays needs a whole number"},
      {{"level", "prove", easy, "--speed", "2"}, 2, "unknown option '--speed'"},
      {{"level", "prove", easy, easy}, 2, "one level file at a time"},
      {{"level", "prove", (dir / "missing.json").string()}, 1, "does not exist"},
      {{"level", "prove", broken}, 1, "malformed JSON"},
      {{"level", "prove", lava, "--plays", "40"}, 1, "the level is not proved"},
  };
  for (const Case& c : cases) {
    const auto r = testing_support::runCupful(c.args);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
  EXPECT_EQ(Json::parse(std::ifstream(lava)), Json::parse(kLava)) << "a level not proved is left as it was";

  const auto r = testing_support::runCupful({"level", "prove", easy, "--attempts", "10"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("proved on seed 1"), std::string::npos) << r.output;
  const Json proved = Json::parse(std::ifstream(easy));
  ASSERT_TRUE(proved.contains("proof"));
  EXPECT_EQ(proved.begin().key(), "about") << "the document keeps its fields' order";
  cupful::app::LevelProof proof;
  std::string error;
  EXPECT_TRUE(cupful::app::ReadProof(proved, proof, error)) << error;
  EXPECT_EQ(proof.attempts, 10);
  // What the job finds, the command writes.
  ProveOptions o = quick();
  ProveJob job(Json::parse(kEasy), o);
  runToEnd(job, 1e6);
  EXPECT_EQ(scriptText(proof.plan), scriptText(job.result().proof.plan));
  fs::remove_all(dir);
}

namespace {

// Draws a replay over the host's frame, after its world and user interface.
class ReplayDrawer final : public engine::EngineSystem {
 public:
  ReplayDrawer(engine::Engine& eng, const cupful::app::ProofReplayRun& replay) : eng_(eng), replay_(replay) {}
  void render() override {
    if (auto* dc = eng_.get<engine::DrawContext>()) replay_.draw(*dc, {20, 40, 500, 880});
  }

 private:
  engine::Engine& eng_;
  const cupful::app::ProofReplayRun& replay_;
};

}  // namespace

TEST(ProofReplay, PlaysTheProofToItsWinBesideTheGameAndDrawsEachPress) {
  ProveJob job(Json::parse(kEasy), quick());
  runToEnd(job, 1e6);
  ASSERT_TRUE(job.result().won);
  Json doc = Json::parse(kEasy);
  doc["proof"] = cupful::app::ProofJson(job.result().proof);

  std::string error;
  EXPECT_EQ(cupful::app::ProofReplayRun::start(Json::parse(kEasy), CUPFUL_ASSET_DIR, error), nullptr);
  EXPECT_EQ(error, "the level has no proof");

  // The host: a headless engine with a drawn frame; the replay advances once per host frame.
  cupful::app::registerAllComponents();
  cupful::app::Options o;
  o.headless = true;
  o.seed = 11;
  engine::PlatformConfig config;
  auto host = cupful::app::makeEngine(o, config, error);
  ASSERT_TRUE(host && host->loadSceneNow("Level1", &error)) << error;
  auto replay = cupful::app::ProofReplayRun::start(doc, CUPFUL_ASSET_DIR, error);
  ASSERT_TRUE(replay) << error;
  host->emplace<ReplayDrawer>(*host, *replay);
  EXPECT_EQ(engine::Engine::current(), host.get());

  const cupful::app::Press& second = job.result().proof.plan.presses.at(1);
  const double shotAt = second.down + second.hold / 2;  // the second press held
  const fs::path shot = fs::temp_directory_path() / ("cupful-replay-" + std::to_string(getpid()) + ".png");
  const char* keep = std::getenv("CUPFUL_REPLAY_SHOT");  // a place to keep it, to look at
  bool shotTaken = false;
  int frames = 0;
  while (!replay->advance()) {
    ++frames;
    auto* renderer = host->get<engine::Renderer>();
    const bool draw = !shotTaken && replay->time() >= shotAt;
    if (draw) renderer->requestScreenshot(keep ? keep : shot.string());
    host->frame(draw);
    shotTaken = shotTaken || draw;
    EXPECT_EQ(engine::Engine::current(), host.get());
    ASSERT_LT(frames, 60 * 60);
  }
  EXPECT_TRUE(replay->won()) << "the replay, drawn every frame, wins as the proof did";
  EXPECT_EQ(replay->frame().width, 540);
  EXPECT_EQ(replay->frame().height, 960);
  EXPECT_TRUE(shotTaken);
  EXPECT_TRUE(fs::exists(keep ? keep : shot.string()));
  fs::remove(shot);
  host->shutdown();
}

TEST(ProofReplay, ALevelThatMovesAndDriftsWinsDrawnAsItWonUndrawn) {
  // Every frame of a replay is drawn; a proof's plays are not. Drawing must not change the
  // play: a level with a drifting backdrop (its bubbles draw from the random stream), lava and
  // a turning bar.
  Json doc = Json::parse(R"({"about": "a turning bar over a medium cup, lava beside it", "reward": 10,
    "backdrop": "drifting", "pieces": [
    {"type": "cup", "id": "cup", "kind": "CupMedium", "x": 0.6, "share": 0.5},
    {"type": "spinner", "id": "bar", "x": -1.2, "y": 0.4, "length": 1.4, "speed": 60},
    {"type": "lava", "id": "lava", "x": -1.9, "width": 1.4},
    {"type": "spawner", "id": "spawner", "x": 0.3, "y": 2.4, "radius": 1.4},
    {"type": "fillLine"}]})");
  ProveJob job(doc, quick());
  runToEnd(job, 1e6);
  ASSERT_TRUE(job.result().won) << job.result().error;
  doc["proof"] = cupful::app::ProofJson(job.result().proof);
  std::string error;
  auto replay = cupful::app::ProofReplayRun::start(doc, CUPFUL_ASSET_DIR, error);
  ASSERT_TRUE(replay) << error;
  for (int frames = 0; !replay->advance(); ++frames) ASSERT_LT(frames, 60 * 60);
  EXPECT_TRUE(replay->won());
}
