#pragma once
/// @file
/// Rigidbody2D: makes a scene object (and the colliders on it and its children) a moving body
/// of the Physics2D world. After each physics step a non-static body writes its pose back to
/// its object (world x and y, keeping z; rotation about z).
///
/// Two ways to move a body from code:
///  - movePosition() / moveRotation(): the body travels to the goal during the next physics
///    step, with the velocity that gets it there. What rests on it is carried along (by
///    friction and contact), and contacts stay continuous. Anything that moves a body every
///    frame (a moving platform, a spinning obstacle, a position tween) uses these.
///  - A write to its object's Transform (or to any parent's): a teleport. The body is placed at
///    the new pose before the next step with no velocity; nothing rides along, and a body left
///    where the other now is gets pushed out. Meant for placing things (spawning, resetting).

#include <glm/glm.hpp>

#include "platform/scene/component.h"

namespace engine {

class Physics2D;
namespace physics_detail {
struct BodyRec;
struct Access;
}  // namespace physics_detail

/// How a body moves. Scene files name the values "Dynamic", "Kinematic" and "Static".
enum class BodyType {
  Dynamic,    ///< moved by gravity, forces and collisions
  Kinematic,  ///< moved only by code or its own velocity; pushes dynamic bodies, feels nothing
  Static,     ///< does not move by itself; code may still place it
};

/// A 2D rigid body. Its authored settings are read and written through the methods below, as
/// Box2D's own body is: a setter changes the live body at once (a dynamic body is woken when
/// the change concerns its motion). Without a world the values wait for the body to join one.
/// The methods work on the live body while the component is enabled in an engine that has a
/// Physics2D; without one they read and write the values the body will start with.
class Rigidbody2D final : public Component {
 public:
  // --- Authored settings ("bodyType" is type() / setBodyType() below) ---
  /// "gravityScale": multiplies the world's gravity for this body.
  float gravityScale() const { return gravityScale_; }
  void setGravityScale(float scale);
  /// "mass": total mass in kg; 0 or less means "from the colliders' density and area".
  float mass() const { return mass_; }
  void setMass(float kg);
  /// "linearDamping": slows the velocity, per second (0 = none).
  float linearDamping() const { return linearDamping_; }
  void setLinearDamping(float perSecond);
  /// "angularDamping": slows the spin, per second.
  float angularDamping() const { return angularDamping_; }
  void setAngularDamping(float perSecond);
  /// "fixedRotation": the body never turns.
  bool fixedRotation() const { return fixedRotation_; }
  void setFixedRotation(bool fixed);
  /// "bullet": continuous collision also against other moving bodies (for fast small shapes).
  bool isBullet() const { return bullet_; }
  void setBullet(bool bullet);

  ~Rigidbody2D() override;

  /// Linear velocity of the centre of mass, units per second.
  glm::vec2 velocity() const;
  /// For a kinematic body in the middle of a move (movePosition), the velocity it returns to.
  void setVelocity(glm::vec2 v);
  /// Length of velocity().
  float speed() const;
  /// Velocity of the body's material at the world point `point` (its velocity plus what its
  /// spin adds there), units per second: what something resting on it at that point moves with.
  glm::vec2 velocityAt(glm::vec2 point) const;
  /// Spin in degrees per second, counter-clockwise positive.
  float angularVelocity() const;
  void setAngularVelocity(float degreesPerSecond);

  /// "bodyType": Dynamic, Kinematic or Static.
  BodyType type() const { return bodyType_; }
  /// Changes the body type at once, keeping its place, its trigger areas and (for a switch to
  /// dynamic) its velocity. Becoming kinematic or static stops the body (velocity and spin 0).
  /// Contacts with the other bodies come back in the next step.
  void setBodyType(BodyType type);
  bool isKinematic() const { return bodyType_ == BodyType::Kinematic; }
  /// The kinematic switch: true makes the body kinematic, false dynamic (see setBodyType).
  void setKinematic(bool kinematic) { setBodyType(kinematic ? BodyType::Kinematic : BodyType::Dynamic); }

  /// Moves the body to the world point `position` (x, y of its object; units) through the next
  /// physics step: that step gives it the velocity that reaches the point in the one step (for
  /// a dynamic body, allowing for gravity and damping; collisions may still stop it short).
  /// A kinematic body goes back to the velocity it had (see setVelocity) at the step after;
  /// a dynamic one keeps what the step left it, like anything else it pushed or was pushed by.
  /// Called again before the step, the last call wins. The solver moves a body at most 2 units
  /// and a quarter turn per step: short of a farther goal it stops there (call again to go
  /// on). A static body, or one that is not in a world, has no velocity: its object is placed
  /// there (a teleport).
  void movePosition(glm::vec2 position);
  /// Turns the body to `degrees` about z (counter-clockwise) through the next physics step, the
  /// short way round (so less than half a turn per step), with the same rules as movePosition.
  void moveRotation(float degrees);

  /// Adds a force in newtons at the centre of mass, applied during the next physics step.
  void addForce(glm::vec2 force);
  /// Changes the velocity at once by impulse / mass (impulse in N·s) at the centre of mass.
  void addImpulse(glm::vec2 impulse);
  /// Adds a torque in N·m (counter-clockwise positive) for the next physics step.
  void addTorque(float torque);

  /// False while the world has put the resting body to sleep.
  bool isAwake() const;
  /// Whether one of its solid colliders touches another solid collider now (as of the last
  /// physics step; trigger areas do not count): what lies on something, not what is falling.
  bool isTouching() const;
  void wakeUp();
  /// The body's mass in kg as the world uses it (0 for kinematic and static bodies).
  float bodyMass() const;

  /// Engine calls: join and leave the world.
  void onEnable() override;
  void onDisable() override;

 private:
  friend struct physics_detail::Access;
  // Applies the settings to the live body, if there is one.
  void settingsChanged();
  BodyType bodyType_ = BodyType::Dynamic;
  float gravityScale_ = 1.0f;
  float mass_ = 0.0f;
  float linearDamping_ = 0.0f;
  float angularDamping_ = 0.05f;
  bool fixedRotation_ = false;
  bool bullet_ = false;
  Physics2D* physics_ = nullptr;
  physics_detail::BodyRec* record_ = nullptr;  // owned by Physics2D
  glm::vec2 velocity_{0.0f};                   // kept while out of the world
  float angularVelocity_ = 0.0f;               // radians per second, kept while out of the world
};

}  // namespace engine
