/*
 * Keeps the area of the shapes in a cup, signals when the cup is full and pays the area out as
 * coins. The base class holds the shape list, the total and the full check. CupSquareCalculator
 * changes the total as colliders enter and leave, while CupExpandedSquareCalculator recomputes it
 * on a timer from spawned shapes that have come to rest. In both, a shape whose time ran out at
 * the fill line leaves the list.
 */
#include "cups/cup_calculators.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "cups/cup_text.h"
#include "cups/win_rules.h"
#include "levels/player_db.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/scene/engine.h"
#include "shapes/shape.h"
#include "shapes/spawner.h"

namespace cupful {

// ---------------------------------------------------------------- BaseCupSquareCalculator

float BaseCupSquareCalculator::ShapesSquare() const { return std::min(shapesSquare, CupSquare()); }

// ScoreChanged is raised before the new value is stored, so a handler that reads ShapesSquare()
// still gets the old total. The difference is not capped by the cup: going from 3 to 5 in a cup of
// 4 raises 2, though the getter moves only from 3 to 4.
void BaseCupSquareCalculator::ShapesSquare(float value) {
  if (!AreasApproximatelyEqual(value, shapesSquare)) ScoreChanged.raise(value - shapesSquare);
  shapesSquare = value;
}

void BaseCupSquareCalculator::onEnabled() {
  playerDb = scene().find<PlayerDB>();
  checkFullLine = scene().find<CheckFullLine>();  // optional: the menu's cup has no fill line
  if (CheckFullLine* line = checkFullLine.get())
    timeUpToken_ = line->TimeWasUp.subscribe(this, [this](Shape* s) { RemoveFailShapeSquare(s); });
  onCupEnabled();
}

void BaseCupSquareCalculator::onDisabled() {
  if (CheckFullLine* line = checkFullLine.get()) line->TimeWasUp.unsubscribe(timeUpToken_);
  timeUpToken_ = 0;
  onCupDisabled();
}

void BaseCupSquareCalculator::RemoveFailShapeSquare(Shape* failShape) {
  // Only the cup that counted the shape gives its area back: any other cup never held it.
  if (!failShape || !DropShape(failShape)) return;
  AddToCounted(-failShape->Area());
}

// Removes one entry only. A shape can be listed more than once, because onTriggerEnter adds an
// entry at each entry.
bool BaseCupSquareCalculator::DropShape(const Shape* shape) {
  auto it = std::find(shapes.begin(), shapes.end(), shape);
  if (it == shapes.end()) return false;
  shapes.erase(it);
  return true;
}

void BaseCupSquareCalculator::SetToFull() { IsFull.raise(); }

void BaseCupSquareCalculator::CheckFull() {
  if (!IsCupFull()) return;
  if (wasFull) return;
  if (const CheckFullLine* line = checkFullLine.get(); line && line->ShapesNumber() > 0) return;
  // One moving shape puts the signal off to a later call. Refs whose shape is gone are passed
  // over.
  for (auto it = shapes.rbegin(); it != shapes.rend(); ++it)
    if (const Shape* s = it->get(); s && s->IsMoving()) return;
  SetToFull();
  wasFull = true;
}

void BaseCupSquareCalculator::PayCountedArea() {
  PlayerDB* db = playerDb.get();
  if (!db) {
    engine::Log::warning("Cup '" + gameObject().name() + "': no PlayerDB in the scene, the area in it is not paid");
    return;
  }
  const float counted = ShapesSquare();
  // Checked before the cast, since converting NaN or a float beyond int's range is undefined. The
  // 1e9 limit fits in a 32-bit int.
  if (!std::isfinite(counted) || std::fabs(counted) > 1e9f) {
    engine::Log::error("Cup '" + gameObject().name() + "': the counted area is out of range, nothing is paid");
    return;
  }
  // The cast drops the fraction, towards zero. A cup pays; it never takes coins back.
  const int coins = static_cast<int>(counted);
  // An area of 12.9 pays 12 coins; 0.7 or a negative area pays nothing.
  if (coins > 0) db->AddMoney(coins);
}

// ---------------------------------------------------------------- CupSquareCalculator

void CupSquareCalculator::onTriggerEnter(engine::Collider& other) {
  engine::SceneObject& o = other.gameObject();
  const IHaveSquare* square = o.getComponent<IHaveSquare>();
  if (!square) return;
  const float area = square->Area();
  // The area is kept as it was on entry, so the exit takes off the same amount even if the shape's
  // size has changed: in at 2.0 and grown to 2.5, it still gives back 2.0.
  entered_[&o].push_back(area);
  AddToCounted(area);
  if (Shape* s = o.getComponent<Shape>()) shapes.emplace_back(s);
  ShapeEnter.raise();
}

void CupSquareCalculator::onTriggerExit(engine::Collider& other) {
  engine::SceneObject& o = other.gameObject();
  const IHaveSquare* square = o.getComponent<IHaveSquare>();
  if (!square) return;
  const auto it = entered_.find(&o);
  if (it == entered_.end()) return;  // never counted here
  const float area = it->second.back();
  it->second.pop_back();
  // Erasing emptied lists keeps back() above valid: an object found in the map has at least one
  // area.
  if (it->second.empty()) entered_.erase(it);
  // The entry is popped before this check, so the map stays in step with the colliders even when
  // RemoveFailShapeSquare has already taken the area off.
  if (const Shape* s = o.getComponent<Shape>(); s && !DropShape(s)) return;  // already given back
  AddToCounted(-area);
}

void CupSquareCalculator::update() { CheckFull(); }

// ---------------------------------------------------------------- CupExpandedSquareCalculator

void CupExpandedSquareCalculator::onCupEnabled() {
  shapeSpawner = scene().find<BaseSpawner>();
  if (BaseSpawner* spawner = shapeSpawner.get())
    spawnToken_ = spawner->ObjectSpawned.subscribe(this, [this](engine::SceneObject* o) { AddShape(o); });
  // Started once: they keep running while the cup is disabled, as repeating calls do.
  engine::Timers& timers = engine().timers();
  // onCupEnabled runs at each enabling, so without the pending check the timers would double up.
  if (!timers.isPending(this, "UpdateAreas"))
    invokeRepeating("UpdateAreas", RepeatPeriod, RepeatPeriod, [this] { UpdateAreas(); });
  if (!timers.isPending(this, "CheckForFull"))
    invokeRepeating("CheckForFull", RepeatPeriod, RepeatPeriod, [this] { CheckForFull(); });
}

void CupExpandedSquareCalculator::onCupDisabled() {
  if (BaseSpawner* spawner = shapeSpawner.get()) spawner->ObjectSpawned.unsubscribe(spawnToken_);
  spawnToken_ = 0;
}

void CupExpandedSquareCalculator::AddShape(engine::SceneObject* shapeObj) {
  Shape* s = shapeObj ? shapeObj->getComponent<Shape>() : nullptr;
  if (!s) return;
  if (std::find(shapes.begin(), shapes.end(), s) != shapes.end()) return;
  shapes.emplace_back(s);
}

// Builds the total afresh each time, so a shape that moves again or is gone drops out without a
// subtraction. Its rest then starts over: still since 10, moved, and still again at 14, it counts
// from 14.
void CupExpandedSquareCalculator::UpdateAreas() {
  const double now = engine().time().time();
  std::unordered_map<const Shape*, double> still;  // only the shapes still now, so none goes stale
  float sum = 0;
  for (const auto& ref : shapes) {
    const Shape* s = ref.get();
    if (!s || s->IsMoving()) continue;
    // Still and touching something: let go in the air, a shape is still for an instant too.
    if (const auto* body = s->getComponent<engine::Rigidbody2D>(); body && !body->isTouching()) continue;
    const auto seen = stillSince_.find(s);
    const double since = seen == stillSince_.end() ? now : seen->second;
    still.emplace(s, since);
    // The small tolerance lets a shape count on the tick where its rest reaches RestTime, even if
    // the subtraction rounds just below it.
    if (now - since >= RestTime - 1e-9) sum += s->Area();
  }
  stillSince_ = std::move(still);
  ShapesSquare(sum);
}

}  // namespace cupful
