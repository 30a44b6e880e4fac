/*
 * Turns presses, or a timer, into calls to the spawner on the same object. Each frame
 * ShapeSpawnStarter passes its level-wide gates, reads mouse and touch, and funnels both into
 * TrySpawnShape(), which holds the remaining refusals and the counters. ShapeSpawnProvider reaches
 * into the starters to switch canSpawn: a held ShapeGrow turns it off and turns it back on just
 * before the throw. AutoSpawner shares only the base class and ignores these gates.
 */
#include "shapes/spawn_starter.h"

#include <glm/glm.hpp>

#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/scene/engine.h"
#include "platform/tween/tween_list.h"
#include "shapes/spawner.h"

namespace cupful {

void BaseSpawnStarter::awake() {
  spawner = getComponent<BaseSpawner>();
  onAwake();
}

void BaseSpawnStarter::SpawnObject() {
  if (BaseSpawner* s = spawner.get()) s->SpawnObject();
}

// --- ShapeSpawnStarter ---

void ShapeSpawnStarter::start() {
  checkFullLine = scene().find<IFillLineState>();
  gameStateMachine = scene().find<GameStateMachine>();
  ad = scene().find<IAdState>();
  const double now = engine().time().time();
  timeFromStart = now;
  // Counted once, here: starters that appear or vanish later don't change whether the circle is
  // enforced.
  isOneShapeSpawnerExists = scene().findAll<ShapeSpawnStarter>().size() == 1;
  timeToNextSpawn = now;
}

void ShapeSpawnStarter::update() {
  if (const IAdState* a = ad.get(); a && a->AdStarted()) return;
  if (const GameStateMachine* m = gameStateMachine.get()) {
    const GameState s = m->CurrentState();
    if (s == GameState::Win || s == GameState::Lose) return;
  }
  const double now = engine().time().time();
  if (now - timeFromStart < MinTimeFromStartToAllowSpawn) return;
  const engine::Input* input = engine().get<engine::Input>();
  if (!input || input->pointerOverUI()) return;  // both steps ignore presses over the interface
  // Both steps share timeToNextSpawn. A hold attempt by the mouse step moves it past now, so with
  // a positive delay the touch step makes no second hold attempt in the same frame.
  MouseInput(*input, now);
  TouchInput(*input, now);
}

void ShapeSpawnStarter::MouseInput(const engine::Input& input, double now) {
  if (input.primaryDown()) {
    // Only this path raises an answer; the results of holds and finger lifts are dropped.
    if (const std::optional<PressAnswer> answer = TrySpawnShape(SpawnKind::Tap, now)) PressAnswered.raise(*answer);
  } else if (input.primaryHeld() && now > timeToNextSpawn) TrySpawnShape(SpawnKind::Hold, now);
}

void ShapeSpawnStarter::TouchInput(const engine::Input& input, double now) {
  const int touches = input.touchCount();
  // Fingers lifted one by one (2, 1, 0) count as a tap at the last step, but 2 to 0 within one
  // frame does not, as the previous number is then 2.
  if (previousTouchNumber == 1 && touches == 0) {  // the only finger was just lifted
    TrySpawnShape(SpawnKind::Tap, now);
    previousTouchNumber = 0;
    return;
  }
  previousTouchNumber = touches;
  if (touches >= 1 && now > timeToNextSpawn) TrySpawnShape(SpawnKind::Hold, now);
}

std::optional<PressAnswer> ShapeSpawnStarter::TrySpawnShape(SpawnKind kind, double now) {
  timeToNextSpawn = now + delayToNextSpawn;  // after every attempt, whether it spawned or not
  const IFillLineState* line = checkFullLine.get();
  const bool fillLineClear = !line || line->ShapesNumber() == 0;
  const bool inside = IsClickInsideSpawner();
  // The order decides the answer: switched off gives none at all, and a busy fill line is reported
  // even for a press outside the circle.
  if (!canSpawn) return std::nullopt;
  if (!fillLineClear) return PressAnswer::FillLineBusy;
  if (!isOneShapeSpawnerExists && !inside) return PressAnswer::OutsideCircle;
  // Counted before the spawn, so ObjectSpawned subscribers see totals that include this one. An
  // attempt for which the spawner makes no object is counted too.
  ++(kind == SpawnKind::Tap ? countOfTaps_ : countOfHolds_);
  SpawnObject();
  return inside ? PressAnswer::Spawned : PressAnswer::SpawnedAtCentre;
}

std::optional<glm::vec3> ShapeSpawnStarter::PressPoint() const {
  const engine::Input* input = engine().get<engine::Input>();
  engine::Camera* camera = engine::Camera::main(engine());
  if (!input || !camera) return std::nullopt;
  const glm::vec3 world = camera->screenToWorld(input->pointerPosition());
  // The depth from the camera is discarded so that the point lies on the z = 0 plane.
  return glm::vec3(world.x, world.y, 0.0f);
}

bool ShapeSpawnStarter::IsClickInsideSpawner() const {
  const std::optional<glm::vec3> press = PressPoint();
  // The starter's own depth counts: one at z = 2 with radius 1 can't be hit, since the distance is
  // at least 2.
  return press && glm::distance(transform().position(), *press) <= spawnerRadius;
}

// --- ShapeSpawnProvider ---

void ShapeSpawnProvider::awake() {
  spawners.clear();
  for (ShapeSpawnStarter* s : scene().findAll<ShapeSpawnStarter>()) spawners.emplace_back(s);
}

void ShapeSpawnProvider::CanSpawn(bool value) {
  for (const auto& s : spawners)
    if (ShapeSpawnStarter* starter = s.get()) starter->canSpawn = value;
}

// Taking the getter as a member pointer lets both totals share one loop.
int ShapeSpawnProvider::Sum(int (ShapeSpawnStarter::*count)() const) const {
  int n = 0;
  for (const auto& s : spawners)
    if (const ShapeSpawnStarter* starter = s.get()) n += (starter->*count)();
  return n;
}

// --- AutoSpawner ---

void AutoSpawner::start() { timeToNextSpawn = engine().time().time() + delayBetweenSpawns; }

void AutoSpawner::update() {
  const double now = engine().time().time();
  if (now <= timeToNextSpawn) return;
  if (spawnsNumber == -1) {
    SpawnObject();
  } else if (spawnedNumber < spawnsNumber) {
    SpawnObject();
    ++spawnedNumber;
  }
  // Measured from this frame, not from the due time, so there is no catching up: with a delay of
  // 1, a spawn due at 1.0 but made at 1.02 puts the next at 2.02.
  timeToNextSpawn = now + delayBetweenSpawns;
}

// --- SpawnerHint ---

void SpawnerHint::update() {
  const engine::Input* input = engine().get<engine::Input>();
  if (!input || !(input->primaryHeld() || input->touchCount() >= 1)) return;
  if (engine::TweenList* anim = hideAnim.get()) {
    // Pausing must come first, or it would also stop the "Hide" tweens just started.
    anim->pauseAll();
    anim->play("Hide");
  }
  if (engine::Component* text = hintText.get()) text->gameObject().setActive(false);
}

}  // namespace cupful
