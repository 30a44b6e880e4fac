#pragma once
/// @file
/// Rigidbody3D: a stand-in for a three-dimensional rigid body, enough for effects that are
/// pushed once when they appear. It integrates forces, torques and gravity each physics step and
/// moves its object's transform; it has no shape and collides with nothing. Stepped by the
/// Physics2D service (without one it stays still).

#include <glm/glm.hpp>

#include "platform/scene/component.h"

namespace engine {

class Physics2D;
namespace physics_detail {
struct Access;
}

class Rigidbody3D final : public Component {
 public:
  // --- Authored fields ---
  /// "mass": kg; values of 0 or less count as 1. The body's inertia is that of a unit sphere
  /// shell scaled by mass (the same about every axis), so torque / mass is the angular
  /// acceleration in radians per second squared.
  float mass = 1.0f;
  /// "useGravity": falls with the world's gravity (x, y of Physics2D's gravity, z 0).
  bool useGravity = true;
  /// "drag": slows the velocity, per second.
  float drag = 0.0f;
  /// "angularDrag": slows the spin, per second.
  float angularDrag = 0.05f;

  ~Rigidbody3D() override;

  /// Adds a force in newtons (world axes), applied during the next physics step only: call it
  /// every step for a force that lasts.
  void addForce(glm::vec3 force);
  /// Adds a torque in N·m about the world axes, for the next physics step only.
  void addTorque(glm::vec3 torque);

  /// Units per second, world axes.
  glm::vec3 velocity() const { return velocity_; }
  void setVelocity(glm::vec3 v) { velocity_ = v; }
  /// Radians per second about the world axes (direction = axis, length = rate).
  glm::vec3 angularVelocity() const { return angularVelocity_; }
  void setAngularVelocity(glm::vec3 w) { angularVelocity_ = w; }

  void onEnable() override;
  void onDisable() override;

  /// One step of `dt` seconds with `gravity`; called by Physics2D, not by game code.
  void integrate(float dt, glm::vec3 gravity);

 private:
  friend struct physics_detail::Access;
  Physics2D* physics_ = nullptr;
  glm::vec3 force_{0.0f}, torque_{0.0f};
  glm::vec3 velocity_{0.0f}, angularVelocity_{0.0f};
};

}  // namespace engine
