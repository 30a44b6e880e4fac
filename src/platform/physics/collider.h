#pragma once
/// @file
/// 2D colliders: the shapes a scene object takes part in physics with. A collider is a plain
/// component with authored fields; the Physics2D service (physics2d.h) turns it into a shape in
/// its world while the component is enabled and its object active.
///
/// Which body carries the shape: the Rigidbody2D on the collider's own object, or else the
/// nearest one up the parent chain (the shape is then placed at the collider object's pose
/// relative to that body). A collider with no rigid body on itself or any ancestor gets a static
/// body of its own that follows its object when code moves it.
///
/// Authored fields are read and written through methods, as Box2D's own fixtures are: a setter
/// changes the live shape at once. Geometry follows the object's world scale
/// (`Transform::lossyScale`): when an authored size changes the shape is resized in place at
/// once, when the scale changes at the next physics step (no leave and re-enter of trigger
/// areas either way; the body is woken). A shape Box2D can't take (see
/// PolygonCollider2D) is refused with a log line naming the object; the previous shape stays.

#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/component.h"

namespace engine {

class Rigidbody2D;
class Physics2D;
namespace physics_detail {
struct ColliderRec;
struct Access;
}  // namespace physics_detail

/// Base of BoxCollider2D, CircleCollider2D and PolygonCollider2D. Not created directly.
class Collider : public Component {
 public:
  enum class Kind { Box, Circle, Polygon };

  // --- Authored material ---
  /// "isTrigger": a trigger area reports enter / stay / exit and does not push anything.
  bool isTrigger() const { return trigger_; }
  void setTrigger(bool isTrigger);
  /// "density": mass per square unit (kg/m²) that the shape adds to a dynamic body.
  float density() const { return density_; }
  void setDensity(float density);
  /// "friction": Coulomb friction coefficient, usually in [0, 1].
  float friction() const { return friction_; }
  void setFriction(float friction);
  /// "restitution": bounciness, 0 (none) to 1 (elastic).
  float restitution() const { return restitution_; }
  void setRestitution(float restitution);

  ~Collider() override;

  Kind kind() const { return kind_; }

  /// The rigid body that carries this collider: the one on its object or the nearest enabled one
  /// up the parent chain; nullptr for a collider that stands on its own (a static shape).
  Rigidbody2D* attachedRigidbody() const;

  /// True while the collider has a shape in the physics world (enabled, in a world, and its
  /// geometry accepted).
  bool inWorld() const;

  /// Engine calls: join and leave the world. Final so that no subclass can skip them.
  void onEnable() final;
  void onDisable() final;

 protected:
  explicit Collider(Kind kind) : kind_(kind) {}
  /// For the subclasses' setters: remakes the live shape from the authored geometry.
  void shapeChanged();

 private:
  friend struct physics_detail::Access;
  void materialChanged();
  Kind kind_;
  bool trigger_ = false;
  float density_ = 1.0f;
  float friction_ = 0.4f;
  float restitution_ = 0.0f;
  Physics2D* physics_ = nullptr;             // the world we joined; cleared when it goes away
  physics_detail::ColliderRec* record_ = nullptr;  // owned by Physics2D
};

/// A rectangle, axis-aligned in its object's space.
class BoxCollider2D final : public Collider {
 public:
  BoxCollider2D() : Collider(Kind::Box) {}
  /// "size": width and height in the object's local units (scaled by its world scale).
  glm::vec2 size() const { return size_; }
  void setSize(glm::vec2 size);
  /// "offset": centre of the box in the object's local units.
  glm::vec2 offset() const { return offset_; }
  void setOffset(glm::vec2 offset);

 private:
  glm::vec2 size_{1.0f, 1.0f};
  glm::vec2 offset_{0.0f, 0.0f};
};

/// A circle. Its radius scales with the larger of the object's x and y world scale.
class CircleCollider2D final : public Collider {
 public:
  CircleCollider2D() : Collider(Kind::Circle) {}
  /// "radius": in the object's local units. Must be positive.
  float radius() const { return radius_; }
  void setRadius(float radius);
  /// "offset": centre of the circle in the object's local units.
  glm::vec2 offset() const { return offset_; }
  void setOffset(glm::vec2 offset);

 private:
  float radius_ = 0.5f;
  glm::vec2 offset_{0.0f, 0.0f};
};

/// A convex polygon given by its points (their convex hull is used).
///
/// Refused with a log line, keeping the previous shape (or no shape at all): more than 8 points,
/// fewer than 3 distinct points after scaling (points closer than 0.0025 units count as one),
/// points on one line, an area under 0.000025 square units, or a point that is not a finite
/// number.
class PolygonCollider2D final : public Collider {
 public:
  PolygonCollider2D() : Collider(Kind::Polygon) {}
  /// "points": vertices in the object's local units, at most 8. Default: a unit square.
  const std::vector<glm::vec2>& points() const { return points_; }
  void setPoints(std::vector<glm::vec2> points);
  /// "offset": added to every point, in local units.
  glm::vec2 offset() const { return offset_; }
  void setOffset(glm::vec2 offset);

 private:
  std::vector<glm::vec2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  glm::vec2 offset_{0.0f, 0.0f};
};

/// What onContact(Collision&) receives when two non-trigger colliders start touching. Valid only
/// during the call: keep nothing of it but copies of the vectors.
struct Collision {
  /// The other object's collider.
  Collider* collider = nullptr;
  /// This object's collider (the one that was touched).
  Collider* otherCollider = nullptr;
  /// Where they touch, in world units (the middle of the contact points).
  glm::vec2 point{0.0f};
  /// Unit vector in world space pointing from the other collider towards this one (for a box
  /// landing on the floor, the box gets "up").
  glm::vec2 normal{0.0f};
  /// Velocity of this collider's body relative to the other's at `point`, in units per second.
  glm::vec2 relativeVelocity{0.0f};
  /// Number of contact points (1 or 2).
  int pointCount = 0;

  /// The other collider's object.
  SceneObject& gameObject() const;
  /// The other collider's rigid body, or nullptr for a static shape.
  Rigidbody2D* rigidbody() const;
};

}  // namespace engine
