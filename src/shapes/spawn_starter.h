#pragma once
/// @file
/// Spawn input: presses on the play field become shapes. ShapeSpawnStarter reads the pointer
/// and the touch screen every frame and asks the spawner on its object to spawn; the scene-wide
/// ShapeSpawnProvider switches every starter on and off and sums their counts. AutoSpawner
/// spawns on a timer; SpawnerHint hides the instruction hint once the field is pressed.

#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "core/game_state_machine.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/tween/tween_list.h"
#include "shapes/spawn_seams.h"

namespace engine {
class Input;
}

namespace cupful {

class BaseSpawner;

/// What became of a fresh press (the primary button going down) on the play field, for the
/// feedback that tells the player. Presses while spawning is switched off are not answered.
enum class PressAnswer {
  Spawned,          ///< a shape started where it was pressed (or at the spawner)
  SpawnedAtCentre,  ///< the scene's only spawner took a press outside its circle: the shape starts at its centre
  FillLineBusy,     ///< refused: a shape sits in the fill line
  OutsideCircle,    ///< refused: outside this spawner's circle, with several spawners in the scene
};

/// Base of the components that ask a spawner to spawn.
class BaseSpawnStarter : public engine::Component {
 public:
  /// Engine call: finds the BaseSpawner on the same object, then runs onAwake(). Final so that
  /// no subclass can skip it.
  void awake() final;
  /// Asks the spawner to spawn (nothing without one).
  void SpawnObject();

 protected:
  /// Run at the end of awake(), once the spawner is found.
  virtual void onAwake() {}
  engine::Ref<BaseSpawner> spawner;
};

/// Turns presses into spawns, counted as taps (the press going down, or the only finger being
/// lifted) and holds (every `delayToNextSpawn` seconds while pressed). Presses are dropped while
/// an advertisement shows, after a win or a loss, during the first 0.05 s, over the user
/// interface, outside `spawnerRadius` when the scene has several starters, while a shape sits
/// in the fill line and while `canSpawn` is off.
class ShapeSpawnStarter : public BaseSpawnStarter {
 public:
  /// Seconds of game clock from one spawn attempt to the next hold attempt.
  float delayToNextSpawn = 0.3f;
  /// World units: presses farther from this starter don't count when the scene has several.
  float spawnerRadius = 1;
  /// Spawning allowed; switched by ShapeSpawnProvider::CanSpawn.
  bool canSpawn = true;
  /// Presses are ignored for this long (seconds) after the starter's first frame.
  static constexpr double MinTimeFromStartToAllowSpawn = 0.05;

  int CountOfTaps() const { return countOfTaps_; }
  int CountOfHolds() const { return countOfHolds_; }
  float SpawnerRadius() const { return spawnerRadius; }
  /// The pointer (the mouse, or the first finger) taken to world space by the main camera, at
  /// depth 0; none without a camera or input.
  std::optional<glm::vec3> PressPoint() const;
  /// Whether PressPoint() lies within `spawnerRadius` of this starter's world position (3D
  /// distance, inclusive). False without a camera or input.
  bool IsClickInsideSpawner() const;

  /// Raised for every fresh press this starter answers (see PressAnswer), in the frame's step.
  /// With several starters each answers: a press is taken when any of them spawned.
  engine::Event<PressAnswer> PressAnswered;

  void start() override;
  void update() override;

 private:
  enum class SpawnKind { Tap, Hold };
  void MouseInput(const engine::Input& input, double now);
  void TouchInput(const engine::Input& input, double now);
  /// Counts and spawns when allowed; the next hold waits `delayToNextSpawn` from `now` either way.
  /// Returns what became of the attempt; empty while spawning is switched off.
  std::optional<PressAnswer> TrySpawnShape(SpawnKind kind, double now);

  int countOfTaps_ = 0;
  int countOfHolds_ = 0;
  engine::Ref<IFillLineState> checkFullLine;
  engine::Ref<GameStateMachine> gameStateMachine;
  engine::Ref<IAdState> ad;
  double timeToNextSpawn = 0;
  int previousTouchNumber = 0;
  bool isOneShapeSpawnerExists = false;
  double timeFromStart = 0;
};

/// The scene-wide switch and counter over the ShapeSpawnStarters that exist when it is created.
class ShapeSpawnProvider : public engine::Component {
 public:
  void awake() override;
  /// Writes `canSpawn` of every starter of the list.
  void CanSpawn(bool value);
  /// Sums over the list.
  int CountOfTaps() const { return Sum(&ShapeSpawnStarter::CountOfTaps); }
  int CountOfHolds() const { return Sum(&ShapeSpawnStarter::CountOfHolds); }

 private:
  int Sum(int (ShapeSpawnStarter::*count)() const) const;
  std::vector<engine::Ref<ShapeSpawnStarter>> spawners;
};

/// Spawns every `delayBetweenSpawns` seconds, `spawnsNumber` times (-1: without end), whatever
/// the state of the level.
class AutoSpawner : public BaseSpawnStarter {
 public:
  int spawnsNumber = -1;
  float delayBetweenSpawns = 1;  ///< seconds of game clock

  void start() override;
  void update() override;

 private:
  int spawnedNumber = 0;
  double timeToNextSpawn = 0;
};

/// Hides the instruction hint on every frame the field is pressed: pauses every tween of
/// `hideAnim`, plays its tweens with id "Hide", and deactivates the object of `hintText`.
class SpawnerHint : public engine::Component {
 public:
  engine::Ref<engine::TweenList> hideAnim;
  /// The text of the hint (a UI Text or a world TextMesh); its object is switched off.
  engine::Ref<engine::Component> hintText;

  void update() override;
};

}  // namespace cupful
