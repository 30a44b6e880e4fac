#pragma once
/// @file
/// Scene: the objects of one loaded scene, in creation order. Lifecycle is driven by the Engine;
/// the scene offers creation, lookup and find-by-type.

#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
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

  /// Called by the engine whenever objects or components are added, removed, activated or
  /// deactivated; invalidates remembered finds.
  void structureChanged() { ++version_; }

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
    // Finds repeat a lot (components look up scene-wide singletons); remember the answer until
    // the scene's structure changes.
    CachedFind& slot = findCache_[std::type_index(typeid(T))];
    if (slot.version == version_) return slot.hit ? dynamic_cast<T*>(slot.hit) : nullptr;
    slot.version = version_;
    slot.hit = nullptr;
    for (const auto& o : objects_) {
      if (!o->activeInHierarchy()) continue;
      for (const auto& c : o->components_)
        if (T* t = dynamic_cast<T*>(c.get())) {
          slot.hit = c.get();
          return t;
        }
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
  struct CachedFind {
    uint64_t version = 0;
    Component* hit = nullptr;
  };
  uint64_t version_ = 1;
  mutable std::unordered_map<std::type_index, CachedFind> findCache_;
};

}  // namespace engine
