/*
 * Moves an object after a followed one with a spring that carries its velocity from frame to
 * frame, and sizes an orthographic camera to suit the shape of the view. The follow step reads
 * only currentTarget; the subclasses write it at start, on a list step, when a Player is found or
 * at a physics step, and the same motion then serves them all. The zoom stands apart from this and
 * writes the camera only when the aspect ratio or the wanted width differs from the pair it last
 * applied.
 */
#include "effects/camera_follow.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "core/game_state_machine.h"
#include "gameplay/markers.h"
#include "platform/log/log.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"

namespace cupful {

// ---------------------------------------------------------------- BaseCameraFollow

glm::vec3 BaseCameraFollow::SmoothDamp(const glm::vec3& current, const glm::vec3& goal, glm::vec3& velocity,
                                       float smoothTime, float dt) {
  const float t = std::max(smoothTime, 0.0001f);
  const float omega = 2.0f / t;
  const float x = omega * dt;
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const glm::vec3 offset = current - goal;
  const glm::vec3 temp = (velocity + omega * offset) * dt;
  velocity = (velocity - omega * temp) * decay;
  glm::vec3 result = goal + (offset + temp) * decay;
  // The dot product is positive only when the result lies beyond the goal in the direction of
  // travel: from 0 toward 10, a result of 10.2 gives 10 * 0.2 = 2.
  if (glm::dot(goal - current, result - goal) > 0.0f) {  // past the goal: stop on it
    result = goal;
    velocity = glm::vec3(0.0f);
  }
  return result;
}

void BaseCameraFollow::update() { Follow(); }

void BaseCameraFollow::Follow() {
  const engine::SceneObject* target = currentTarget.get();
  if (!target) return;
  engine::Transform& t = transform();
  const glm::vec3 aim = target->transform().position();
  t.setPosition(SmoothDamp(t.position(), aim + swift, velocity, smoothTime, engine().time().deltaTime()));
  if (!lookAtEnabled) return;
  // Taken after the move, from the new position to the object itself and not to the offset goal,
  // so the turn matches where the camera now stands.
  const glm::vec3 to = aim - t.position();
  const float length = glm::length(to);
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  // Looking straight up or down (or at itself) has no single turn: it keeps the one it has.
  if (length < 1e-6f || std::abs(glm::dot(to / length, up)) > 0.9999f) return;
  t.setRotation(glm::quatLookAtRH(to / length, up));
}

// ---------------------------------------------------------------- CameraMultiFollow

void CameraMultiFollow::start() {
  // A startTarget outside the list is still followed, but the index is 0, so the next step forward
  // goes to targets[1].
  const auto it = std::find(targets.begin(), targets.end(), startTarget);
  currentTargetIndex = it == targets.end() ? 0 : static_cast<int>(it - targets.begin());
  currentTarget = startTarget;
}

void CameraMultiFollow::SetPreviousTarget() {
  if (currentTargetIndex <= 0) return;
  --currentTargetIndex;
  UpdateTarget();
}

void CameraMultiFollow::SetNextTarget() {
  // The size becomes an int before 1 is taken off, so an empty list gives -1 and returns here;
  // UpdateTarget indexes without a check and relies on this.
  if (currentTargetIndex >= static_cast<int>(targets.size()) - 1) return;
  ++currentTargetIndex;
  UpdateTarget();
}

void CameraMultiFollow::UpdateTarget() { currentTarget = targets[static_cast<size_t>(currentTargetIndex)]; }

// ---------------------------------------------------------------- CameraPlayerFollow

void CameraPlayerFollow::awake() {
  stateMachine = scene().find<GameStateMachine>();
  if (GameStateMachine* m = stateMachine.get()) {
    m->StateChanged.subscribe(this, [this](GameState s) {
      if (s == GameState::Running) FindPlayer();
    });
  } else {
    engine::Log::warning("CameraPlayerFollow on '" + gameObject().name() +
                         "': the scene has no GameStateMachine, so a Player made later is not followed");
  }
  FindPlayer();
}

void CameraPlayerFollow::FindPlayer() {
  if (Player* p = scene().find<Player>()) currentTarget = &p->gameObject();
}

// ---------------------------------------------------------------- CameraTargetFollow

void CameraTargetFollow::fixedUpdate() { currentTarget = target; }

// ---------------------------------------------------------------- CameraConsistentZoom

void CameraConsistentZoom::awake() {
  cam = getComponent<engine::Camera>();
  if (!cam) engine::Log::warning("CameraConsistentZoom on '" + gameObject().name() + "': its object has no Camera, so it zooms nothing");
}

void CameraConsistentZoom::start() { apply(); }
void CameraConsistentZoom::lateUpdate() { apply(); }

void CameraConsistentZoom::apply() {
  engine::Camera* c = cam.get();
  if (!c) return;
  // Written as a negation so that NaN is refused too.
  if (!(horizontalResolution > 0.0f) || !std::isfinite(horizontalResolution)) {
    if (!warned_) engine::Log::error("CameraConsistentZoom on '" + gameObject().name() + "': horizontalResolution must be above 0; the camera keeps its size");
    warned_ = true;
    return;
  }
  const engine::CameraView view = c->view();
  const float aspect = view.viewport.w / view.viewport.h;
  // The applied values start at 0, so the first valid aspect always gets through; a zero or NaN
  // aspect never does.
  if ((aspect == appliedAspect_ && horizontalResolution == appliedWidth_) || !(aspect > 0.0f)) return;
  appliedAspect_ = aspect;
  appliedWidth_ = horizontalResolution;
  // The size is half the view's height: 5.625 units at aspect 0.5625 give 5, a view 10 units high
  // and 5.625 wide.
  c->orthographicSize = horizontalResolution * 0.5f / aspect;
}

}  // namespace cupful
