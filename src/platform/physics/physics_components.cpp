// The physics components: their links to the world, their methods on the live Box2D body, and
// their registration for scene files.

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/log/log.h"
#include "platform/math/rotation.h"
#include "platform/physics/physics_internal.h"
#include "platform/scene/engine.h"
#include "platform/scene/registration.h"

namespace engine {

using physics_detail::Access;

namespace {

// Each component here keeps its authored values and, while enabled in an engine that has a
// Physics2D, a link to that world. Enabling joins the world, disabling leaves it and clears the
// link, and the destructors cover a component destroyed while still linked. The 2D setters store
// the value first and then pass it to the live Box2D body or fixture if a record exists, so they
// also work before the component joins. Angles are degrees at the public interface but radians in
// Box2D and in the kept fields. Rigidbody3D has no Box2D body and integrates its own motion.
constexpr float kDegPerRad = 57.29577951308232f;

// On null the caller stores null, and the later methods test physics_ or record_ before they reach
// the world, so the component stays inert after this one warning.
Physics2D* findPhysics(Component& c, const char* type) {
  Physics2D* p = c.engine().get<Physics2D>();
  if (!p) Log::warning(std::string(type) + " on '" + c.gameObject().name() + "': this engine has no Physics2D, so it does nothing");
  return p;
}

bool finite2(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

// ---------------------------------------------------------------- Collider

Collider::~Collider() {
  // Passes false for notify, unlike onDisable: by the time this base destructor runs, the derived
  // collider is already gone and virtual calls would no longer reach it.
  if (physics_ && record_) Access::impl(*physics_).removeCollider(*this, false);
}

void Collider::onEnable() {
  physics_ = findPhysics(*this, "Collider");
  if (physics_) Access::impl(*physics_).addCollider(*this);
}

void Collider::onDisable() {
  if (physics_) Access::impl(*physics_).removeCollider(*this, true);
  // With the link cleared, the setters only store values and the destructor does not remove the
  // collider a second time.
  physics_ = nullptr;
}

Rigidbody2D* Collider::attachedRigidbody() const {
  // A bound collider answers from its record, so one on its own static body gives null. An unbound
  // one has to search from its own object up to the root, where the nearest active and enabled
  // Rigidbody2D wins.
  if (record_ && record_->body) return record_->body->rb;
  for (const SceneObject* o = &gameObject(); o; o = o->transform().parent())
    for (const auto& c : o->components())
      if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()); rb && rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

bool Collider::inWorld() const {
  if (!physics_ || !record_) return false;
  // A collider that has joined may still be waiting for its body. Binding first makes the answer
  // right for one enabled a moment ago; the fixture stays null if its geometry was refused.
  Access::impl(*physics_).bindPending();
  return record_ && record_->fixture != nullptr;
}

// The setters keep the live fixture in step with the authored values, as b2Fixture's do.
void Collider::materialChanged() {
  if (physics_ && record_) Access::impl(*physics_).materialChanged(*record_);
}

void Collider::shapeChanged() {
  // The world acts on this whenever the collider has a body, even with no fixture, so a shape
  // refused earlier is looked at again with its new values. A material change, in contrast, needs
  // a fixture.
  if (physics_ && record_) Access::impl(*physics_).shapeChanged(*record_);
}

void Collider::setTrigger(bool isTrigger) {
  trigger_ = isTrigger;
  materialChanged();
}

void Collider::setDensity(float density) {
  density_ = density;
  materialChanged();
}

void Collider::setFriction(float friction) {
  friction_ = friction;
  materialChanged();
}

void Collider::setRestitution(float restitution) {
  restitution_ = restitution;
  materialChanged();
}

void BoxCollider2D::setSize(glm::vec2 size) {
  size_ = size;
  shapeChanged();
}

void BoxCollider2D::setOffset(glm::vec2 offset) {
  offset_ = offset;
  shapeChanged();
}

void CircleCollider2D::setRadius(float radius) {
  radius_ = radius;
  shapeChanged();
}

void CircleCollider2D::setOffset(glm::vec2 offset) {
  offset_ = offset;
  shapeChanged();
}

void PolygonCollider2D::setPoints(std::vector<glm::vec2> points) {
  points_ = std::move(points);
  shapeChanged();
}

void PolygonCollider2D::setOffset(glm::vec2 offset) {
  offset_ = offset;
  shapeChanged();
}

// Needs collider to be set, whereas rigidbody() accepts null and returns null.
SceneObject& Collision::gameObject() const { return collider->gameObject(); }
Rigidbody2D* Collision::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

// ---------------------------------------------------------------- Rigidbody2D

Rigidbody2D::~Rigidbody2D() {
  if (physics_ && record_) Access::impl(*physics_).removeBody(*this);
}

void Rigidbody2D::onEnable() {
  physics_ = findPhysics(*this, "Rigidbody2D");
  if (physics_) Access::impl(*physics_).addBody(*this);
}

void Rigidbody2D::onDisable() {
  if (physics_) Access::impl(*physics_).removeBody(*this);
  physics_ = nullptr;
}

// As b2Body's setters: the live body changes at once.
void Rigidbody2D::settingsChanged() {
  // Nothing is lost without a record: the value is already in its field when this is called.
  if (physics_ && record_) Access::impl(*physics_).bodySettingsChanged(*record_);
}

void Rigidbody2D::setGravityScale(float scale) {
  gravityScale_ = scale;
  settingsChanged();
}

void Rigidbody2D::setMass(float kg) {
  mass_ = kg;
  settingsChanged();
}

void Rigidbody2D::setLinearDamping(float perSecond) {
  linearDamping_ = perSecond;
  settingsChanged();
}

void Rigidbody2D::setAngularDamping(float perSecond) {
  angularDamping_ = perSecond;
  settingsChanged();
}

void Rigidbody2D::setFixedRotation(bool fixed) {
  fixedRotation_ = fixed;
  settingsChanged();
}

void Rigidbody2D::setBullet(bool bullet) {
  bullet_ = bullet;
  settingsChanged();
}

glm::vec2 Rigidbody2D::velocity() const {
  if (!record_) return velocity_;
  const b2Vec2& v = record_->body->GetLinearVelocity();
  return {v.x, v.y};
}

void Rigidbody2D::setVelocity(glm::vec2 v) {
  // Tested before either store, so a NaN reaches neither the kept velocity nor the live body,
  // where it would spread into the pose.
  if (!finite2(v)) {
    Log::error("Rigidbody2D on '" + gameObject().name() + "': velocity must be finite; it stays as it was");
    return;
  }
  if (!record_) {
    velocity_ = v;
    return;
  }
  if (record_->moveCarried) record_->ownVelocity = b2Vec2(v.x, v.y);  // what it returns to after the move
  record_->body->SetLinearVelocity(b2Vec2(v.x, v.y));
}

float Rigidbody2D::speed() const { return glm::length(velocity()); }

// Linear velocity plus the spin's share at the point. At r = (2, 0) with a spin of 3 rad/s, the
// share is 3 * (0, 2) = (0, 6). The live body measures r from its centre of mass, the fallback
// from the object's position.
glm::vec2 Rigidbody2D::velocityAt(glm::vec2 point) const {
  if (record_) {
    const b2Vec2 v = record_->body->GetLinearVelocityFromWorldPoint(b2Vec2(point.x, point.y));
    return {v.x, v.y};
  }
  const glm::vec2 r = point - glm::vec2(transform().position());
  return velocity_ + angularVelocity_ * glm::vec2(-r.y, r.x);
}

float Rigidbody2D::angularVelocity() const {
  return (record_ ? record_->body->GetAngularVelocity() : angularVelocity_) * kDegPerRad;
}

void Rigidbody2D::setAngularVelocity(float degreesPerSecond) {
  if (!std::isfinite(degreesPerSecond)) {
    Log::error("Rigidbody2D on '" + gameObject().name() + "': angular velocity must be finite; it stays as it was");
    return;
  }
  // Stored and passed on in radians per second: 180 degrees becomes about 3.1416.
  const float w = degreesPerSecond / kDegPerRad;
  if (!record_) {
    angularVelocity_ = w;
    return;
  }
  // During a queued turn the body's spin belongs to the move. Without this line the older saved
  // spin would come back afterwards and replace the new one.
  if (record_->turnCarried) record_->ownSpin = w;
  record_->body->SetAngularVelocity(w);
}

void Rigidbody2D::movePosition(glm::vec2 p) {
  // Only the point matters here, so the angle is passed as 0. NaN fails the range comparison and
  // is refused like a point too far out.
  if (!physics_detail::placeable(p.x, p.y, 0.0f)) {
    Log::error("Rigidbody2D on '" + gameObject().name() +
               "': movePosition needs a finite point within 1000000 units; the body stays where it is");
    return;
  }
  // Box2D does not move a static body by velocity, so the transform is set at once, keeping its z.
  // The same goes for a component with no body.
  if (!record_ || bodyType_ == BodyType::Static) {
    Transform& t = transform();
    t.setPosition(glm::vec3(p, t.position().z));
    return;
  }
  // Only the target is recorded here; the body travels there in the next step. A second call
  // before that replaces the target.
  record_->moveTarget = b2Vec2(p.x, p.y);
  record_->moveQueued = true;
  Access::impl(*physics_).queueMove(*record_);
}

void Rigidbody2D::moveRotation(float degrees) {
  if (!std::isfinite(degrees)) {
    Log::error("Rigidbody2D on '" + gameObject().name() + "': moveRotation needs a finite angle; the body keeps its rotation");
    return;
  }
  if (!record_ || bodyType_ == BodyType::Static) {
    // Replaces the whole rotation with one about z, so a tilt about x or y is dropped.
    transform().setRotation(engine::angleAxis(degrees / kDegPerRad, glm::vec3(0.0f, 0.0f, 1.0f)));
    return;
  }
  // The angle is not wrapped: 450 degrees is stored as about 7.854 radians, not as 90 degrees.
  record_->turnTarget = degrees / kDegPerRad;
  record_->turnQueued = true;
  Access::impl(*physics_).queueMove(*record_);
}

void Rigidbody2D::setBodyType(BodyType type) {
  bodyType_ = type;
  if (record_) {
    Access::impl(*physics_).setType(*record_, type);
  } else if (type != BodyType::Dynamic) {
    velocity_ = glm::vec2(0.0f);
    angularVelocity_ = 0.0f;
  }
}

void Rigidbody2D::addForce(glm::vec2 force) {
  // A force is not saved for later: without a live body it is dropped silently, as is a non-finite
  // one.
  if (!record_ || !finite2(force)) return;
  Access::impl(*physics_).bindPending();  // the mass must include every collider
  record_->body->ApplyForceToCenter(b2Vec2(force.x, force.y), true);
}

void Rigidbody2D::addImpulse(glm::vec2 impulse) {
  if (!record_ || !finite2(impulse)) return;
  // Box2D divides an impulse by the mass at once, so colliders still waiting must be bound first.
  // An impulse of 6 adds 3 units per second to a 2 kg body, but more if part of its mass were
  // missing.
  Access::impl(*physics_).bindPending();
  record_->body->ApplyLinearImpulseToCenter(b2Vec2(impulse.x, impulse.y), true);
}

void Rigidbody2D::addTorque(float torque) {
  if (!record_ || !std::isfinite(torque)) return;
  Access::impl(*physics_).bindPending();
  record_->body->ApplyTorque(torque, true);
}

bool Rigidbody2D::isAwake() const { return record_ && record_->body->IsAwake(); }

bool Rigidbody2D::isTouching() const {
  if (!record_) return false;
  for (const b2ContactEdge* e = record_->body->GetContactList(); e; e = e->next) {
    const b2Contact* c = e->contact;
    // Box2D lists a contact as soon as the padded boxes overlap, so IsTouching is needed to
    // confirm real contact. Pairs with a sensor are left out, because a trigger pushes nothing.
    if (c->IsTouching() && !c->GetFixtureA()->IsSensor() && !c->GetFixtureB()->IsSensor()) return true;
  }
  return false;
}

void Rigidbody2D::wakeUp() {
  if (record_) record_->body->SetAwake(true);
}

// Gives the live mass, not the authored one: 0 without a body, and also 0 for a static or
// kinematic body.
float Rigidbody2D::bodyMass() const {
  if (!record_) return 0.0f;
  Access::impl(*physics_).bindPending();
  return record_ ? record_->body->GetMass() : 0.0f;
}

// ---------------------------------------------------------------- Rigidbody3D

Rigidbody3D::~Rigidbody3D() {
  // The world holds a plain pointer to this component, which must go before the memory does.
  // Removal erases by address, so it does nothing if the pointer is not listed.
  if (physics_) Access::impl(*physics_).remove3D(*this);
}

void Rigidbody3D::onEnable() {
  physics_ = findPhysics(*this, "Rigidbody3D");
  if (physics_) Access::impl(*physics_).add3D(*this);
}

void Rigidbody3D::onDisable() {
  if (physics_) Access::impl(*physics_).remove3D(*this);
  physics_ = nullptr;
}

void Rigidbody3D::addForce(glm::vec3 force) {
  // Calls add up until the next integrate(). One non-finite part discards the whole vector, since
  // a NaN in the sum would stay in the velocity.
  if (std::isfinite(force.x) && std::isfinite(force.y) && std::isfinite(force.z)) force_ += force;
}

void Rigidbody3D::addTorque(glm::vec3 torque) {
  if (std::isfinite(torque.x) && std::isfinite(torque.y) && std::isfinite(torque.z)) torque_ += torque;
}

void Rigidbody3D::integrate(float dt, glm::vec3 gravity) {
  // Mass is a plain field with no setter to check it, so a zero, negative or non-finite value is
  // replaced by 1 here, before the divisions.
  const float m = (mass > 0.0f && std::isfinite(mass)) ? mass : 1.0f;
  // Semi-implicit Euler: velocities first, then the pose from the new velocities.
  velocity_ += (force_ / m + (useGravity ? gravity : glm::vec3(0.0f))) * dt;
  // The mass also serves as the moment of inertia, whatever the shape: a torque of 6 on mass 2
  // over 0.5 s adds 1.5 rad/s.
  angularVelocity_ += (torque_ / m) * dt;
  // Forces and torques last for one call, so a lasting push must be added again before each step.
  force_ = glm::vec3(0.0f);
  torque_ = glm::vec3(0.0f);
  // This form slows but never reverses the motion. With drag 3 and dt 0.5 the factor is 1 / 2.5 =
  // 0.4, where 1 - drag * dt would give -0.5.
  if (drag > 0.0f) velocity_ *= 1.0f / (1.0f + drag * dt);
  if (angularDrag > 0.0f) angularVelocity_ *= 1.0f / (1.0f + angularDrag * dt);

  Transform& t = transform();
  t.setPosition(t.position() + velocity_ * dt);
  const float rate = glm::length(angularVelocity_);
  // The vector's length is the turning rate and its direction the axis: 2 rad/s for 0.5 s turns 1
  // radian. The threshold avoids dividing by zero at rest. The new turn is multiplied on the left,
  // so it is applied after the existing rotation.
  if (rate > 1e-9f) t.setRotation(engine::angleAxis(rate * dt, angularVelocity_ / rate) * t.rotation());
}

// ---------------------------------------------------------------- registration

void registerPhysicsComponents() {
  // The function's own address is the key, so repeated calls register nothing twice.
  if (!engine::ComponentRegistry::firstTime(&registerPhysicsComponents)) return;
  EnumNames<BodyType>::set({{"Dynamic", BodyType::Dynamic}, {"Kinematic", BodyType::Kinematic}, {"Static", BodyType::Static}});
  ComponentRegistry& r = ComponentRegistry::global();
  // Fields are tied to getters and setters, so a value written through the registry also reaches a
  // live body.
  r.add<Rigidbody2D>("Rigidbody2D")
      .field("bodyType", &Rigidbody2D::type, &Rigidbody2D::setBodyType, "Dynamic, Kinematic or Static")
      .field("gravityScale", &Rigidbody2D::gravityScale, &Rigidbody2D::setGravityScale,
             "Multiplies the world's gravity for this body")
      .field("mass", &Rigidbody2D::mass, &Rigidbody2D::setMass,
             "Total mass in kg; 0 or less means \"from the colliders' density and area\"")
      .field("linearDamping", &Rigidbody2D::linearDamping, &Rigidbody2D::setLinearDamping,
             "Slows the velocity, per second (0 = none)")
      .field("angularDamping", &Rigidbody2D::angularDamping, &Rigidbody2D::setAngularDamping, "Slows the spin, per second")
      .field("fixedRotation", &Rigidbody2D::fixedRotation, &Rigidbody2D::setFixedRotation, "The body never turns")
      .field("bullet", &Rigidbody2D::isBullet, &Rigidbody2D::setBullet,
             "Continuous collision also against other moving bodies (for fast small shapes)")
      .method("SetKinematic", &Rigidbody2D::setKinematic)
      .method("WakeUp", &Rigidbody2D::wakeUp);
  // Adds the fields shared by the three collider types and returns the builder, so that each type
  // can chain its own shape fields after them.
  auto common = [](auto builder) {
    builder
        .field("isTrigger", &Collider::isTrigger, &Collider::setTrigger,
               "A trigger area reports enter / stay / exit and does not push anything")
        .field("density", &Collider::density, &Collider::setDensity,
               "Mass per square unit (kg/m²) that the shape adds to a dynamic body")
        .field("friction", &Collider::friction, &Collider::setFriction, "Coulomb friction coefficient, usually in [0, 1]")
        .field("restitution", &Collider::restitution, &Collider::setRestitution, "Bounciness, 0 (none) to 1 (elastic)")
        .method("SetTrigger", &Collider::setTrigger);
    return builder;
  };
  common(r.add<BoxCollider2D>("BoxCollider2D"))
      .field("size", &BoxCollider2D::size, &BoxCollider2D::setSize,
             "Width and height in the object's local units (scaled by its world scale)")
      .field("offset", &BoxCollider2D::offset, &BoxCollider2D::setOffset, "Centre of the box in the object's local units");
  common(r.add<CircleCollider2D>("CircleCollider2D"))
      .field("radius", &CircleCollider2D::radius, &CircleCollider2D::setRadius, "In the object's local units. Must be positive")
      .field("offset", &CircleCollider2D::offset, &CircleCollider2D::setOffset,
             "Centre of the circle in the object's local units");
  common(r.add<PolygonCollider2D>("PolygonCollider2D"))
      .field("points", &PolygonCollider2D::points, &PolygonCollider2D::setPoints,
             "Vertices in the object's local units, at most 8. Default: a unit square")
      .field("offset", &PolygonCollider2D::offset, &PolygonCollider2D::setOffset, "Added to every point, in local units");
  // These are bound straight to data members, so no code runs on a write; integrate() reads them
  // afresh on each call.
  r.add<Rigidbody3D>("Rigidbody3D")
      .field("mass", &Rigidbody3D::mass, "Kg; values of 0 or less count as 1")
      .field("useGravity", &Rigidbody3D::useGravity, "Falls with the world's gravity (x, y of Physics2D's gravity, z 0)")
      .field("drag", &Rigidbody3D::drag, "Slows the velocity, per second")
      .field("angularDrag", &Rigidbody3D::angularDrag, "Slows the spin, per second");
}

}  // namespace engine
