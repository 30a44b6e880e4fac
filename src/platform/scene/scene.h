#pragma once
/// @file
/// Scene: the objects of one loaded scene, in creation order. Lifecycle is driven by the Engine;
/// the scene offers creation, lookup and find-by-type.

#include <deque>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/scene/scene_object.h"
#include "platform/scene/type_slot.h"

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
  /// Whether the scene is being unloaded (a scene change or the end of the run): true while its
  /// components are disabled and destroyed, so an onDestroy() can tell a death in play from
  /// the scene going away.
  bool unloading() const { return unloading_; }

  /// Called by the engine whenever objects or components are added, removed, activated or
  /// deactivated; invalidates remembered finds.
  void structureChanged() { ++version_, ++layout_; }
  /// Called by the engine when objects were added at the end of the scene and nothing else
  /// changed: remembered finds stay as they were for the objects before them.
  void objectsAppended() { ++version_; }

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
    CachedFind& slot = cacheSlot(findCache_, typeSlot<T>());
    if (slot.version == version_) return static_cast<T*>(slot.hit);
    // After objects were only appended, an answer found stays the first, and a search that
    // found none goes on from the first object it has not seen.
    const size_t from = slot.layout == layout_ ? slot.scanned : 0;
    if (from == 0) slot.hit = nullptr;
    slot.version = version_;
    slot.layout = layout_;
    slot.scanned = objects_.size();
    if (slot.hit) return static_cast<T*>(slot.hit);
    for (size_t i = from; i < objects_.size(); ++i) {
      const SceneObject& o = *objects_[i];
      if (!o.activeInHierarchy()) continue;
      for (const auto& c : o.components_)
        if (T* t = dynamic_cast<T*>(c.get())) {
          slot.hit = t;
          return t;
        }
    }
    return nullptr;
  }
  /// Every component of type T on active objects, in creation order. Remembered per type
  /// until the scene's structure changes, as find() is.
  template <class T> std::vector<T*> findAll() const {
    const std::vector<void*>& all = cachedAll<T>();
    std::vector<T*> out;
    out.reserve(all.size());
    for (void* p : all) out.push_back(static_cast<T*>(p));
    return out;
  }
  /// The first component of type T on an active object, in creation order, for which
  /// `pred(const T&)` is true; nullptr if none. Walks the list findAll() remembers without
  /// copying it: the way to pick one of several every frame (the main camera). `pred` must
  /// not change the scene.
  template <class T, class Pred> T* findFirst(Pred pred) const {
    for (void* p : cachedAll<T>())
      if (pred(*static_cast<const T*>(p))) return static_cast<T*>(p);
    return nullptr;
  }

 private:
  bool unloading_ = false;
  friend class Engine;
  friend class Transform;
  friend class SceneObject;
  Engine& engine_;
  std::string name_;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<SceneObject*> roots_;
  // A remembered find: its answer at `version`, and the objects it had looked at then (the
  // first `scanned`, while the layout stays `layout`).
  struct CachedFind {
    uint64_t version = 0, layout = 0;
    size_t scanned = 0;
    void* hit = nullptr;  // a T* of the slot's type
  };
  struct CachedAll {
    uint64_t version = 0, layout = 0;
    size_t scanned = 0;
    std::vector<void*> hits;  // each a T* of the slot's type
  };
  template <class T> const std::vector<void*>& cachedAll() const {
    CachedAll& slot = cacheSlot(findAllCache_, typeSlot<T>());
    if (slot.version == version_) return slot.hits;
    const size_t from = slot.layout == layout_ ? slot.scanned : 0;
    if (from == 0) slot.hits.clear();
    slot.version = version_;
    slot.layout = layout_;
    slot.scanned = objects_.size();
    for (size_t i = from; i < objects_.size(); ++i) {
      const SceneObject& o = *objects_[i];
      if (!o.activeInHierarchy()) continue;
      for (const auto& c : o.components_)
        if (T* t = dynamic_cast<T*>(c.get())) slot.hits.push_back(t);
    }
    return slot.hits;
  }
  uint64_t version_ = 1;
  uint64_t layout_ = 1;  // as version_, but not moved by objects appended (objectsAppended())
  // By typeSlot<T>(). Deques: growing one keeps the lists handed out by cachedAll() in place.
  template <class C> static C& cacheSlot(std::deque<C>& slots, size_t i) {
    if (i >= slots.size()) slots.resize(i + 1);
    return slots[i];
  }
  mutable std::deque<CachedFind> findCache_;
  mutable std::deque<CachedAll> findAllCache_;
};

}  // namespace engine
