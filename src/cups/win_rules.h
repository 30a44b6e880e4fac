#pragma once
/// @file
/// The rules that end a level and the scene-wide view of the cups:
///  - CheckFullLine, the fill line: a trigger area in which each shape has checkTime seconds;
///    when time runs out the level is lost. CheckFullLineTimeText shows the countdown.
///  - FillAllCupsToWin: the level is won at the full report of the last cup.
///  - CupSquareCalculatorProvider: sums the cups' areas and forwards each change of them.

#include <string>
#include <vector>

#include "levels/level_seams.h"
#include "platform/scene/component.h"
#include "platform/scene/event.h"
#include "platform/scene/handle.h"
#include "shapes/spawn_seams.h"

namespace engine {
class Collider;
class SceneObject;
}  // namespace engine

namespace cupful {

class BaseCupSquareCalculator;
class GameStateMachine;
class Shape;

/// One entry of a shape's collider into the fill line.
struct ShapeTracker {
  engine::Ref<Shape> shape;
  /// Seconds after the line's first frame at which it entered.
  double timeOnEnter = 0;
};

/// The fill line. Its object carries a trigger area, usually across the top of the cups.
/// While a shape is inside, no cup reports full and no press spawns (IFillLineState).
class CheckFullLine : public engine::Component, public IFillLineState {
 public:
  // --- Authored ---
  /// How long a shape may stay inside, seconds.
  double checkTime = 3;
  /// "loseReason": why the level was lost, for the lose window.
  std::string loseReason = "A shape stayed in the red band\ntoo long.";

  /// The least time left over the shapes inside, seconds; 0 while none is inside and after the
  /// time has run out. Recomputed every frame.
  double ShapeTimeLeft() const { return shapeTimeLeft_; }
  double CheckTime() const { return checkTime; }
  /// Number of trackers inside (a shape with several colliders inside counts once per collider).
  int ShapesNumber() const override { return static_cast<int>(shapesInside.size()); }
  /// The trackers in order of entry.
  const std::vector<ShapeTracker>& ShapesInside() const { return shapesInside; }
  /// True once the time has run out (the line is then inert for the rest of the scene).
  bool TimeIsUp() const { return timeIsUp; }
  /// The shape whose time ShapeTimeLeft follows (the earliest entry still inside); after the
  /// time has run out, the one whose time ran out. Empty while the line is empty.
  Shape* ShapeWithLeastTime() const { return leastTimeShape_.get(); }

  /// Raised once, when the time runs out, with the shape of the last tracker (the most recent
  /// entry still inside, not necessarily the one whose time ran out). Every cup takes its area
  /// off. Subscribers that are components pass themselves as owner.
  engine::Event<Shape*> TimeWasUp;

  /// Notes the game clock and finds the scene's GameStateMachine.
  void start() override;
  /// A body whose object carries a Shape adds a tracker.
  void onTriggerEnter(engine::Collider& other) override;
  /// Every tracker of that shape is removed.
  void onTriggerExit(engine::Collider& other) override;
  /// Recomputes ShapeTimeLeft and, when it reaches 0, raises TimeWasUp and writes Lose.
  void update() override;

 private:
  void OnTimeUp(Shape* lastShape);

  double shapeTimeLeft_ = 0;
  engine::Ref<Shape> leastTimeShape_;
  std::vector<ShapeTracker> shapesInside;
  double timeSinceSceneLoad = 0;
  bool timeIsUp = false;
  engine::Ref<GameStateMachine> gameStateMachine;
};

/// Shows the fill line's countdown while a shape has been inside for more than 0.3 s; hidden
/// otherwise (its text component is disabled).
class CheckFullLineTimeText : public engine::Component {
 public:
  /// Seconds at the start of a stay during which the countdown stays hidden.
  static constexpr double HiddenAtStart = 0.3;

  // --- Authored ---
  /// The object whose text shows the countdown: its UI Text, or else its world TextMesh.
  engine::Ref<engine::SceneObject> textMesh;
  /// The fill line it reads. Without one it does nothing.
  engine::Ref<CheckFullLine> checkFullLine;

  void update() override;
};

/// Wins the level when every cup of the scene has reported full. One per level scene.
class FillAllCupsToWin : public engine::Component {
 public:
  // --- Authored ---
  /// Seconds between its first frame and the moment it collects the cups.
  double checkDelay = 0.1;

  /// Collects every cup of the scene (ordinary and open) and listens to their full reports.
  /// Normally run by its own delayed call; a cup that reported before is never counted.
  void Init();
  /// Cups collected by Init and how many have reported full since.
  size_t CupCount() const { return cups.size(); }
  int FilledCups() const { return filledCups; }

  /// Finds the machine and schedules Init, bound to its own object.
  void start() override;

 private:
  void CheckForWin();
  engine::Ref<GameStateMachine> gameStateMachine;
  std::vector<engine::Ref<BaseCupSquareCalculator>> cups;
  int filledCups = 0;
};

/// The scene's cups as one: sums of their areas (ICupTotals, read by the level) and one event
/// for every change of any cup's area. Inert until its delayed Init. One per level scene.
class CupSquareCalculatorProvider : public engine::Component, public ICupTotals {
 public:
  // --- Authored ---
  /// Seconds between being enabled and collecting the cups.
  double checkDelay = 0.1;

  /// Raised with the change of each cup's stored area (each cup's ScoreChanged, forwarded).
  engine::Event<float> ScoreChanged;

  /// Sum of CupSquare over the collected cups (0 before Init).
  float CupsSquare() const override;
  /// Sum of the counted (capped) ShapesSquare over the collected cups.
  float ShapesSquare() const;

  /// Collects every cup of the scene and forwards their ScoreChanged. Normally run by the
  /// delayed call of onEnable(); running it again does not forward twice.
  void Init();

  /// Schedules Init after checkDelay, bound to this component (dropped if it goes first).
  void onEnable() override;
  /// Stops forwarding, and drops an Init that is still waiting (a later enable schedules it
  /// again), so a disabled provider forwards nothing.
  void onDisable() override;

 private:
  void InvokeChange(float delta) { ScoreChanged.raise(delta); }
  void Unsubscribe();
  std::vector<engine::Ref<BaseCupSquareCalculator>> cups;
  std::vector<engine::SubscriptionToken> tokens_;
  engine::TimerId initTimer_ = 0;
};

}  // namespace cupful
