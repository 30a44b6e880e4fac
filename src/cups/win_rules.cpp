/*
 * Decides how a level ends and sums the cups for others to read. The fill line stamps each shape
 * on entry, recomputes the least time left every frame and, at 0, raises TimeWasUp and then
 * reports the loss. The win rule counts full reports until they equal the cups it collected. Both
 * reach the GameStateMachine found in start(), and without one the level's state is left alone.
 */
#include "cups/win_rules.h"

#include <algorithm>

#include "core/game_state_machine.h"
#include "cups/cup_calculators.h"
#include "cups/cup_text.h"
#include "platform/physics/collider.h"
#include "platform/scene/engine.h"
#include "shapes/shape.h"

namespace cupful {

// ---------------------------------------------------------------- CheckFullLine

void CheckFullLine::start() {
  // Holds the clock reading at this line's first frame, not a duration; entry times are stored
  // relative to it.
  timeSinceSceneLoad = engine().time().time();
  gameStateMachine = scene().find<GameStateMachine>();
}

void CheckFullLine::onTriggerEnter(engine::Collider& other) {
  Shape* s = other.gameObject().getComponent<Shape>();
  if (!s) return;
  shapesInside.push_back(ShapeTracker{s, engine().time().time() - timeSinceSceneLoad});
}

void CheckFullLine::onTriggerExit(engine::Collider& other) {
  Shape* s = other.gameObject().getComponent<Shape>();
  if (!s) return;
  std::erase_if(shapesInside, [s](const ShapeTracker& t) { return t.shape == s; });
}

void CheckFullLine::update() {
  // A shape destroyed while inside leaves through onTriggerExit; drop any tracker left behind.
  std::erase_if(shapesInside, [](const ShapeTracker& t) { return !t.shape; });
  shapeTimeLeft_ = 9999;
  if (shapesInside.empty() || timeIsUp) {
    shapeTimeLeft_ = 0;
    // Kept once time is up, so FillLineShapeMarker can go on showing the shape that ran out.
    if (!timeIsUp) leastTimeShape_.reset();
    return;
  }
  const double now = engine().time().time();
  Shape* last = nullptr;
  for (const ShapeTracker& t : shapesInside) {
    // If the line started at 10 and a shape entered at 12, timeOnEnter is 2; at 13.5, with
    // checkTime 3, 3 + 2 + 10 − 13.5 leaves 1.5.
    const double left = checkTime + t.timeOnEnter + timeSinceSceneLoad - now;
    // Must precede the min below, which would make the comparison false. Being strict, it keeps
    // the earlier entry on a tie.
    if (left < shapeTimeLeft_) leastTimeShape_ = t.shape;
    shapeTimeLeft_ = std::min(shapeTimeLeft_, left);
    last = t.shape.get();
  }
  if (shapeTimeLeft_ <= 0) OnTimeUp(last);
}

void CheckFullLine::OnTimeUp(Shape* lastShape) {
  // Set first, so subscribers of TimeWasUp already see TimeIsUp() as true and update() cannot
  // raise it again.
  timeIsUp = true;
  TimeWasUp.raise(lastShape);
  if (GameStateMachine* m = gameStateMachine.get()) m->LoseBecause(loseReason);
}

// ---------------------------------------------------------------- CheckFullLineTimeText

void CheckFullLineTimeText::update() {
  const CheckFullLine* line = checkFullLine.get();
  if (!line) return;
  CupText text = CupText::on(textMesh.get());
  const double t = line->ShapeTimeLeft();
  if (t <= 0 || t > line->CheckTime() - HiddenAtStart) {
    text.setEnabled(false);
    return;
  }
  text.setEnabled(true);
  text.setText(FormatCountdown(t));
}

// ---------------------------------------------------------------- FillAllCupsToWin

void FillAllCupsToWin::start() {
  gameStateMachine = scene().find<GameStateMachine>();
  engine().timers().after(checkDelay, [this] { Init(); }, this);
}

void FillAllCupsToWin::Init() {
  for (BaseCupSquareCalculator* cup : scene().findAll<BaseCupSquareCalculator>()) {
    cups.emplace_back(cup);
    cup->IsFull.subscribe(this, [this] { CheckForWin(); });
  }
}

void FillAllCupsToWin::CheckForWin() {
  ++filledCups;
  // Counts reports, not distinct cups, so it relies on each cup raising IsFull once.
  if (static_cast<size_t>(filledCups) != cups.size()) return;
  if (GameStateMachine* m = gameStateMachine.get()) m->CurrentState(GameState::Win);
}

// ---------------------------------------------------------------- CupSquareCalculatorProvider

void CupSquareCalculatorProvider::onEnable() {
  initTimer_ = engine().timers().after(checkDelay, [this] { Init(); }, this);
}

void CupSquareCalculatorProvider::onDisable() {
  Unsubscribe();
  if (initTimer_) engine().timers().cancel(initTimer_);
  initTimer_ = 0;
}

void CupSquareCalculatorProvider::Init() {
  initTimer_ = 0;
  // Has to come before cups.clear(), because tokens_ and cups are paired by index.
  Unsubscribe();
  cups.clear();
  for (BaseCupSquareCalculator* cup : scene().findAll<BaseCupSquareCalculator>()) {
    cups.emplace_back(cup);
    tokens_.push_back(cup->ScoreChanged.subscribe(this, [this](float d) { InvokeChange(d); }));
  }
}

void CupSquareCalculatorProvider::Unsubscribe() {
  for (size_t i = 0; i < tokens_.size() && i < cups.size(); ++i)
    if (BaseCupSquareCalculator* cup = cups[i].get()) cup->ScoreChanged.unsubscribe(tokens_[i]);
  // Only the tokens go; cups stays, so the sums below still work while the provider is disabled.
  tokens_.clear();
}

float CupSquareCalculatorProvider::CupsSquare() const {
  float sum = 0;
  for (const auto& c : cups)
    if (const auto* cup = c.get()) sum += cup->CupSquare();
  return sum;
}

float CupSquareCalculatorProvider::ShapesSquare() const {
  float sum = 0;
  for (const auto& c : cups)
    if (const auto* cup = c.get()) sum += cup->ShapesSquare();
  return sum;
}

}  // namespace cupful
