#pragma once
/// @file
/// A shape: the object a press creates. ShapeGrow makes it grow and spin while anything is
/// pressed and throws it (its body turns dynamic) when nothing is; Shape marks it and reads out
/// whether it moves and its area (IHaveSquare, PrecalculatedShapeSquare). Also here: the
/// scene-wide growth limit and two zones that act on shapes.

#include "platform/scene/component.h"
#include "platform/scene/event.h"
#include "platform/scene/handle.h"

namespace engine {
class Rigidbody2D;
class Collider;
}  // namespace engine

namespace cupful {

class ShapeSpawnProvider;
class ShapeScaleLimiter;
class ShapeGrowthCeiling;

/// Something that has an area ("square" in the game's names).
class IHaveSquare {
 public:
  virtual ~IHaveSquare() = default;
  /// World square units.
  virtual float Area() const = 0;
};

/// The area a shape counts: a = areaAtScale1 · x · y; under 1.3 it counts 70 %; if it is then
/// over 1.5 it is scaled by 1.5 / √x.
float CountedShapeArea(float areaAtScale1, float scaleX, float scaleY);

/// Area from the local scale (x, y) by CountedShapeArea, with precalculatedScalePerUnit.

class PrecalculatedShapeSquare : public engine::Component, public IHaveSquare {
 public:
  /// The shape's area at local scale 1 × 1, world square units.
  float precalculatedScalePerUnit = 1;
  float Area() const override;
};

/// Grows and spins the shape while anything is pressed, and throws it once nothing is.
/// Nothing happens in its first 0.005 s, so never in its first frame.
class ShapeGrow : public engine::Component {
 public:
  /// Local-scale units added to x and y per second of growth.
  float growSpeed = 1;
  /// Degrees per second of spin while held; positive turns counter-clockwise on screen.
  float rotSpeed = 90;
  /// Give the spin a random sign on the first frame.
  bool randomizeDirection = false;
  static constexpr double MinTimeToThrow = 0.005;

  /// True once thrown.
  bool IsThrown() const { return isThrown_; }
  /// Raised once, when the shape is thrown.
  engine::Event<> Thrown;
  /// growSpeed ← growSpeed × fac (the player's growth-speed setting).
  void MultiplyGrowSpeed(float fac) { growSpeed *= fac; }

  void start() override;
  void update() override;

 private:
  void Throw();
  bool isThrown_ = false;
  engine::Ref<engine::Rigidbody2D> rb;
  engine::Ref<ShapeSpawnProvider> spawnProvider;
  engine::Ref<ShapeScaleLimiter> scaleLimiter;
  engine::Ref<ShapeGrowthCeiling> ceiling;
  float reach_ = 0;  // farthest point of the outline from the shape's centre, at scale 1
  double timeFromCreation = 0;
};

/// The marker of a shape and its read-outs for the cups and the fill line.
class Shape : public engine::Component {
 public:
  void awake() override;
  /// True when its body moves at 0.1 units/s or more (against the rigid body of the object it
  /// is a child of, if any: a shape at rest in a moving cup that took it as its child does not
  /// move), or when it has a ShapeGrow and has not been thrown yet (a held shape counts as
  /// moving even at rest).
  bool IsMoving() const;
  /// The Area of its IHaveSquare component (0 without one).
  float Area() const;

 private:
  engine::Ref<engine::Rigidbody2D> rb;
  engine::Ref<IHaveSquare> square;
  engine::Ref<ShapeGrow> grow;
};

/// At most one per scene: held shapes whose local x scale is above `maxShapeScale` stop
/// growing (they keep spinning).
class ShapeScaleLimiter : public engine::Component {
 public:
  float maxShapeScale = 3;
};

/// At most one per scene: the top of the play field, under the level's top bar. A held shape
/// stops growing (it keeps spinning) before any turn of it could reach above `top`: its centre
/// plus its outline's farthest point at its scale stays under it.
class ShapeGrowthCeiling : public engine::Component {
 public:
  /// World y.
  float top = 5;
};

/// A trigger area that freezes shapes resting in it: a shape whose body moves at 0.01 units/s
/// or less while inside becomes kinematic for good.
class ShapeKinematicZone : public engine::Component {
 public:
  void onTriggerStay(engine::Collider& other) override;
};

/// A trigger area that makes every shape entering it a child of its own object (keeping the
/// shape's world pose). Never detached again. A cup moved through its rigid body
/// (Rigidbody2D::movePosition) carries its shapes by contact; as its children they count as
/// at rest while they rest in it (Shape::IsMoving), and they follow it when it is placed.
class CupParenting : public engine::Component {
 public:
  void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace cupful
