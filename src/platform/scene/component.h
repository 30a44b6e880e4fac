#pragma once
/// @file
/// Component: the base of every piece of behaviour attached to a scene object.
///
/// Lifecycle (called by the engine, never by game code):
///  - awake(): once, when the component first becomes part of an active object in a scene; for
///    a loaded scene, after every object of the scene exists, so finds see them all.
///  - onEnable() / onDisable(): right after awake(), and on every later enable / disable of the
///    component or activation / deactivation of its object.
///  - start(): once, at the start of the frame after it was enabled for the first time, before
///    its first update().
///  - fixedUpdate(): before each physics step; update(): once a frame; lateUpdate(): after every
///    update(), routine and tween of the frame.
///  - onDestroy(): at the end of the frame in which destruction was requested, after onDisable().
/// Constructors only set defaults: they must not touch the engine or other objects.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/scene/handle.h"
#include "platform/time/routine.h"
#include "platform/time/timers.h"

namespace engine {

class SceneObject;
class Transform;
class Scene;
class Engine;
class Collider;
struct Collision;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  /// The scene object this component is attached to.
  SceneObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  /// The scene and engine of the owning object. Only valid once the object is in a scene
  /// (always true inside lifecycle calls).
  Scene& scene() const;
  Engine& engine() const;

  bool enabled() const { return enabled_; }
  /// Enables or disables the component; calls onEnable()/onDisable() when its object is active.
  void setEnabled(bool enabled);
  /// True while the component is enabled and its object is active in the hierarchy (and it has
  /// received onEnable()).
  bool isActiveAndEnabled() const { return running_; }
  /// True once start() has run.
  bool hasStarted() const { return started_; }

  /// Shortcuts to the same-object lookups of SceneObject.
  template <class T> T* getComponent() const;

  // --- Scheduling bound to this component: everything stops when it is destroyed. ---

  /// Calls `action` after `seconds` of game clock, unless this component is destroyed first.
  TimerId callAfter(double seconds, std::function<void()> action);
  /// Calls `action` after `firstDelay` seconds and then every `period` seconds, until
  /// cancelRepeating(name) or the component's destruction.
  void invokeRepeating(std::string name, double firstDelay, double period, std::function<void()> action);
  void cancelRepeating(std::string_view name);
  /// Starts a timed routine owned by this component (runs at once up to its first wait). It stops
  /// when the component is destroyed or its object deactivated.
  RoutineId startRoutine(Routine routine);
  void stopRoutine(RoutineId id);
  void stopAllRoutines();

  // --- Engine calls; override what you need. ---
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void start() {}
  /// The per-frame steps. A class that does not override one is called for it once: the empty
  /// base version marks the step unused, and the engine skips it for this component from then
  /// on (most components override none of the three). An override must not call the base.
  virtual void update() { unusedSteps_ |= kUpdateStep; }
  virtual void lateUpdate() { unusedSteps_ |= kLateUpdateStep; }
  virtual void fixedUpdate() { unusedSteps_ |= kFixedUpdateStep; }
  /// After a physics step, for a trigger pair involving one of this object's colliders. As for
  /// the per-frame steps, a class that does not override onTriggerStay is told of stays once:
  /// the base version marks it, and pairs stop calling it (an override must not call the base).
  virtual void onTriggerEnter(Collider& other) {}
  virtual void onTriggerStay(Collider& other) { unusedSteps_ |= kTriggerStayStep; }
  virtual void onTriggerExit(Collider& other) {}
  /// After a physics step, when one of this object's non-trigger colliders starts touching another.
  virtual void onContact(Collision& collision) {}
  /// During input dispatch, when a press lands on one of this object's colliders.
  virtual void onPointerDownOnCollider() {}
  /// In the first frame this object's renderer lies in the camera view (and when it leaves).
  /// Visibility is worked out for drawn frames, and for frames nobody sees (headless runs,
  /// the solver) only while some running component listens (listenToVisibility()).
  virtual void onBecameVisible() {}
  virtual void onBecameInvisible() {}
  virtual void onDestroy() {}
  /// Once, when the program ends normally.
  virtual void onApplicationQuit() {}

  /// True once the base onTriggerStay has run for this component: its class ignores stays.
  bool ignoresTriggerStay() const { return unusedSteps_ & kTriggerStayStep; }
  /// True while the component sits out update() (pauseUpdates()).
  bool updatesPaused() const { return pausedSteps_ & kUpdateStep; }

 protected:
  /// Leaves the per-frame update() calls while the component has nothing to do (a thrown shape,
  /// an idle effect), which costs less than an early return every frame; resumeUpdates() brings
  /// it back. Its place among the others stays its creation order: resumed during a frame's
  /// update pass by a component called before it, it is called in that same pass. Enabling and
  /// disabling do not undo a pause.
  void pauseUpdates();
  void resumeUpdates();
  /// Asks for onBecameVisible() / onBecameInvisible() in every frame, drawn or not, while this
  /// component runs (enabled on an active object); `false` when it no longer needs them. May
  /// be called from the constructor.
  void listenToVisibility(bool on);

 private:
  friend class SceneObject;
  friend class Engine;
  static constexpr uint8_t kUpdateStep = 1, kLateUpdateStep = 2, kFixedUpdateStep = 4, kTriggerStayStep = 8;
  SceneObject* owner_ = nullptr;
  size_t engineIndex_ = SIZE_MAX;  // slot in the engine's list of components
  uint32_t stepSlots_[3] = {UINT32_MAX, UINT32_MAX, UINT32_MAX};  // slots in its per-step lists
  bool enabled_ = true;
  bool awoken_ = false;
  bool running_ = false;  // onEnable() called and not yet onDisable()
  bool started_ = false;
  bool startQueued_ = false;
  bool destroyRequested_ = false;
  bool hearsVisibility_ = false;  // listenToVisibility(true)
  uint8_t unusedSteps_ = 0;  // k*Step bits of the steps and calls the class does not override
  uint8_t pausedSteps_ = 0;  // k*Step bits of the steps it sits out for now
};

}  // namespace engine
