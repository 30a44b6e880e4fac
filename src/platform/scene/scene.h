#pragma once
/// @file
/// Scene: the objects of one loaded scene, in creation order. Lifecycle is driven by the Engine;
/// the scene offers creation, lookup and find-by-type.

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/scene_object.h"

namespace engine {

class Engine;

class Scene {
 public:
  Scene(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)) {}
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene();

  const std::string& name() const { return name_; }
  Engine& engine() const { return engine_; }

  /// Creates an empty active object (as a child of `parent` when given). Owned by the scene.
  SceneObject& createObject(std::string name = "Object", SceneObject* parent = nullptr);

  /// Every object in creation order (including inactive ones and ones awaiting destruction).
  const std::vector<std::unique_ptr<SceneObject>>& objects() const { return objects_; }
  /// Root objects in sibling order.
  const std::vector<SceneObject*>& roots() const { return roots_; }

  /// First object with this name (active or not), or nullptr.
  SceneObject* findObject(std::string_view name) const;

  /// First component of type T (class, base class or interface) on an active object, in
  /// creation order; nullptr if none. Components that are disabled still count, as long as
  /// their object is active in the hierarchy.
  template <class T> T* find() const {
    for (const auto& o : objects_) {
      if (!o->activeInHierarchy()) continue;
      if (T* t = o->getComponent<T>()) return t;
    }
    return nullptr;
  }
  /// Every component of type T on active objects, in creation order.
  template <class T> std::vector<T*> findAll() const {
    std::vector<T*> out;
    for (const auto& o : objects_) {
      if (!o->activeInHierarchy()) continue;
      for (const auto& c : o->components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
  }

 private:
  friend class Engine;
  friend class Transform;
  friend class SceneObject;
  Engine& engine_;
  std::string name_;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<SceneObject*> roots_;
};

}  // namespace engine
