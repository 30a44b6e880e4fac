#pragma once
/// @file
/// Spawners: components that put a new scene object at their own position and rotation and
/// announce it. RandomObjectSpawner makes a copy of a random template; ObjectPool hands out a
/// fixed ring of copies in turn.

#include <deque>
#include <vector>

#include "platform/scene/authored.h"
#include "platform/scene/component.h"
#include "platform/scene/event.h"
#include "platform/scene/handle.h"
#include "platform/scene/scene_object.h"

namespace cupful {

class BaseSpawner : public engine::Component {
 public:
  /// Creates one object (CreateObject), places it at this spawner's world position and
  /// rotation, then raises ObjectSpawned, where the modifiers adjust it. Synchronous. When no
  /// object could be made, nothing is raised (the reason is logged).
  void SpawnObject();

  /// Raised with each spawned object, subscribers in subscription order. The object belongs to
  /// the scene; don't keep the pointer across frames.
  engine::Event<engine::SceneObject*> ObjectSpawned;

 protected:
  /// The new or reused object, or null (logged) when none can be made. Called only by
  /// SpawnObject().
  virtual engine::SceneObject* CreateObject() = 0;
};

/// Spawns a copy of one of `templates`, picked at random by a fresh standard-library generator
/// (std::mt19937) seeded from the millisecond tick counter at each spawn.
class RandomObjectSpawner : public BaseSpawner {
 public:
  /// Object templates to pick from; at least one.
  std::vector<engine::TemplateRef> templates;

 protected:
  engine::SceneObject* CreateObject() override;
};

/// A ring of `size` inactive copies of `template`, made on creation. Each spawn activates the
/// copy at the front and moves it to the back, so copies are handed out in turn for ever, still
/// in use or not; nothing else about the copy is reset.
class ObjectPool : public BaseSpawner {
 public:
  /// The template the pool copies (authored as "template").
  engine::TemplateRef template_;
  /// Number of copies, at least 1.
  int size = 1;

  void awake() override;
  /// The copies in hand-out order.
  const std::deque<engine::Ref<engine::SceneObject>>& reservedObjects() const { return reserved_; }

 protected:
  engine::SceneObject* CreateObject() override;

 private:
  std::deque<engine::Ref<engine::SceneObject>> reserved_;
};

}  // namespace cupful
