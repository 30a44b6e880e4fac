#include "app/looking_player.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>

#include "core/game_state_machine.h"
#include "cups/cup_calculators.h"
#include "cups/win_rules.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics2d.h"
#include "platform/render/camera.h"
#include "platform/scene/engine.h"
#include "shapes/shape.h"
#include "shapes/spawn_starter.h"

namespace cupful::app {

namespace {

constexpr double kReactionMin = 0.35, kReactionMax = 0.7;  // seconds from seeing to pressing
constexpr double kTiming = 0.07;                             // press and release, seconds either way
constexpr float kAim = 0.15f;                                // world units either way
constexpr double kSettleMax = 3.0;                           // longest wait for a shape to come to rest
constexpr double kFallWatch = 0.4;                           // seconds watched before asking for rest
constexpr float kFitShare = 0.85f;                           // of the cup's opening a spinning shape may span

bool ended(GameState s) { return s == GameState::Win || s == GameState::Lose; }

// Farthest point of the object's colliders from its centre, in world units: the half-width a
// spinning shape sweeps.
float reachOf(const engine::SceneObject& object) {
  const float scale = std::abs(object.transform().lossyScale().x);
  float reach = 0;
  for (engine::Collider* c : object.getComponents<engine::Collider>()) {
    if (auto* box = dynamic_cast<engine::BoxCollider2D*>(c)) {
      reach = std::max(reach, glm::length(box->offset()) + glm::length(box->size()) / 2);
    } else if (auto* circle = dynamic_cast<engine::CircleCollider2D*>(c)) {
      reach = std::max(reach, glm::length(circle->offset()) + circle->radius());
    } else if (auto* poly = dynamic_cast<engine::PolygonCollider2D*>(c)) {
      for (glm::vec2 p : poly->points()) reach = std::max(reach, glm::length(p + poly->offset()));
    }
  }
  return reach * scale;
}

// How wide the object is lying on its flattest side, in world units: what has to pass the
// cup's opening once it has landed.
float lyingWidthOf(const engine::SceneObject& object) {
  const float scale = std::abs(object.transform().lossyScale().x);
  float width = 0;
  for (engine::Collider* c : object.getComponents<engine::Collider>()) {
    if (auto* box = dynamic_cast<engine::BoxCollider2D*>(c)) {
      width = std::max(width, std::min(box->size().x, box->size().y));
    } else if (auto* circle = dynamic_cast<engine::CircleCollider2D*>(c)) {
      width = std::max(width, 2 * circle->radius());
    } else if (auto* poly = dynamic_cast<engine::PolygonCollider2D*>(c)) {
      // Resting on an edge, it spans its points' extent along that edge.
      const std::vector<glm::vec2>& pts = poly->points();
      float flattest = 0;
      for (size_t i = 0; i < pts.size(); ++i) {
        const glm::vec2 edge = pts[(i + 1) % pts.size()] - pts[i];
        if (glm::length(edge) < 1e-6f) continue;
        const glm::vec2 along = glm::normalize(edge);
        float lo = 1e9f, hi = -1e9f;
        for (glm::vec2 q : pts) lo = std::min(lo, glm::dot(q, along)), hi = std::max(hi, glm::dot(q, along));
        flattest = flattest > 0 ? std::min(flattest, hi - lo) : hi - lo;
      }
      width = std::max(width, flattest);
    }
  }
  return width * scale;
}

// What the player sees of a cup: where its opening is and how much it still needs.
struct CupView {
  glm::vec2 centre{0};
  float width = 2;   // of the opening
  float top = 0;     // world y of the rim
  float need = 0;    // area still to add
  const BaseCupSquareCalculator* cup = nullptr;
};

std::vector<CupView> lookAtCups(engine::Engine& eng) {
  std::vector<CupView> cups;
  for (BaseCupSquareCalculator* cup : eng.scene().findAll<BaseCupSquareCalculator>()) {
    CupView v;
    v.cup = cup;
    const engine::Transform& t = cup->gameObject().transform();
    v.centre = glm::vec2(t.position());
    if (auto* box = cup->getComponent<engine::BoxCollider2D>()) {
      const glm::vec3 s = t.lossyScale();
      v.width = box->size().x * std::abs(s.x);
      v.centre += box->offset() * glm::vec2(s);
      v.top = v.centre.y + box->size().y * std::abs(s.y) / 2;
    } else {
      v.top = v.centre.y + 0.75f;
    }
    v.need = std::max(0.0f, cup->CupSquare() - cup->ShapesSquare());
    cups.push_back(v);
  }
  return cups;
}

bool shapesAtRest(engine::Engine& eng) {
  for (ShapeGrow* grow : eng.scene().findAll<ShapeGrow>())
    if (auto* shape = grow->getComponent<Shape>(); grow->IsThrown() && shape && shape->IsMoving()) return false;
  return true;
}

ShapeGrow* heldShape(engine::Engine& eng) {
  for (ShapeGrow* grow : eng.scene().findAll<ShapeGrow>())
    if (!grow->IsThrown()) return grow;
  return nullptr;
}

// One attempt on a live engine.
class Attempt {
 public:
  Attempt(engine::Engine& eng, const LookingOptions& options, std::mt19937& rng)
      : eng_(eng), options_(options), rng_(rng) {}

  // Plays until the level ends or the player gives up; the presses made.
  int play() {
    machine_ = eng_.scene().find<GameStateMachine>();
    line_ = eng_.scene().find<CheckFullLine>();
    if (auto* physics = eng_.get<engine::Physics2D>()) gravity_ = std::max(1.0f, -physics->gravity().y);
    auto queue = std::make_unique<engine::QueuedInputBackend>();
    input_ = queue.get();
    eng_.get<engine::Input>()->setBackend(std::move(queue));
    while (running() && presses_ < options_.maxPresses) {
      waitForRest();
      if (!running()) break;
      wait(uniform(kReactionMin, kReactionMax));
      if (!running()) break;
      press();
    }
    if (running()) wait(kSettleMax + 3.0);  // the last shapes come to rest and the level decides
    return presses_;
  }

  GameState state() const { return machine_ ? machine_->CurrentState() : GameState::Pregame; }
  bool lostOnFillLine() const { return state() == GameState::Lose && line_ && line_->TimeIsUp(); }
  int64_t frames() const { return frames_; }

 private:
  double now() const { return eng_.time().time(); }
  double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }
  bool running() const { return !ended(state()) && now() < options_.giveUpSeconds && !eng_.quitRequested(); }
  void step() {
    eng_.frame(false);
    ++frames_;
  }
  void wait(double seconds) {
    const double until = now() + seconds;
    while (running() && now() + 1e-9 < until) step();
  }
  void waitForRest() {
    // A shape just let go has not picked up speed yet: it is watched falling first.
    wait(kFallWatch);
    const double until = now() + kSettleMax;
    // A shape in the fill line blocks presses: the player waits for it to leave as well.
    while (running() && now() < until && (!shapesAtRest(eng_) || (line_ && line_->ShapesNumber() > 0))) step();
  }
  // The point over the cup's opening farthest from whatever lies between the spawners and the
  // rim (pegs, bars, shapes caught on them), for a shape that spans `reach` either side; the
  // cup's middle when nothing is in the way.
  float clearestDrop(const CupView& cup, float reach, float fallFrom) const {
    struct Span {
      float x, half;
    };
    std::vector<Span> inTheWay;
    for (engine::Collider* c : eng_.scene().findAll<engine::Collider>()) {
      if (c->isTrigger()) continue;
      const engine::SceneObject& o = c->gameObject();
      const glm::vec3 p = o.transform().position();
      if (p.y <= cup.top || p.y > fallFrom + 0.5f) continue;
      if (o.getComponentInParent<BaseCupSquareCalculator>()) continue;  // the cup's own walls
      if (auto* shape = o.getComponent<Shape>(); shape && shape->IsMoving()) continue;
      const float half = reachOf(o);
      if (half > 3) continue;  // a wall or floor of the play field
      inTheWay.push_back({p.x, half});
    }
    const float lo = cup.centre.x - std::max(0.0f, cup.width / 2 - reach);
    const float hi = cup.centre.x + std::max(0.0f, cup.width / 2 - reach);
    float best = cup.centre.x, bestClear = -1e9f;
    for (int i = 0; i <= 20; ++i) {
      const float x = lo + (hi - lo) * static_cast<float>(i) / 20;
      float clear = 1e9f;
      for (const Span& s : inTheWay) clear = std::min(clear, std::abs(x - s.x) - s.half);
      clear = std::min(clear, reach + 0.5f);  // clear enough: then nearest the middle
      if (clear > bestClear + 1e-4f || (std::abs(clear - bestClear) <= 1e-4f && std::abs(x - cup.centre.x) < std::abs(best - cup.centre.x)))
        best = x, bestClear = clear;
    }
    return best;
  }

  glm::vec2 pixel(glm::vec2 world) const {
    engine::Camera* camera = engine::Camera::main(eng_);
    return camera ? camera->worldToScreen(glm::vec3(world, 0)) : glm::vec2(0);
  }

  void press() {
    std::vector<CupView> cups = lookAtCups(eng_);
    if (cups.empty()) return wait(1.0);
    size_t target = 0;
    for (size_t i = 1; i < cups.size(); ++i)
      if (cups[i].need > cups[target].need) target = i;
    if (cups[target].need <= 0) return wait(1.0);  // every cup full: it waits for the win

    // Where the cup will be when the shape arrives: its drift over a short look, carried on
    // over the hold and the fall.
    const glm::vec2 before = cups[target].centre;
    wait(0.1);
    if (!running()) return;
    cups = lookAtCups(eng_);
    if (target >= cups.size()) return;
    const CupView& cup = cups[target];
    const float drift = (cup.centre.x - before.x) / 0.1f;

    const std::vector<ShapeSpawnStarter*> spawners = eng_.scene().findAll<ShapeSpawnStarter>();
    if (spawners.empty()) return wait(1.0);
    const float fallFrom = spawners.front()->gameObject().transform().position().y;
    const double fall = std::sqrt(2.0 * std::max(0.1f, fallFrom - cup.top) / gravity_);
    const float reach = std::min(kFitShare * cup.width / 2, lastReach_);  // of the last shape, as it spun
    float aimX = clearestDrop(cup, reach, fallFrom) + drift * static_cast<float>(lastHold_ + fall);

    // The spawner circle that reaches nearest that point, pressed a little inside its rim.
    ShapeSpawnStarter* best = nullptr;
    glm::vec2 at{0};
    float bestMiss = 0;
    for (ShapeSpawnStarter* s : spawners) {
      const glm::vec2 c(s->gameObject().transform().position());
      const float r = 0.8f * s->SpawnerRadius();
      const glm::vec2 p(std::clamp(aimX, c.x - r, c.x + r), c.y);
      const float miss = std::abs(p.x - aimX);
      if (!best || miss < bestMiss) best = s, at = p, bestMiss = miss;
    }
    at.x += static_cast<float>(uniform(-kAim, kAim));
    at.y += static_cast<float>(uniform(-kAim, kAim));

    input_->press(pixel(at));
    ++presses_;
    const double down = now();
    const double releaseError = uniform(-kTiming, kTiming);
    step();
    step();
    // Handles: the shape may be gone in any frame (the level lost, say).
    const engine::Ref<ShapeGrow> grow = heldShape(eng_);
    if (!grow) {  // the press was refused (fill line, a window): let go and look again
      input_->release(pixel(at));
      step();
      return;
    }
    const engine::Ref<Shape> shape = grow->getComponent<Shape>();
    const float wantArea = cup.need * 1.05f;
    const float maxWidth = kFitShare * cup.width;
    // It lets go when the shape is big enough, judged `releaseError` seconds late or early:
    // late from what it saw then, early from the growth it sees.
    struct Seen {
      double t;
      float area, width;
    };
    std::deque<Seen> seen;
    double stalledSince = -1;
    while (running() && grow && shape) {
      const Seen s{now(), shape->Area(), lyingWidthOf(grow->gameObject())};
      const bool stalled = !seen.empty() && s.area <= seen.back().area + 1e-5f;
      stalledSince = stalled ? (stalledSince < 0 ? s.t : stalledSince) : -1;
      seen.push_back(s);
      Seen judged = s;
      if (releaseError > 0) {
        for (const Seen& e : seen)
          if (e.t <= s.t - releaseError) judged = e;
      } else if (seen.size() >= 2) {
        const Seen& p = seen[seen.size() - 2];
        const double dt = std::max(1e-6, s.t - p.t);
        judged.area = s.area + static_cast<float>((s.area - p.area) / dt * -releaseError);
        judged.width = s.width + static_cast<float>((s.width - p.width) / dt * -releaseError);
      }
      const bool bigEnough = judged.area >= wantArea || judged.width >= maxWidth;
      const bool stoppedGrowing = stalledSince >= 0 && s.t - stalledSince >= 0.15 + std::abs(releaseError);
      if (bigEnough || stoppedGrowing || s.t - down > 3.0) break;
      step();
    }
    lastHold_ = now() - down;
    if (grow) lastReach_ = reachOf(grow->gameObject());
    input_->release(pixel(at));
    step();
  }

  engine::Engine& eng_;
  const LookingOptions& options_;
  std::mt19937& rng_;
  GameStateMachine* machine_ = nullptr;
  CheckFullLine* line_ = nullptr;
  engine::QueuedInputBackend* input_ = nullptr;
  float gravity_ = 9.81f;
  int presses_ = 0;
  int64_t frames_ = 0;
  double lastHold_ = 0.6;
  float lastReach_ = 0.6f;
};

}  // namespace

double LookingResult::shareWithin(int par) const {
  if (!attempts) return 0;
  return static_cast<double>(std::count_if(winPresses.begin(), winPresses.end(), [par](int p) { return p <= par; })) /
         attempts;
}

LookingRun::LookingRun(LevelPlayer& player, const Layout& layout, const LookingOptions& options)
    : player_(player), options_(options), rng_(options.seed * 2246822519u + player.setup().seed * 3266489917u + 11) {
  // A guide panel is clicked away as a person would, before the first look.
  if (!layout.guideButton.empty()) click_ = "{\"events\": [{\"t\": 0.3, \"click\": \"" + layout.guideButton + "\"}]}";
}

bool LookingRun::playOne(std::string& error) {
  if (done()) return true;
  QuietLog quiet;
  auto eng = player_.start(click_, error);
  if (!eng) return false;
  auto* machine = eng->scene().find<GameStateMachine>();
  int64_t frames = 0;
  while (machine && machine->CurrentState() == GameState::Pregame && eng->time().time() < 5.0) {
    eng->frame(false);
    ++frames;
  }
  Attempt attempt(*eng, options_, rng_);
  const int presses = attempt.play();
  ++result_.attempts;
  if (attempt.state() == GameState::Win) {
    ++result_.wins;
    result_.winPresses.push_back(presses);
  } else if (attempt.lostOnFillLine()) {
    ++result_.fillLineLosses;
  } else if (!ended(attempt.state())) {
    ++result_.gaveUp;
  }
  player_.countFrames(frames + attempt.frames());
  eng->shutdown();
  return true;
}

bool playLooking(LevelPlayer& player, const LookingOptions& options, LookingResult& out, std::string& error) {
  Layout layout;
  if (!player.inspect(layout, error)) return false;
  LookingRun run(player, layout, options);
  while (!run.done())
    if (!run.playOne(error)) return false;
  out = run.result();
  return true;
}

}  // namespace cupful::app
