#pragma once
/// @file
/// SceneObject and its Transform. A scene owns its objects; an object owns its transform and its
/// components. Objects form a hierarchy: a child's world pose follows its parent.

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {

class SceneObject;

/// Placement of a scene object: local position, rotation and scale relative to the parent.
/// Rotation is a quaternion; Euler helpers use degrees, applied z, then x, then y.
class Transform {
 public:
  explicit Transform(SceneObject& owner) : stamp_(++latestStamp_), owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& gameObject() const { return owner_; }

  const glm::vec3& localPosition() const { return localPosition_; }
  void setLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    changed();
  }
  const glm::quat& localRotation() const { return localRotation_; }
  void setLocalRotation(const glm::quat& q) {
    localRotation_ = glm::normalize(q);
    changed();
  }
  const glm::vec3& localScale() const { return localScale_; }
  void setLocalScale(const glm::vec3& s) {
    localScale_ = s;
    changed();
  }

  /// Change stamp: a number from one counter shared by every transform, taken anew each time
  /// this transform's position, rotation or scale is set (even to the same value) or its parent
  /// changes. An object's world pose and scale can only have changed if the largest stamp up its
  /// parent chain did. Meant for caches of world poses (physics); it says nothing else.
  uint64_t changeStamp() const { return stamp_; }
  /// The newest stamp handed out so far, by any transform: while it stays the same, no
  /// transform anywhere has been set or re-parented.
  static uint64_t latestChangeStamp() { return latestStamp_; }
  /// The largest change stamp on this transform and up its parents: it changes exactly when
  /// the world pose or scale may have.
  uint64_t chainChangeStamp() const;

  /// The objects whose transform was set or re-parented since the last watchChanges(), each
  /// once, for one system that keeps answers per object and looks again only below what moved
  /// (the renderer's visibility pass). Nothing is noted before the first call. Past
  /// kMaxWatchedChanges objects the list is emptied and changesOverflowed() is true until the
  /// next call: then anything may have moved.
  static void watchChanges();
  static const std::vector<Ref<SceneObject>>& changedSinceWatch() { return changedList_; }
  static bool changesOverflowed() { return changesOverflowed_; }
  static constexpr size_t kMaxWatchedChanges = 4096;

  /// World-space position.
  glm::vec3 position() const;
  void setPosition(const glm::vec3& world);
  /// World-space rotation.
  glm::quat rotation() const;
  void setRotation(const glm::quat& world);
  /// World-space scale as the product of the scales up the chain (exact without skew).
  glm::vec3 lossyScale() const;

  /// Euler angles in degrees (each in [0, 360)), world and local.
  glm::vec3 eulerAngles() const { return toEuler(rotation()); }
  void setEulerAngles(const glm::vec3& deg) { setRotation(fromEuler(deg)); }
  glm::vec3 localEulerAngles() const { return toEuler(localRotation_); }
  void setLocalEulerAngles(const glm::vec3& deg) { setLocalRotation(fromEuler(deg)); }
  /// Turns the object by these Euler degrees about its own axes.
  void rotate(const glm::vec3& deg) { setLocalRotation(localRotation_ * fromEuler(deg)); }

  /// Matrix from this object's space to world space.
  glm::mat4 localToWorld() const;
  glm::vec3 transformPoint(const glm::vec3& local) const;
  glm::vec3 inverseTransformPoint(const glm::vec3& world) const;

  /// The parent's object, or nullptr for a root.
  SceneObject* parent() const { return parent_; }
  /// Re-parents; with `keepWorld` the world position, rotation and scale stay as they are.
  /// A parent that is this object or one of its descendants is refused (returns false).
  bool setParent(SceneObject* parent, bool keepWorld = true);
  const std::vector<SceneObject*>& children() const { return children_; }
  size_t childCount() const { return children_.size(); }
  SceneObject* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  /// Position among the parent's children (or among the scene's roots for a root), from 0.
  int siblingIndex() const;
  void setSiblingIndex(int index);
  bool isChildOf(const SceneObject* ancestor) const;

  static glm::quat fromEuler(const glm::vec3& degrees);
  static glm::vec3 toEuler(const glm::quat& q);

 private:
  friend class SceneObject;
  friend class Scene;
  friend class Engine;
  void changed() {
    if (stamp_ <= watchStamp_) noteChange();  // its first change since watchChanges()
    stamp_ = ++latestStamp_;
  }
  void noteChange();
  // The list this object is kept in: its parent's children, or its scene's roots for a root
  // (nullptr for a root outside any scene).
  std::vector<SceneObject*>* siblingList() const;
  inline static uint64_t latestStamp_ = 0;
  inline static uint64_t watchStamp_ = 0;  // the latest stamp at the last watchChanges()
  inline static std::vector<Ref<SceneObject>> changedList_;
  inline static bool changesOverflowed_ = false;
  // What a position write touches (the parent link, the stamp, the position) comes first and
  // fits in one cache line for most objects: loops that move many objects a frame (tweens,
  // physics) fetch one line per object instead of two.
  SceneObject* parent_ = nullptr;
  uint64_t stamp_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  SceneObject& owner_;
  std::vector<SceneObject*> children_;
};

/// An object of a scene: a name, a transform, active flag and components.
class SceneObject final : public Object {
 public:
  explicit SceneObject(std::string name = "Object");
  ~SceneObject() override;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  /// The object's own active flag.
  bool activeSelf() const { return activeSelf_; }
  /// Active itself and all of its ancestors.
  bool activeInHierarchy() const;
  /// Activates or deactivates the object; components get onEnable()/onDisable() (and awake() on
  /// first activation) when the object's active-in-hierarchy state changes.
  void setActive(bool active);

  /// The scene the object lives in; nullptr while it is being built and not yet added.
  Scene* scene() const { return scene_; }
  Engine* engine() const;

  /// First component of type T (a class, base class or interface) on this object, or nullptr.
  template <class T> T* getComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T> std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  /// First T on this object or its descendants (depth first, in child order). Inactive objects
  /// are skipped unless `includeInactive`.
  template <class T> T* getComponentInChildren(bool includeInactive = false) const;
  /// First T on this object or up its parent chain.
  template <class T> T* getComponentInParent(bool includeInactive = false) const;

  /// Creates and attaches a component. In a scene, its awake()/onEnable() run at once when the
  /// object is active.
  template <class T, class... A> T& addComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *c;
    attach(std::move(c));
    return ref;
  }
  /// Attaches an already-made component (used by the scene-file loader).
  Component& attach(std::unique_ptr<Component> component);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  /// How many components have been attached so far, to all objects together: while it stays
  /// the same, no object has gained a component. Meant for caches of what an object holds
  /// (physics); it says nothing else.
  static uint64_t attachCount() { return attachCount_; }

  /// Position in creation order across the scene (stable find order).
  uint64_t creationIndex() const { return creationIndex_; }
  /// True once destruction has been requested (it still exists until the end of the frame).
  bool destroyRequested() const { return destroyRequested_; }

 private:
  friend class Scene;
  friend class Engine;
  friend class Transform;
  friend class Renderer;
  inline static uint64_t attachCount_ = 0;
  std::string name_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  Scene* scene_ = nullptr;
  bool activeSelf_ = true;
  bool destroyRequested_ = false;
  bool keepAcrossLoads_ = false;
  uint64_t creationIndex_ = 0;
  // The renderer's: how many of its drawables the visibility pass finds visible, and the number
  // of the pass for which it last noted a change of that count.
  uint32_t visibleDrawables_ = 0;
  uint32_t drawablesIn_ = 0;  // its drawables signed in with the renderer
  uint64_t visibilityMark_ = 0;
};

inline uint64_t Transform::chainChangeStamp() const {
  uint64_t s = stamp_;
  for (const SceneObject* p = parent_; p; p = p->transform_.parent_) s = std::max(s, p->transform_.stamp_);
  return s;
}

template <class T> T* SceneObject::getComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (T* t = getComponent<T>()) return t;
  for (SceneObject* child : transform_.children())
    if (T* t = child->getComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T> T* SceneObject::getComponentInParent(bool includeInactive) const {
  for (const SceneObject* o = this; o; o = o->transform_.parent()) {
    if (!includeInactive && !o->activeInHierarchy()) continue;
    if (T* t = o->getComponent<T>()) return t;
  }
  return nullptr;
}

inline Transform& Component::transform() const { return owner_->transform(); }
template <class T> T* Component::getComponent() const { return owner_->getComponent<T>(); }

}  // namespace engine
