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

// Times on a 0.01 s grid and positions on a 0.001 grid, so the script file written holds
// exactly the numbers that were played.
double onGrid(double v, double step) { return std::round(v / step) * step; }

nlohmann::ordered_json number(double v) { return nlohmann::ordered_json(v); }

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

}  // namespace

std::string scriptText(const Plan& plan) {
  using J = nlohmann::ordered_json;
  std::vector<J> events;
  if (!plan.click.empty()) events.push_back(J{{"t", number(plan.clickAt)}, {"click", plan.click}});
  for (const Press& p : plan.presses) {
    // Positions are floats on a 0.001 grid: written as the decimals they stand for (the same
    // float reads back), not as the float's exact double.
    events.push_back(J{{"t", number(p.down)}, {"pointer", "down"}, {"x", number(std::round(p.at.x * 1000.0) / 1000.0)},
                       {"y", number(std::round(p.at.y * 1000.0) / 1000.0)}});
    events.push_back(J{{"t", number(onGrid(p.down + p.hold, 0.01))}, {"pointer", "up"}});
  }
  std::string out = "{\"events\": [";
  for (size_t i = 0; i < events.size(); ++i) {
    std::string line = events[i].dump();
    // The level tool's spacing: ", " between members and ": " after keys.
    std::string spaced;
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

LevelPlayer::LevelPlayer(Setup setup)
    : setup_(std::move(setup)), scenes_(std::make_shared<engine::SceneFileSource>(setup_.assets)) {
  // Once for every play: registering the types again would also drop the scene source's
  // prototypes, which point into the registry.
  registerAllComponents();
}

LevelPlayer::~LevelPlayer() = default;

bool LevelPlayer::play(const Plan& plan, double until, Outcome& out, std::string& error) {
  auto eng = start(scriptText(plan), error);
  if (!eng) return false;
  auto* machine = eng->scene().find<GameStateMachine>();
  auto* line = eng->scene().find<CheckFullLine>();
  out = Outcome{};
  // Whether every cup was full on the frame before: a shape timing out in the fill line takes
  // its area off the cups as the level is lost.
  bool wasFull = false;
  while (eng->time().time() + 1e-9 < until && !eng->quitRequested()) {
    eng->frame(false);
    ++out.frames;
    if (machine && ended(machine->CurrentState())) break;
    if (line && line->ShapesNumber() > 0) {
      int cups = 0;
      wasFull = cupFill(*eng, cups) >= static_cast<float>(cups) - 1e-4f;
    }
  }
  out.state = machine ? machine->CurrentState() : GameState::Pregame;
  out.lostOnFillLine = out.state == GameState::Lose && line && line->TimeIsUp();
  out.lostFull = out.lostOnFillLine && wasFull;
  out.time = eng->time().time();
  out.fill = cupFill(*eng, out.cups, &out.need);
  out.stuck = stuckShapes(*eng);
  frames_ += out.frames;
  eng->shutdown();
  engine::Log::clear();  // thousands of plays would otherwise keep every line
  return true;
}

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
  auto eng = makeEngine(o, config, error);
  if (eng && !eng->loadSceneNow(setup_.scene, &error)) eng.reset();
  return eng;
}

bool LevelPlayer::inspect(Layout& layout, std::string& error) {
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
      sp.centre = {(px.x - view.viewport.x) / view.viewport.w, (px.y - view.viewport.y) / view.viewport.h};
      sp.radius = {r / view.viewport.w, r / view.viewport.h};
      layout.spawners.push_back(sp);
    }
    if (layout.spawners.empty()) error = "'" + setup_.scene + "' has no spawner to press on";
    cupFill(*eng, layout.cups);
    for (BaseCupSquareCalculator* cup : eng->scene().findAll<BaseCupSquareCalculator>()) {
      const glm::vec2 px = view.worldToScreen(cup->gameObject().transform().position());
      layout.cupCentres.push_back({(px.x - view.viewport.x) / view.viewport.w, (px.y - view.viewport.y) / view.viewport.h});
    }
    layout.unit = {view.pixelsPerUnit() / view.viewport.w, view.pixelsPerUnit() / view.viewport.h};
    if (error.empty() && layout.cups == 0) error = "'" + setup_.scene + "' has no cup to fill";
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
  engine::Log::clear();
  return error.empty();
}

bool solveLevel(LevelPlayer& player, const SolveOptions& options, SolveResult& result, std::string& error) {
  Layout layout;
  if (!player.inspect(layout, error)) return false;
  const Clock::time_point start = Clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  std::mt19937 rng(player.setup().seed * 2654435761u + 1 + options.searchSeed * 40499u);
  auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };

  result = SolveResult{};
  SolveProgress& stats = result.stats;
  stats.cups = layout.cups;
  double lastReport = 0;
  auto report = [&](bool force) {
    stats.seconds = elapsed();
    stats.frames = player.framesPlayed();
    if (options.progress && (force || stats.seconds - lastReport >= 1.0)) {
      lastReport = stats.seconds;
      options.progress(stats);
    }
  };

  const double firstPress = layout.guideButton.empty() ? 0.5 : 0.8;
  constexpr double kTail = 1.0;     // seconds watched after the pause that follows a press
  constexpr double kSettle = 6.0;   // seconds a plan with full cups is given to come to rest and win
  Plan plan;
  plan.click = layout.guideButton;
  float fill = 0;
  double nextDown = firstPress;
  int stalls = 0;

  auto restart = [&] {
    plan.presses.clear();
    fill = 0;
    nextDown = firstPress;
    stalls = 0;
    ++stats.restarts;
  };
  auto won = [&](const Plan& p, const Outcome& o) {
    result.won = true;
    result.plan = p;
    result.outcome = o;
    report(true);
    return true;
  };

  auto spent = [&] {
    return elapsed() >= options.budgetSeconds || (options.maxPlays > 0 && stats.plays >= options.maxPlays);
  };
  while (!spent()) {
    struct Trial {
      Press press;
      double gap = 0;
      Outcome outcome;
    };
    std::optional<Trial> best;
    for (int c = 0; c < options.candidates && !spent(); ++c) {
      const Layout::Spawner& sp = layout.spawners[rng() % layout.spawners.size()];
      Trial t;
      // Inside the circle (not at its very rim); a short tap to a long hold; then a pause.
      t.press.down = nextDown;
      t.press.hold = onGrid(uniform(0.1, 1.1), 0.01);
      t.press.at = {static_cast<float>(onGrid(sp.centre.x + uniform(-0.85, 0.85) * sp.radius.x, 0.001)),
                    static_cast<float>(onGrid(sp.centre.y + uniform(-0.3, 0.3) * sp.radius.y, 0.001))};
      t.gap = onGrid(uniform(1.0, 2.5), 0.01);
      Plan trial = plan;
      trial.presses.push_back(t.press);
      const double release = onGrid(t.press.down + t.press.hold, 0.01);
      if (!player.play(trial, release + t.gap + kTail, t.outcome, error)) return false;
      ++stats.plays;
      report(false);
      if (t.outcome.state == GameState::Win) return won(trial, t.outcome);
      if (t.outcome.state == GameState::Lose) continue;
      if (!best || t.outcome.fill > best->outcome.fill) best = t;
    }
    if (!best) {
      restart();
      continue;
    }
    plan.presses.push_back(best->press);
    nextDown = onGrid(best->press.down + best->press.hold + best->gap, 0.01);
    stats.bestFill = std::max(stats.bestFill, best->outcome.fill);
    stats.presses = plan.presses.size();
    if (best->outcome.fill >= static_cast<float>(layout.cups) - 1e-3f) {
      // Full cups win once nothing moves: give the plan time to come to rest.
      Outcome o;
      if (!player.play(plan, nextDown + kSettle, o, error)) return false;
      ++stats.plays;
      if (o.state == GameState::Win) return won(plan, o);
    }
    stalls = best->outcome.fill > fill + 0.02f ? 0 : stalls + 1;
    fill = std::max(fill, best->outcome.fill);
    if (stalls >= 2 || plan.presses.size() >= options.maxPresses) restart();
  }
  report(true);
  return true;
}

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
      if (!(std::abs(v) <= 1e6)) return error = where + ": \"" + key + "\" must be a number", false;
      out = static_cast<float>(v);
      return true;
    };
    std::string click, pointer;
    if (!text("click", click) || !text("pointer", pointer)) return false;
    if (!click.empty() && plan.click.empty() && plan.presses.empty()) {
      plan.click = click;
      plan.clickAt = t;
    } else if (pointer == "down") {
      Press p{t, 0, {}};
      if (!coordinate("x", 0.5f, p.at.x) || !coordinate("y", 0.35f, p.at.y)) return false;
      open = p;
    } else if (pointer == "up" && open) {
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

bool measureDifficulty(LevelPlayer& player, const Plan& plan, int attempts, Difficulty& out, std::string& error) {
  Layout layout;
  if (!player.inspect(layout, error)) return false;
  std::mt19937 rng(player.setup().seed * 40503u + 7);
  auto noise = [&](double half) { return std::uniform_real_distribution<double>(-half, half)(rng); };
  constexpr double kTiming = 0.06;  // seconds
  constexpr double kPlace = 0.1;    // world units
  constexpr double kLook = 2.5;     // seconds it waits after a drop before it looks at the cups
  out = Difficulty{};
  for (int a = 0; a < attempts; ++a) {
    Plan p = plan;
    double t = 0;
    for (Press& q : p.presses) {
      const double release = q.down + q.hold + noise(kTiming);
      q.down = onGrid(std::max(q.down + noise(kTiming), t), 0.01);
      q.hold = onGrid(std::max(0.05, release - q.down), 0.01);
      q.at.x = static_cast<float>(onGrid(q.at.x + noise(kPlace) * layout.unit.x, 0.001));
      q.at.y = static_cast<float>(onGrid(q.at.y + noise(kPlace) * layout.unit.y, 0.001));
      t = q.down + q.hold + 0.1;
    }
    Outcome o;
    for (int extra = 0;; ++extra) {
      const Press& last = p.presses.back();
      if (!player.play(p, last.down + last.hold + kLook + (extra == 2 ? 4.0 : 0.0), o, error)) return false;
      if (o.state != GameState::Running || extra == 2) break;
      // Over the emptiest cup, as near as the spawners let it press, a shape of about the
      // area it still needs (a square of that side; it grows 1.1 scale units a second from 0.5).
      size_t cup = 0;
      for (size_t i = 1; i < o.need.size(); ++i)
        if (o.need[i] > o.need[cup]) cup = i;
      if (o.need.empty() || o.need[cup] <= 0) {
        if (!player.play(p, last.down + last.hold + kLook + 4.0, o, error)) return false;
        break;
      }
      const glm::vec2 target = layout.cupCentres[cup];
      const Layout::Spawner* sp = &layout.spawners[0];
      for (const Layout::Spawner& s : layout.spawners)
        if (std::abs(s.centre.x - target.x) < std::abs(sp->centre.x - target.x)) sp = &s;
      Press q;
      q.down = onGrid(o.time + noise(kTiming), 0.01);
      q.hold = onGrid(std::clamp((std::sqrt(o.need[cup]) - 0.5) / 1.1 + noise(kTiming), 0.05, 1.5), 0.01);
      q.at.x = static_cast<float>(onGrid(std::clamp(target.x, sp->centre.x - 0.8f * sp->radius.x, sp->centre.x + 0.8f * sp->radius.x) +
                                             noise(kPlace) * layout.unit.x, 0.001));
      q.at.y = static_cast<float>(onGrid(sp->centre.y + noise(kPlace) * layout.unit.y, 0.001));
      p.presses.push_back(q);
    }
    ++out.attempts;
    if (o.state == GameState::Win) ++out.wins;
    if (o.lostOnFillLine) ++out.fillLineLosses;
    if (o.lostFull) ++out.fullFillLineLosses;
  }
  return true;
}

}  // namespace cupful::app
