#include "platform/physics/world_copy.h"

#include <vector>

#include "platform/physics/physics_internal.h"

namespace engine {

void copyWorldInto(Physics2D& physics, b2World& out, bool withSensors) {
  const b2World& world = physics_detail::Access::impl(physics).world;
  // Box2D keeps its bodies newest first; copy them oldest first so the copy's lists (and
  // with them its solver order) match the original's.
  std::vector<const b2Body*> bodies;
  for (const b2Body* b = world.GetBodyList(); b; b = b->GetNext()) bodies.push_back(b);
  for (auto it = bodies.rbegin(); it != bodies.rend(); ++it) {
    const b2Body& b = **it;
    b2BodyDef def;
    def.type = b.GetType();
    def.position = b.GetPosition();
    def.angle = b.GetAngle();
    def.linearVelocity = b.GetLinearVelocity();
    def.angularVelocity = b.GetAngularVelocity();
    def.linearDamping = b.GetLinearDamping();
    def.angularDamping = b.GetAngularDamping();
    def.allowSleep = b.IsSleepingAllowed();
    def.awake = b.IsAwake();
    def.fixedRotation = b.IsFixedRotation();
    def.bullet = b.IsBullet();
    def.enabled = b.IsEnabled();
    def.gravityScale = b.GetGravityScale();
    b2Body* copy = out.CreateBody(&def);
    std::vector<const b2Fixture*> fixtures;
    for (const b2Fixture* f = b.GetFixtureList(); f; f = f->GetNext()) fixtures.push_back(f);
    for (auto f = fixtures.rbegin(); f != fixtures.rend(); ++f) {
      if ((*f)->IsSensor() && !withSensors) continue;
      b2FixtureDef fd;
      fd.shape = (*f)->GetShape();
      fd.friction = (*f)->GetFriction();
      fd.restitution = (*f)->GetRestitution();
      fd.restitutionThreshold = (*f)->GetRestitutionThreshold();
      fd.density = (*f)->GetDensity();
      fd.isSensor = (*f)->IsSensor();
      fd.filter = (*f)->GetFilterData();
      copy->CreateFixture(&fd);
    }
    b2MassData mass;  // the engine may have set a body's mass instead of its density's
    b.GetMassData(&mass);
    copy->SetMassData(&mass);
  }
}

}  // namespace engine
