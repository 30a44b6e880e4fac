#pragma once
/// @file
/// Decorative motion: a wanderer between two random points (Mover), a spinner (Rotator), and
/// random size and colour at start (Scaler, RandomScaleOnStart, RandomColorOnStart).
///
/// Mover and Rotator move an object that carries a Rigidbody2D through the physics step
/// (movePosition / moveRotation), so a moving cup or a turning bar carries what rests on it;
/// give such an object a kinematic body. Without one they move the transform.

#include <vector>

#include <glm/glm.hpp>

#include "platform/math/color.h"
#include "platform/physics/collider.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/tween/tweens.h"

namespace engine {
class Rigidbody2D;
}

namespace cupful {

/// Travels back and forth between its start (shifted at random) and a random far point. Every
/// frame it tweens its position toward the current goal over 1 / speed seconds (the tween
/// library's default ease), and once within √0.1 units of the goal it heads for the other end.
class Mover : public engine::Component {
 public:
  /// "minX", "maxX", "minY", "maxY": range of the far point, world coordinates.
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
  /// "swiftMinX" … "swiftMaxY": range of the random shift of the start position, world units.
  float swiftMinX = 0, swiftMaxX = 0, swiftMinY = 0, swiftMaxY = 0;
  /// "minSpeed", "maxSpeed": range of the speed (0 < minSpeed <= maxSpeed); a leg's tween lasts
  /// 1 / speed seconds.
  float minSpeed = 1, maxSpeed = 1;
  /// "destinationArea", "originArea": marks for level designers; the code does nothing with them.
  engine::Ref<engine::Collider> destinationArea, originArea;

  const glm::vec3& Point() const { return point; }
  const glm::vec3& OriginPos() const { return originPos; }
  const glm::vec3& Destination() const { return destination; }
  bool IsMovingToDestination() const { return isMovingToDestination; }
  float Speed() const { return speed; }

  /// On its first frame: shifts the object (x, then y drawn from the global random stream),
  /// keeps that as the origin, draws the speed and the far point, and heads for the far point.
  void start() final;
  /// Every frame: the tween toward the goal, then the turn at the goal.
  void update() final;

 protected:
  glm::vec3 point{0.0f};
  bool isMovingToDestination = true;
  glm::vec3 originPos{0.0f};
  glm::vec3 destination{0.0f};
  float speed = 0;

 private:
  engine::Tween tween_;
  bool stuck_ = false;  // bad speeds or no tween service: it stays where it is
};

/// Turns about its own z axis at a speed drawn on its first frame.
class Rotator : public engine::Component {
 public:
  /// "minSpeed", "maxSpeed": range of the speed, degrees per second (counter-clockwise).
  float minSpeed = 0, maxSpeed = 0;
  /// "_sign": the direction is drawn at random too.
  bool _sign = false;

  /// The signed speed drawn at start, degrees per second.
  float Speed() const { return speed; }

  void start() final;
  /// Every frame: turns by speed × frame time degrees.
  void update() final;

 protected:
  float speed = 0;

 private:
  engine::Ref<engine::Rigidbody2D> body_;
  float angle_ = 0;  // degrees, where the body is headed (it gets there at the next step)
};

/// On its first frame: a uniform local scale drawn between `minScale` and `maxScale`.
class Scaler : public engine::Component {
 public:
  /// "minScale", "maxScale": range of the factor.
  float minScale = 1, maxScale = 1;
  void start() final;
};

/// On its first frame: a local scale drawn per axis between `minScale` and `maxScale`, or one
/// factor between their x components for all three axes when `isUniform`.
class RandomScaleOnStart : public engine::Component {
 public:
  /// "minScale", "maxScale": per-axis ranges.
  glm::vec3 minScale{1.0f}, maxScale{1.0f};
  /// "isUniform": one factor for all axes (from the x ranges).
  bool isUniform = false;
  void start() final;
};

/// On its first frame: the tint of the sprite on its object becomes one of `colors`, picked
/// with equal odds. An empty list leaves the tint as authored.
class RandomColorOnStart : public engine::Component {
 public:
  /// "colors": the candidate tints.
  std::vector<engine::Color> colors;
  void start() final;
};

}  // namespace cupful
