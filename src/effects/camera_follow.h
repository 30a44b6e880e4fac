#pragma once
/// @file
/// Components that move their object (usually the camera) smoothly after another object, and
/// the camera's zoom that keeps the authored width of the world in view.
///
/// BaseCameraFollow does the motion; its subclasses only choose what is followed:
/// CameraMultiFollow (one of a list, switched by authored calls), CameraPlayerFollow (the
/// scene's Player, looked up again whenever the level starts running) and CameraTargetFollow
/// (one authored object).

#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/component.h"
#include "platform/scene/event.h"
#include "platform/scene/handle.h"
#include "platform/scene/scene_object.h"

namespace engine {
class Camera;
}

namespace cupful {

class GameStateMachine;

/// Moves its object every frame toward the followed object's position plus `swift`, with a
/// critically damped spring, and (if `lookAtEnabled`) turns it to face the followed object.
/// With nothing to follow it stands still and keeps its velocity for when a target comes.
class BaseCameraFollow : public engine::Component {
 public:
  /// "swift": offset from the followed object's position to the goal, world units. A camera
  /// looks along its own −z, so a camera that should face the board sits at a positive z.
  glm::vec3 swift{0.0f};
  /// "smoothTime": seconds the approach roughly takes (expected above 0).
  float smoothTime = 0.3f;
  /// "lookAtEnabled": turn the object each frame so that its forward direction (−z, where a
  /// camera looks) points at the followed object, with the world's up as up.
  bool lookAtEnabled = true;

  /// The object followed now (none: the object stands still).
  engine::SceneObject* CurrentTarget() const { return currentTarget.get(); }
  /// The smoothing's velocity, units per second.
  const glm::vec3& Velocity() const { return velocity; }

  /// One step of the critically damped spring from `current` toward `goal` over `dt` seconds
  /// with smoothing time `smoothTime` (at least 0.0001) and no speed limit; `velocity` is
  /// carried from step to step. Never passes the goal: a step that would lands on it and stops.
  static glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& goal, glm::vec3& velocity, float smoothTime,
                              float dt);

  /// Engine call: the follow step, every frame.
  void update() final;

 protected:
  /// Written by the subclasses.
  engine::Ref<engine::SceneObject> currentTarget;
  glm::vec3 velocity{0.0f};

  /// The follow step (see the class comment).
  virtual void Follow();
};

/// Follows one of `targets`, starting with `startTarget`; authored calls step through the list.
class CameraMultiFollow : public BaseCameraFollow {
 public:
  /// "targets": the objects that can be followed, in order.
  std::vector<engine::Ref<engine::SceneObject>> targets;
  /// "startTarget": the object followed first (it need not be in `targets`).
  engine::Ref<engine::SceneObject> startTarget;

  int CurrentTargetIndex() const { return currentTargetIndex; }
  /// Follows the entry before the current one; nothing at the first.
  void SetPreviousTarget();
  /// Follows the entry after the current one; nothing at the last.
  void SetNextTarget();

  /// On its first frame: the index of `startTarget` in the list (0 when it is not there), and
  /// `startTarget` followed.
  void start() final;

 protected:
  int currentTargetIndex = 0;
  /// Follows targets[currentTargetIndex].
  virtual void UpdateTarget();
};

/// Follows the scene's Player: looked up on creation and again each time the level's state
/// machine enters Running (a player made later is found then). Without a Player the target
/// stays as it was.
class CameraPlayerFollow : public BaseCameraFollow {
 public:
  /// On creation: finds the scene's GameStateMachine (a warning without one), listens to its
  /// state changes for the life of the component, and looks for the Player once.
  void awake() final;

 protected:
  engine::Ref<GameStateMachine> stateMachine;
  void FindPlayer();
};

/// Follows `target`, taken again at every physics step (so a change takes effect there).
class CameraTargetFollow : public BaseCameraFollow {
 public:
  /// "target": the object to follow.
  engine::Ref<engine::SceneObject> target;
  void fixedUpdate() final;
};

/// Keeps `horizontalResolution` world units across the view on any window: the camera's
/// orthographicSize becomes horizontalResolution / 2 divided by the view's aspect ratio
/// (width / height), at its first frame and again whenever that ratio changes.
class CameraConsistentZoom : public engine::Component {
 public:
  /// "horizontalResolution": width of the world kept in view, world units (> 0).
  float horizontalResolution = 5.625f;

  /// On creation: takes the Camera on the same object (a warning without one).
  void awake() final;
  void start() final;
  /// Checks the view's aspect ratio and the width (after every per-frame step, so that they
  /// hold for the drawing).
  void lateUpdate() final;

 protected:
  engine::Ref<engine::Camera> cam;

 private:
  void apply();
  float appliedAspect_ = 0, appliedWidth_ = 0;
  bool warned_ = false;
};

}  // namespace cupful
