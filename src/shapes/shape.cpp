/*
 * Carries a shape from press to rest: it spins and grows while input is held, and on release its
 * body turns dynamic and its updates stop. ShapeGrow::start() caches the scene-wide limits and the
 * outline's reach, which update() tests before each growth step. Growing frames switch spawning
 * off through ShapeSpawnProvider, and the release switches it back on just before the throw. Shape
 * combines the thrown flag with the body's speed to tell whether it moves, and the zones freeze or
 * re-parent shapes that touch them.
 */
#include "shapes/shape.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/engine.h"
#include "shapes/spawn_starter.h"
#include "util/math_utils.h"

namespace cupful {

// The two adjustments never both apply, since a reduced area ends below 0.91. With areaAtScale1 =
// 1, scale 1 × 1 gives 0.7 and 2 × 2 gives 4 / (1.414 / 1.5), about 4.24; the divisor shrinks the
// area only once x passes 2.25.
float CountedShapeArea(float areaAtScale1, float scaleX, float scaleY) {
  float a = areaAtScale1 * (scaleX * scaleY);
  if (a < 1.3f) a *= 0.7f;
  if (a > 1.5f) a = a / (std::sqrt(scaleX) / 1.5f);
  return a;
}

float PrecalculatedShapeSquare::Area() const {
  const glm::vec3& s = transform().localScale();
  return CountedShapeArea(precalculatedScalePerUnit, s.x, s.y);
}

// --- ShapeGrow ---

void ShapeGrow::start() {
  rb = getComponent<engine::Rigidbody2D>();
  spawnProvider = scene().find<ShapeSpawnProvider>();
  scaleLimiter = scene().find<ShapeScaleLimiter>();  // optional: without one, growth has no cap
  ceiling = scene().find<ShapeGrowthCeiling>();      // optional too
  if (const auto* sprite = getComponent<engine::SpriteRenderer>()) {
    const glm::vec2 size = sprite->size.get();
    // Polygon points are fractions of the size, so they are scaled before measuring; a 1 × 1 box
    // reaches 0.707, its half diagonal. Without a sprite the reach stays 0 and the ceiling tests
    // the centre alone.
    if (sprite->shape.get() == engine::SpriteShape::Polygon)
      for (const glm::vec2& p : sprite->points.get()) reach_ = std::max(reach_, glm::length(p * size));
    else if (sprite->shape.get() == engine::SpriteShape::Circle)
      reach_ = 0.5f * std::max(size.x, size.y);
    else
      reach_ = 0.5f * glm::length(size);
  }
  timeFromCreation = engine().time().time();
  if (randomizeDirection) rotSpeed *= static_cast<float>(MathUtils::RandomSign());
}

void ShapeGrow::update() {
  if (isThrown_) return;
  if (engine().time().time() - timeFromCreation < MinTimeToThrow) return;
  const engine::Input* input = engine().get<engine::Input>();
  const bool pressed = input && (input->touchCount() > 0 || input->primaryHeld());
  if (!pressed) {
    if (ShapeSpawnProvider* p = spawnProvider.get()) p->CanSpawn(true);
    Throw();
    return;
  }
  const float dt = engine().time().deltaTime();
  transform().rotate({0.0f, 0.0f, rotSpeed * dt});
  glm::vec3 scale = transform().localScale();
  // Tested before growing, so the last step may overshoot: at limit 3, a scale of 2.99 can still
  // become 3.01.
  if (const ShapeScaleLimiter* limit = scaleLimiter.get(); limit && scale.x > limit->maxShapeScale) return;
  const float grown = std::max(scale.x, scale.y) + growSpeed * dt;
  // Tests the scale this step would produce, so a refused step leaves the shape under the top.
  if (const ShapeGrowthCeiling* c = ceiling.get(); c && transform().position().y + reach_ * grown > c->top) return;
  scale.x += growSpeed * dt;
  scale.y += growSpeed * dt;
  transform().setLocalScale(scale);
  // Reached only on frames that grew; a capped frame leaves the starters' switch as last written.
  if (ShapeSpawnProvider* p = spawnProvider.get()) p->CanSpawn(false);
}

void ShapeGrow::Throw() {
  if (engine::Rigidbody2D* body = rb.get()) body->setKinematic(false);
  // Set before Thrown is raised, so listeners already see IsThrown() as true and the body dynamic.
  isThrown_ = true;
  pauseUpdates();  // nothing more to do, ever
  Thrown.raise();
}

// --- Shape ---

void Shape::awake() {
  rb = getComponent<engine::Rigidbody2D>();
  square = getComponent<IHaveSquare>();
  grow = getComponent<ShapeGrow>();
}

namespace {

// Speed against whatever carries the shape: one that a moving cup took as its child
// (CupParenting) and that rides along at rest in it is not moving.
float carriedSpeed(const engine::Rigidbody2D& body) {
  // A shape moving at 2 units/s in a cup moving the same way at 2 comes out as 0.
  glm::vec2 v = body.velocity();
  const engine::Transform& t = body.transform();
  if (const engine::SceneObject* parent = t.parent())
    if (const auto* carrier = parent->getComponentInParent<engine::Rigidbody2D>(); carrier && carrier->isActiveAndEnabled())
      v -= carrier->velocityAt(glm::vec2(t.position()));
  return glm::length(v);
}

}  // namespace

bool Shape::IsMoving() const {
  const engine::Rigidbody2D* body = rb.get();
  if (body && carriedSpeed(*body) >= 0.1f) return true;
  const ShapeGrow* g = grow.get();
  if (!g) return false;
  return !g->IsThrown();
}

float Shape::Area() const {
  const IHaveSquare* s = square.get();
  return s ? s->Area() : 0.0f;
}

// --- Zones ---

void ShapeKinematicZone::onTriggerStay(engine::Collider& other) {
  // The body first: frozen shapes stay in the zone and are heard every step, and for them the
  // type check ends it without a search of the object's components.
  engine::Rigidbody2D* body = other.attachedRigidbody();
  if (!body || body->type() != engine::BodyType::Dynamic) return;
  // The cheap speed test comes first, so only slow bodies pay for the component lookup.
  if (body->speed() <= 0.01f && other.gameObject().getComponent<Shape>()) body->setKinematic(true);
}

void CupParenting::onTriggerEnter(engine::Collider& other) {
  engine::SceneObject& o = other.gameObject();
  if (o.getComponent<Shape>()) o.transform().setParent(&gameObject(), true);
}

}  // namespace cupful
