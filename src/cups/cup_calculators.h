#pragma once
/// @file
/// Cup calculators: the area of the shapes a cup holds, every change of it, the one report that
/// the cup is full, and the payment of the counted area into the money when the level ends.
///
/// CupSquareCalculator is the ordinary cup (it counts the shapes entering and leaving its
/// trigger area); CupExpandedSquareCalculator is the open cup (it counts every resting shape of
/// the scene's spawner, wherever it lies). Both derive from BaseCupSquareCalculator, which the
/// win rule, the provider, the bar and the points text find by type.

#include <unordered_map>
#include <vector>

#include "core/game_state_machine.h"
#include "platform/scene/event.h"
#include "platform/scene/handle.h"

namespace engine {
class Collider;
class SceneObject;
}  // namespace engine

namespace cupful {

class CheckFullLine;
class PlayerDB;
class Shape;
class BaseSpawner;

/// Base of both cups; not used on its own (not registered for scene files).
class BaseCupSquareCalculator : public GameStateListener {
 public:
  // --- Authored ---
  /// Share of the cup's area that must be filled (1 = all of it).
  float squareFactor = 1;
  /// The cup's area, world square units (computed when the level is made).
  float precalculatedCupSquare = 0;

  /// The required area and the cap of the counted area: precalculatedCupSquare × squareFactor.
  float CupSquare() const { return precalculatedCupSquare * squareFactor; }
  /// The counted area: the stored area, capped at CupSquare().
  float ShapesSquare() const;
  /// Stores `value`. Unless it is approximately equal to the stored area, ScoreChanged is raised
  /// first with (value − stored area) — the difference of stored values, not of counted ones.
  void ShapesSquare(float value);
  /// The stored area, uncapped (0 at the start of the scene, never reset).
  float StoredSquare() const { return shapesSquare; }
  /// True once the full report has been made (it is made at most once).
  bool WasFull() const { return wasFull; }
  /// The shapes that count for this cup, in the order they were added (entries of destroyed
  /// shapes read empty).
  const std::vector<engine::Ref<Shape>>& Shapes() const { return shapes; }

  /// Raised with each real change of the stored area. Subscribers that are components pass
  /// themselves as owner.
  engine::Event<float> ScoreChanged;
  /// Raised once, when the cup becomes full (counted area reached, nothing listed moving, the
  /// fill line empty).
  engine::Event<> IsFull;

  /// Run by the fill line's TimeWasUp, in every cup of the scene: a cup that counts `failShape`
  /// drops it from its list and subtracts its area from the counted area; any other cup, and a
  /// null shape, change nothing.
  void RemoveFailShapeSquare(Shape* failShape);

  /// Finds the scene's PlayerDB and CheckFullLine and listens to the line's TimeWasUp, then
  /// runs onCupEnabled(). Final so that no subclass can skip it.
  void onEnabled() final;
  /// Stops listening to the line, then runs onCupDisabled().
  void onDisabled() final;

 protected:
  /// Run at the end of onEnabled() and onDisabled().
  virtual void onCupEnabled() {}
  virtual void onCupDisabled() {}
  /// The counted area has reached the required area.
  bool IsCupFull() const { return CupSquare() <= ShapesSquare(); }
  /// Raises IsFull.
  void SetToFull();
  /// The full check shared by both cups: when the cup is full, has not reported yet, the fill
  /// line (if any) is empty and no listed shape moves, raises IsFull and remembers it.
  void CheckFull();
  /// Writes the counted area plus `area` (negative to take a shape out). Every single-shape
  /// change starts from the counted, capped area, so an overflow above CupSquare() is forgotten.
  void AddToCounted(float area) { ShapesSquare(ShapesSquare() + area); }
  /// Takes the first entry of `shape` off the list; false when it was not there.
  bool DropShape(const Shape* shape);

  /// Both outcomes pay: the counted area, fraction dropped, is added to the money (a counted
  /// area below 1 pays nothing; a cup never takes coins).
  void OnGameWin() override { PayCountedArea(); }
  void OnGameLose() override { PayCountedArea(); }

  engine::Ref<PlayerDB> playerDb;
  engine::Ref<CheckFullLine> checkFullLine;
  std::vector<engine::Ref<Shape>> shapes;
  float shapesSquare = 0;
  bool wasFull = false;

 private:
  void PayCountedArea();
  engine::SubscriptionToken timeUpToken_ = 0;
};

/// The ordinary cup. Its object carries a trigger area covering the inside of the cup (and
/// usually the static walls).
class CupSquareCalculator : public BaseCupSquareCalculator {
 public:
  /// Raised when a body with an area (IHaveSquare) enters the cup.
  engine::Event<> ShapeEnter;

  /// A body whose object has an IHaveSquare adds its area at this moment and its Shape to the
  /// list, then ShapeEnter is raised.
  void onTriggerEnter(engine::Collider& other) override;
  /// Such a body gives back the area it added when it entered (its area may have changed since,
  /// say by a new parent's scale) and leaves the list; one whose area the cup already gave back
  /// (a failed shape at the fill line's time-up) gives back nothing more.
  void onTriggerExit(engine::Collider& other) override;
  /// The full check, every frame.
  void update() override;

 private:
  // The area each body inside added, one entry per entry not yet left.
  std::unordered_map<const engine::SceneObject*, std::vector<float>> entered_;
};

/// The open cup: counts every shape of the scene's first spawner that has come to rest, wherever
/// it is: thrown, and found not moving and touching something (a solid collider) at every
/// recount for RestTime seconds. A shape is still on the frame it is let go, before it falls:
/// only what lies on something counts. Recounts ("UpdateAreas") and checks for full ("CheckForFull") every
/// 0.1 s of game clock, first 0.1 s after it is first enabled, for the life of the component.
class CupExpandedSquareCalculator : public BaseCupSquareCalculator {
 public:
  /// Period and first delay of both repeating calls, seconds.
  static constexpr double RepeatPeriod = 0.1;
  /// Seconds a shape must have been still before it counts.
  static constexpr double RestTime = 0.3;

  /// Lists the Shape of a spawned object (once: a pooled copy handed out again is not listed
  /// twice). Objects without a Shape are ignored.
  void AddShape(engine::SceneObject* shapeObj);
  /// Writes the sum of the areas of the listed shapes that do not move.
  void UpdateAreas();
  /// The full check.
  void CheckForFull() { CheckFull(); }

 protected:
  /// Finds the scene's first BaseSpawner and listens to its ObjectSpawned; starts the repeating
  /// calls (once).
  void onCupEnabled() override;
  void onCupDisabled() override;

 private:
  engine::Ref<BaseSpawner> shapeSpawner;
  engine::SubscriptionToken spawnToken_ = 0;
  // When each listed shape was first found still in its current spell of rest.
  std::unordered_map<const Shape*, double> stillSince_;
};

}  // namespace cupful
