/*
 * Plans are played by a headless engine fed the plan's script text, and each play is boiled down
 * to an Outcome read from the scene just before the engine is shut down. LevelSearch and
 * DifficultyRun are resumable state machines over one LevelPlayer: they begin a play, advance it
 * within a frame allowance, and pick the next play from its outcome. Both need a Layout from
 * inspect() first. The player holds a single play at a time, and begin() or inspect() ends the one
 * going on, so two drivers must not take turns on the same player.
 */
#include "app/solver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include <nlohmann/json.hpp>

#include "app/run.h"
#include "core/game_state_machine.h"
#include "cups/cup_calculators.h"
#include "cups/win_rules.h"
#include "levels/guide_start.h"
#include "platform/data/data_assets.h"
#include "platform/data/safe_io.h"
#include "platform/data/scene_files.h"
#include "platform/log/log.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"
#include "shapes/shape.h"
#include "shapes/spawn_starter.h"

namespace cupful::app {

namespace {

using Clock = std::chrono::steady_clock;

nlohmann::ordered_json number(double v) { return nlohmann::ordered_json(v); }

// Sums each cup's share, so the cups are full when the result equals `cups`. A cup asking for no
// area counts as 1. Cups needing 4 and 2 that hold 3 and 5 give 0.75 + 1 = 1.75 of 2, and append 1
// and 0 to `needs`. The vector is not cleared here, so callers pass an empty one.
float cupFill(engine::Engine& eng, int& cups, std::vector<float>* needs = nullptr) {
  float fill = 0;
  cups = 0;
  for (BaseCupSquareCalculator* cup : eng.scene().findAll<BaseCupSquareCalculator>()) {
    ++cups;
    const float need = cup->CupSquare();
    if (needs) needs->push_back(std::max(0.0f, need - cup->ShapesSquare()));
    fill += need > 0 ? std::clamp(cup->ShapesSquare() / need, 0.0f, 1.0f) : 1.0f;
  }
  return fill;
}

// Thrown shapes at rest whose centre is above the fill line's band (none without a line).
int stuckShapes(engine::Engine& eng) {
  auto* line = eng.scene().find<CheckFullLine>();
  if (!line) return 0;
  const float top = line->gameObject().transform().position().y + 0.25f;
  int n = 0;
  for (ShapeGrow* grow : eng.scene().findAll<ShapeGrow>()) {
    auto* shape = grow->getComponent<Shape>();
    if (grow->IsThrown() && shape && !shape->IsMoving() && grow->gameObject().transform().position().y > top) ++n;
  }
  return n;
}

bool ended(GameState s) { return s == GameState::Win || s == GameState::Lose; }

constexpr double kTail = 1.0;    // seconds watched after the pause that follows a press
constexpr double kSettle = 6.0;  // seconds a plan with full cups is given to come to rest and win

}  // namespace

// LevelPlayer plays this same text, so the numbers tried in a search are the numbers written out.
// Events keep the plan's order and are not sorted by time.
std::string scriptText(const Plan& plan) {
  using J = nlohmann::ordered_json;
  std::vector<J> events;
  if (!plan.click.empty()) events.push_back(J{{"t", number(plan.clickAt)}, {"click", plan.click}});
  for (const Press& p : plan.presses) {
    // Positions are floats on a 0.001 grid: written as the decimals they stand for (the same
    // float reads back), not as the float's exact double.
    events.push_back(J{{"t", number(p.down)}, {"pointer", "down"}, {"x", number(std::round(p.at.x * 1000.0) / 1000.0)},
                       {"y", number(std::round(p.at.y * 1000.0) / 1000.0)}});
    // The sum of two grid times can carry a rounding tail (0.1 + 0.2 is not quite 0.3), so the
    // release is snapped again.
    events.push_back(J{{"t", number(onGrid(p.down + p.hold, 0.01))}, {"pointer", "up"}});
  }
  std::string out = "{\"events\": [";
  for (size_t i = 0; i < events.size(); ++i) {
    std::string line = events[i].dump();
    // The level tool's spacing: ", " between members and ": " after keys.
    std::string spaced;
    // `{"t":0.5,"pointer":"down"}` becomes `{"t": 0.5, "pointer": "down"}`.
    bool inString = false;
    for (char c : line) {
      spaced += c;
      if (c == '"') inString = !inString;
      if (!inString && (c == ',' || c == ':')) spaced += ' ';
    }
    out += (i ? ",\n  " : "\n  ") + spaced;
  }
  return out + "\n]}\n";
}

const Layout::Spawner& nearestSpawner(const Layout& layout, float x) {
  const Layout::Spawner* best = &layout.spawners.front();
  for (const Layout::Spawner& s : layout.spawners)
    if (std::abs(s.centre.x - x) < std::abs(best->centre.x - x)) best = &s;
  return *best;
}

// Press and release stray separately, so the hold absorbs both errors. With timing 0.06, a press
// at 1.00 held 0.50 that draws +0.04 for the release and -0.03 for the press goes down at 0.97, is
// released at 1.54 and so is held 0.57.
Plan withPressNoise(const Plan& plan, const Layout& layout, const PressNoise& how,
                    const std::function<double(double half)>& noise) {
  Plan p = plan;
  double free = 0;  // a press can't go down before the last one is up
  for (Press& q : p.presses) {
    // Must come before `q.down` is changed: it uses the planned press time, and its draw comes
    // first in the fixed order.
    const double release = q.down + q.hold + noise(how.timing);
    // If the last press came up at 1.54 and the gap is 0.1, a press drawn for 1.60 waits until
    // 1.64.
    q.down = onGrid(std::max(q.down + noise(how.timing), free), 0.01);
    // A press pushed back past its own release would get a negative hold; it gets `shortest`
    // instead.
    q.hold = onGrid(std::max(how.shortest, release - q.down), 0.01);
    // The noise is in world units and the point in view fractions: with a unit of 0.1 of the
    // width, 0.1 world units move the point by 0.01.
    q.at.x = static_cast<float>(onGrid(q.at.x + noise(how.place) * layout.unit.x, 0.001));
    q.at.y = static_cast<float>(onGrid(q.at.y + noise(how.place) * layout.unit.y, 0.001));
    free = q.down + q.hold + how.gap;
  }
  return p;
}

// `setup_` is declared before `scenes_`, so the assets folder is read from the member once the
// argument has been moved into it.
LevelPlayer::LevelPlayer(Setup setup)
    : setup_(std::move(setup)), scenes_(std::make_shared<engine::SceneFileSource>(setup_.assets)) {
  // Once for every play: registering the types again would also drop the scene source's
  // prototypes, which point into the registry.
  registerAllComponents();
}

LevelPlayer::~LevelPlayer() { abandon(); }

bool LevelPlayer::play(const Plan& plan, double until, Outcome& out, std::string& error) {
  if (!begin(plan, until, error)) return false;
  while (!advance(INT64_MAX, out)) {
  }
  return true;
}

// When the engine can't start, no play is left going; a following advance() would return true at
// once and leave `out` untouched.
bool LevelPlayer::begin(const Plan& plan, double until, std::string& error) {
  abandon();
  QuietLog quiet;
  run_ = start(scriptText(plan), error);
  until_ = until;
  runFrames_ = 0;
  wasFull_ = false;
  return run_ != nullptr;
}

// The scene objects are looked up afresh on each call, since the engine belongs to the play and is
// gone once it ends. Running out of frames returns false with the engine kept, so the next call
// carries on from the same frame.
bool LevelPlayer::advance(int64_t frames, Outcome& out) {
  if (!run_) return true;
  QuietLog quiet;
  engine::Engine& eng = *run_;
  auto* machine = eng.scene().find<GameStateMachine>();
  auto* line = eng.scene().find<CheckFullLine>();
  // The 1e-9 keeps a clock that is a rounding error short of `until_` from playing one more frame.
  auto going = [&] {
    return eng.time().time() + 1e-9 < until_ && !eng.quitRequested() && !(machine && ended(machine->CurrentState()));
  };
  for (int64_t i = 0; i < frames && going(); ++i) {
    eng.frame(false);
    ++runFrames_;
    ++frames_;
    // Leaves `wasFull_` as it was on the frame before the end; the loop then stops, because
    // going() is false.
    if (machine && ended(machine->CurrentState())) continue;
    // Whether every cup was full on the frame before: a shape timing out in the fill line takes
    // its area off the cups as the level is lost.
    if (line && line->ShapesNumber() > 0) {
      int cups = 0;
      // Shares are rounded floats, so full means within 1e-4 of the number of cups. The sum is
      // taken just while a shape is in the fill line, as it matters for a loss there.
      wasFull_ = cupFill(eng, cups) >= static_cast<float>(cups) - 1e-4f;
    }
  }
  if (going()) return false;
  out = Outcome{};
  out.frames = runFrames_;
  // A scene without a state machine reports Pregame, which callers treat as neither won nor lost.
  out.state = machine ? machine->CurrentState() : GameState::Pregame;
  out.lostOnFillLine = out.state == GameState::Lose && line && line->TimeIsUp();
  out.lostFull = out.lostOnFillLine && wasFull_;
  out.time = eng.time().time();
  out.fill = cupFill(eng, out.cups, &out.need);
  out.stuck = stuckShapes(eng);
  // Comes last: `machine`, `line` and the cups belong to the engine that is shut down here.
  abandon();
  return true;
}

// Does nothing when no play is going, so begin(), inspect() and the destructor can call it without
// checking.
void LevelPlayer::abandon() {
  if (!run_) return;
  QuietLog quiet;
  run_->shutdown();
  run_.reset();
}

// Settings, scene source and `prepare` are all in place before the scene loads. A failure in any
// step ends in nullptr, and later steps are skipped once there is no engine.
std::unique_ptr<engine::Engine> LevelPlayer::start(const std::string& script, std::string& error) const {
  // The data assets stay parsed from one play to the next (setting the folder empties them).
  if (engine::DataAssets::directory() != setup_.assets / "data") engine::DataAssets::setDirectory(setup_.assets / "data");
  Options o;
  o.headless = true;
  o.dt = setup_.dt;
  o.seed = setup_.seed;
  engine::PlatformConfig config;
  config.headless = true;
  config.assetsDir = setup_.assets;
  // The trial script is handed over in memory, named as `cupful solve` would write it; no data
  // folder: the store is a fresh one in memory.
  if (!script.empty()) config.scriptFile = "trial script", config.scriptText = script;
  config.scenes = scenes_;  // each scene and template read and checked once for every play
  // The source outlives each play, so the document is handed over just when the source has no
  // scene of that name yet.
  if (setup_.document && !scenes_->hasScene(setup_.scene) && !scenes_->putScene(setup_.scene, *setup_.document)) {
    error = "scene name '" + setup_.scene + "' is not a plain name";
    return nullptr;
  }
  auto eng = makeEngine(o, config, error);
  if (eng && setup_.prepare) setup_.prepare(*eng);
  if (eng && !eng->loadSceneNow(setup_.scene, &error)) eng.reset();
  return eng;
}

// The checks run in order and each is skipped once `error` is set, so the first problem is the one
// reported and the engine is still shut down at the end. `error` has to come in empty, since it
// doubles as the success flag.
bool LevelPlayer::inspect(Layout& layout, std::string& error) {
  abandon();
  QuietLog quiet;
  auto eng = start("", error);
  if (!eng) return false;
  for (int i = 0; i < 3; ++i) eng->frame(false);  // the first frames place the camera and open a guide
  layout = Layout{};
  auto* machine = eng->scene().find<GameStateMachine>();
  if (!machine) error = "'" + setup_.scene + "' is not a level (it has no GameStateMachine)";
  engine::Camera* camera = engine::Camera::main(*eng);
  if (error.empty() && !camera) error = "'" + setup_.scene + "' has no camera";
  if (error.empty()) {
    const engine::CameraView view = camera->view();
    for (ShapeSpawnStarter* s : eng->scene().findAll<ShapeSpawnStarter>()) {
      const glm::vec2 px = view.worldToScreen(s->gameObject().transform().position());
      const float r = s->SpawnerRadius() * view.pixelsPerUnit();
      Layout::Spawner sp;
      // Pixels become fractions of the viewport: 500 px in a view that starts at 100 and is 800
      // wide gives 0.5.
      sp.centre = {(px.x - view.viewport.x) / view.viewport.w, (px.y - view.viewport.y) / view.viewport.h};
      // One pixel radius gives two fractions when the view isn't square: 80 px in 800 by 400 is
      // 0.1 across and 0.2 down.
      sp.radius = {r / view.viewport.w, r / view.viewport.h};
      layout.spawners.push_back(sp);
    }
    if (layout.spawners.empty()) error = "'" + setup_.scene + "' has no spawner to press on";
    cupFill(*eng, layout.cups);
    // Goes through the cups by the same lookup as cupFill(), so `cupCentres[i]` and
    // `Outcome::need[i]` belong to the same cup; DifficultyRun relies on that pairing.
    for (BaseCupSquareCalculator* cup : eng->scene().findAll<BaseCupSquareCalculator>()) {
      const glm::vec2 px = view.worldToScreen(cup->gameObject().transform().position());
      layout.cupCentres.push_back({(px.x - view.viewport.x) / view.viewport.w, (px.y - view.viewport.y) / view.viewport.h});
    }
    layout.unit = {view.pixelsPerUnit() / view.viewport.w, view.pixelsPerUnit() / view.viewport.h};
    if (error.empty() && layout.cups == 0) error = "'" + setup_.scene + "' has no cup to fill";
    // `machine` can't be null here: a missing one has already set `error`.
    if (error.empty() && machine->CurrentState() == GameState::Pregame) {
      for (StartGameOnClick* start : eng->scene().findAll<StartGameOnClick>())
        if (start->gameObject().activeInHierarchy()) {
          layout.guideButton = start->gameObject().name();
          break;
        }
      if (layout.guideButton.empty()) error = "'" + setup_.scene + "' waits before play with no Play button to click";
    }
  }
  eng->shutdown();
  return error.empty();
}

// The wall-clock budget starts running here, not at the first advance(). The generator's seed is
// unsigned arithmetic that wraps, and a `searchSeed` of 0 adds nothing to it.
LevelSearch::LevelSearch(LevelPlayer& player, const Layout& layout, SolveOptions options)
    : player_(player),
      layout_(layout),
      options_(std::move(options)),
      start_(Clock::now()),
      rng_(player.setup().seed * 2654435761u + 1 + options_.searchSeed * 40499u) {
  result_.stats.cups = layout_.cups;
  // With a guide panel the first press waits until 0.8, half a second after the plan's default
  // click at 0.3.
  firstPress_ = layout_.guideButton.empty() ? 0.5 : 0.8;
  plan_.click = layout_.guideButton;
  nextDown_ = firstPress_;
}

// Asked before a round and before a candidate, never in the middle of a play, so a play already
// begun runs to its end.
bool LevelSearch::spent() const {
  const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
  return elapsed >= options_.budgetSeconds || (options_.maxPlays > 0 && result_.stats.plays >= options_.maxPlays);
}

// The figures are refreshed even without a callback. `frames` is the player's own total, which
// includes frames it played before this search.
void LevelSearch::report(bool force) {
  SolveProgress& stats = result_.stats;
  stats.seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  stats.frames = player_.framesPlayed();
  if (options_.progress && (force || stats.seconds - lastReport_ >= 1.0)) {
    lastReport_ = stats.seconds;
    options_.progress(stats);
  }
}

// The random generator is not reseeded, so the new attempt draws different candidates; `bestFill`
// also survives as the best over the whole search.
void LevelSearch::restart() {
  plan_.presses.clear();
  fill_ = 0;
  nextDown_ = firstPress_;
  stalls_ = 0;
  ++result_.stats.restarts;
}

void LevelSearch::win(const Plan& plan, const Outcome& outcome) {
  result_.won = true;
  result_.plan = plan;
  result_.outcome = outcome;
  report(true);
  phase_ = Phase::Done;
}

bool LevelSearch::advance(int64_t frames, std::string& error) {
  const int64_t played = player_.framesPlayed();
  // `stop` is a mark on the player's running frame total: 200 frames after 500 played gives 700.
  // The test avoids overflow when a caller passes INT64_MAX for no limit.
  const int64_t stop = frames >= INT64_MAX - played ? INT64_MAX : played + frames;
  auto fail = [&] {
    phase_ = Phase::Done;
    return true;
  };
  // Greedy, one press at a time: a round tries `candidates` next presses after the plan kept so
  // far and keeps the one that leaves the cups fullest without losing.
  while (phase_ != Phase::Done && player_.framesPlayed() < stop) {
    // Everything a phase needs later is kept in members, and random draws happen in Candidate
    // alone, before its play begins. That is why the choices don't depend on where a slice ends.
    switch (phase_) {
      case Phase::Round:
        if (spent()) {
          report(true);
          phase_ = Phase::Done;
          break;
        }
        best_.reset();
        candidate_ = 0;
        phase_ = Phase::Candidate;
        break;
      case Phase::Candidate: {
        if (candidate_ >= options_.candidates || spent()) {
          phase_ = Phase::EndRound;
          break;
        }
        // Draws are taken in a fixed sequence of statements; adding, dropping or moving one
        // changes every later candidate for the same seed.
        auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); };
        const Layout::Spawner& sp = layout_.spawners[rng_() % layout_.spawners.size()];
        trial_ = Trial{};
        // Inside the circle (not at its very rim); a short tap to a long hold; then a pause.
        trial_.press.down = nextDown_;
        trial_.press.hold = onGrid(uniform(0.1, 1.1), 0.01);
        trial_.press.at = {static_cast<float>(onGrid(sp.centre.x + uniform(-0.85, 0.85) * sp.radius.x, 0.001)),
                           static_cast<float>(onGrid(sp.centre.y + uniform(-0.3, 0.3) * sp.radius.y, 0.001))};
        trial_.gap = onGrid(uniform(1.0, 2.5), 0.01);
        trialPlan_ = plan_;
        trialPlan_.presses.push_back(trial_.press);
        const double release = onGrid(trial_.press.down + trial_.press.hold, 0.01);
        // Down at 0.5, held 0.6, with a gap of 1.5, is watched until 3.6. The next press would go
        // down at 2.6, so the fill is judged one second after that moment.
        if (!player_.begin(trialPlan_, release + trial_.gap + kTail, error)) return fail();
        phase_ = Phase::PlayCandidate;
        break;
      }
      case Phase::PlayCandidate:
        // Out of frames: the phase stays PlayCandidate, and the next call resumes this same play.
        if (!player_.advance(stop - player_.framesPlayed(), trial_.outcome)) return false;
        ++result_.stats.plays;
        report(false);
        ++candidate_;
        // Set before win(), which overwrites it with Done; in the other order the search would go
        // on after a win.
        phase_ = Phase::Candidate;
        if (trial_.outcome.state == GameState::Win) win(trialPlan_, trial_.outcome);
        else if (trial_.outcome.state != GameState::Lose && (!best_ || trial_.outcome.fill > best_->outcome.fill)) best_ = trial_;
        break;
      case Phase::EndRound: {
        // Either each candidate played lost the level, or the budget ran out before one was
        // played; in the second case the Round phase then ends the search.
        if (!best_) {
          restart();
          phase_ = Phase::Round;
          break;
        }
        SolveProgress& stats = result_.stats;
        plan_.presses.push_back(best_->press);
        nextDown_ = onGrid(best_->press.down + best_->press.hold + best_->gap, 0.01);
        stats.bestFill = std::max(stats.bestFill, best_->outcome.fill);
        stats.presses = plan_.presses.size();
        phase_ = Phase::AfterSettle;
        if (best_->outcome.fill >= static_cast<float>(layout_.cups) - 1e-3f) {
          // Full cups win once nothing moves: give the plan time to come to rest.
          if (!player_.begin(plan_, nextDown_ + kSettle, error)) return fail();
          phase_ = Phase::PlaySettle;
        }
        break;
      }
      case Phase::PlaySettle: {
        Outcome o;
        if (!player_.advance(stop - player_.framesPlayed(), o)) return false;
        ++result_.stats.plays;
        phase_ = Phase::AfterSettle;
        // Without a win the plan is kept, and the next round adds another press to it.
        if (o.state == GameState::Win) win(plan_, o);
        break;
      }
      case Phase::AfterSettle:
        // Two rounds in a row gaining 0.02 or less start the search over. From 1.00, a round
        // reaching 1.01 is one stall and raises the mark; reaching 1.02 next is the second.
        stalls_ = best_->outcome.fill > fill_ + 0.02f ? 0 : stalls_ + 1;
        fill_ = std::max(fill_, best_->outcome.fill);
        if (stalls_ >= 2 || plan_.presses.size() >= options_.maxPresses) restart();
        phase_ = Phase::Round;
        break;
      case Phase::Done:
        break;
    }
  }
  return done();
}

// `error` must come in empty, because the return value is read from it; running out of budget
// leaves it empty.
bool solveLevel(LevelPlayer& player, const SolveOptions& options, SolveResult& result, std::string& error) {
  Layout layout;
  if (!player.inspect(layout, error)) return false;
  LevelSearch search(player, layout, options);
  while (!search.advance(INT64_MAX, error)) {
  }
  result = search.result();
  return error.empty();
}

// Events without a numeric "t" are skipped, while a wrongly typed click, pointer or used
// coordinate refuses the script. A "down" still open at the end is dropped.
bool planFromScript(const std::string& text, Plan& plan, std::string& error) {
  nlohmann::json doc;
  std::string why;
  if (!engine::parseJson(text, doc, why) || !doc.is_object() || !doc.contains("events") || !doc["events"].is_array()) {
    error = "not a script (expected an object with an \"events\" array)";
    return false;
  }
  plan = Plan{};
  std::optional<Press> open;
  size_t index = 0;
  for (const auto& e : doc["events"]) {
    const std::string where = "event " + std::to_string(index++);
    if (!e.is_object() || !e.contains("t") || !e["t"].is_number()) continue;
    const double t = e["t"].get<double>();
    // A field of the wrong kind is refused, never thrown on.
    auto text = [&](const char* key, std::string& out) {
      const auto it = e.find(key);
      if (it == e.end()) return true;
      if (!it->is_string()) return error = where + ": \"" + key + "\" must be a text", false;
      out = it->get<std::string>();
      return true;
    };
    auto coordinate = [&](const char* key, float fallback, float& out) {
      const auto it = e.find(key);
      out = fallback;
      if (it == e.end()) return true;
      const double v = it->is_number() ? it->get<double>() : NAN;
      // Written as a negated test so that NaN, which stands in for a value that isn't a number,
      // fails it too.
      if (!(std::abs(v) <= 1e6)) return error = where + ": \"" + key + "\" must be a number", false;
      out = static_cast<float>(v);
      return true;
    };
    std::string click, pointer;
    if (!text("click", click) || !text("pointer", pointer)) return false;
    // A click counts just when it is the first and comes before any finished press, as a plan
    // plays its click ahead of its presses.
    if (!click.empty() && plan.click.empty() && plan.presses.empty()) {
      plan.click = click;
      plan.clickAt = t;
    } else if (pointer == "down") {
      Press p{t, 0, {}};
      if (!coordinate("x", 0.5f, p.at.x) || !coordinate("y", 0.35f, p.at.y)) return false;
      // A second "down" before an "up" replaces the first one.
      open = p;
    } else if (pointer == "up" && open) {
      // Down at 0.8 and up at 1.3 gives a hold of 0.5.
      open->hold = t - open->down;
      plan.presses.push_back(*open);
      open.reset();
    }
  }
  if (plan.presses.empty()) {
    error = "the script has no press (a pointer \"down\" followed by an \"up\")";
    return false;
  }
  return true;
}

namespace {
constexpr double kTiming = 0.06;  // seconds
constexpr double kPlace = 0.1;    // world units
constexpr double kLook = 2.5;     // seconds it waits after a drop before it looks at the cups
}  // namespace

// `plan` needs at least one press, because next() reads the last one. The noise is seeded from the
// level's seed, so a repeated run gives the same figure.
DifficultyRun::DifficultyRun(LevelPlayer& player, const Layout& layout, Plan plan, int attempts)
    : player_(player), layout_(layout), plan_(std::move(plan)), attempts_(attempts), rng_(player.setup().seed * 40503u + 7) {}

// Called when no play is going: at the start, or once `outcome_` holds the play just over. Adding
// a press means replaying the attempt from the level's start with a longer plan, so one attempt
// can take up to three plays and is counted once, after its last.
bool DifficultyRun::next(std::string& error) {
  auto noise = [&](double half) { return std::uniform_real_distribution<double>(-half, half)(rng_); };
  if (playing_) {
    // The play just over: the attempt ends, or the player looks at the cups and presses again.
    playing_ = false;
    const Outcome& o = outcome_;
    bool over = last_ || o.state != GameState::Running || extra_ == 2;
    if (!over) {
      // Over the emptiest cup, as near as the spawners let it press, a shape of about the
      // area it still needs (a square of that side; it grows 1.1 scale units a second from 0.5).
      size_t cup = 0;
      for (size_t i = 1; i < o.need.size(); ++i)
        if (o.need[i] > o.need[cup]) cup = i;
      const Press& last = attempt_.presses.back();
      // Nothing left to fill: the same presses are replayed and watched four seconds longer, so
      // that full cups can come to rest and win.
      if (o.need.empty() || o.need[cup] <= 0) {
        last_ = true;
        if (!player_.begin(attempt_, last.down + last.hold + kLook + 4.0, error)) return false;
        playing_ = true;
        return true;
      }
      const glm::vec2 target = layout_.cupCentres[cup];
      const Layout::Spawner* sp = &nearestSpawner(layout_, target.x);
      Press q;
      // The press lands about where the last play stopped, which is `kLook` seconds after the
      // previous release.
      q.down = onGrid(o.time + noise(kTiming), 0.01);
      // A need of 1.21 is a square of side 1.1, so (1.1 - 0.5) / 1.1 gives a hold of 0.55 before
      // noise. A need under 0.25 would come out negative and is raised to the 0.05 minimum unless
      // the noise lifts it further.
      q.hold = onGrid(std::clamp((std::sqrt(o.need[cup]) - 0.5) / 1.1 + noise(kTiming), 0.05, 1.5), 0.01);
      // The point is held within 80% of the circle's half-width first and the noise is added
      // after, so it can end slightly beyond that.
      q.at.x = static_cast<float>(onGrid(std::clamp(target.x, sp->centre.x - 0.8f * sp->radius.x, sp->centre.x + 0.8f * sp->radius.x) +
                                             noise(kPlace) * layout_.unit.x, 0.001));
      q.at.y = static_cast<float>(onGrid(sp->centre.y + noise(kPlace) * layout_.unit.y, 0.001));
      attempt_.presses.push_back(q);
      ++extra_;
      // Read again from the vector: the push_back above may have moved the presses, leaving `last`
      // dangling.
      const Press& added = attempt_.presses.back();
      if (!player_.begin(attempt_, added.down + added.hold + kLook + (extra_ == 2 ? 4.0 : 0.0), error)) return false;
      playing_ = true;
      return true;
    }
    ++figure_.attempts;
    if (o.state == GameState::Win) ++figure_.wins;
    if (o.lostOnFillLine) ++figure_.fillLineLosses;
    if (o.lostFull) ++figure_.fullFillLineLosses;
  }
  // With zero attempts asked for, the run ends here before any play, and the share is 0.
  if (figure_.attempts >= attempts_) {
    done_ = true;
    return true;
  }
  // A new attempt: the plan as a person would play it, every press and release off by up to
  // 60 ms and every point off by up to 0.1 world units either way.
  attempt_ = withPressNoise(plan_, layout_, {kTiming, kPlace, 0.05, 0.1}, noise);
  extra_ = 0;
  last_ = false;
  const Press& last = attempt_.presses.back();
  if (!player_.begin(attempt_, last.down + last.hold + kLook, error)) return false;
  playing_ = true;
  return true;
}

// On the first pass nothing is playing, so next() starts the first attempt. `outcome_` is filled
// before next() reads it, because a play still going returns early.
bool DifficultyRun::advance(int64_t frames, std::string& error) {
  const int64_t played = player_.framesPlayed();
  const int64_t stop = frames >= INT64_MAX - played ? INT64_MAX : played + frames;
  while (!done_ && player_.framesPlayed() < stop) {
    if (playing_ && !player_.advance(stop - player_.framesPlayed(), outcome_)) return false;
    if (!next(error)) {
      done_ = true;
      break;
    }
  }
  return done_;
}

// As in solveLevel(), `error` must come in empty. If a play can't start midway, `out` still
// receives the attempts finished so far and the result is false.
bool measureDifficulty(LevelPlayer& player, const Plan& plan, int attempts, Difficulty& out, std::string& error) {
  Layout layout;
  if (!player.inspect(layout, error)) return false;
  DifficultyRun run(player, layout, plan, attempts);
  while (!run.advance(INT64_MAX, error)) {
  }
  out = run.figure();
  return error.empty();
}

}  // namespace cupful::app
