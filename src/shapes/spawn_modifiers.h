#pragma once
/// @file
/// Spawn modifiers: components on a spawner's scene object that hear every spawn and adjust the
/// new object (push its 3D body, move it onto another object, move it under the finger).

#include <glm/glm.hpp>

#include "platform/scene/component.h"
#include "platform/scene/event.h"
#include "platform/scene/handle.h"
#include "platform/scene/scene_object.h"

namespace cupful {

class BaseSpawner;
class ShapeSpawnStarter;

/// Base of the modifiers. While enabled it is subscribed to the ObjectSpawned event of the
/// BaseSpawner on its own object (found at each enable), after the modifiers enabled before it.
class BaseSpawnModifier : public engine::Component {
 public:
  /// Engine calls: subscribe, then run AfterEnable(); unsubscribe. Final so that no subclass
  /// can skip them.
  void onEnable() final;
  void onDisable() final;

 protected:
  /// Runs at the end of each enable, after the subscription.
  virtual void AfterEnable() {}
  /// Adjusts a spawned object, during the spawner's SpawnObject().
  virtual void OnObjectSpawn(engine::SceneObject* instance) = 0;

  engine::Ref<BaseSpawner> spawner;

 private:
  engine::SubscriptionToken token_ = 0;
};

/// Pushes the Rigidbody3D of each spawned object with `force` and `torque` for one physics
/// step. Objects without one (the game's shapes) are left alone.
class PhysicsSpawnModifier : public BaseSpawnModifier {
 public:
  glm::vec3 force{0.0f};   ///< newtons, world axes
  glm::vec3 torque{0.0f};  ///< N·m, world axes

 protected:
  void OnObjectSpawn(engine::SceneObject* instance) override;
};

/// Moves each spawned object onto `swift`: its world position and rotation.
class PositionSpawnModifier : public BaseSpawnModifier {
 public:
  engine::Ref<engine::SceneObject> swift;

 protected:
  void OnObjectSpawn(engine::SceneObject* instance) override;
};

/// Moves each spawned object under the pointer (depth 0) when the press is inside the radius of
/// the ShapeSpawnStarter on the same object; otherwise it stays at the spawner.
class TouchPositionModifier : public BaseSpawnModifier {
 protected:
  void AfterEnable() override;
  void OnObjectSpawn(engine::SceneObject* instance) override;

 private:
  engine::Ref<ShapeSpawnStarter> shapeSpawnStarter;
};

}  // namespace cupful
