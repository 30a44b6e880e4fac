// The Physics2D world: keeps Box2D bodies and fixtures in line with the scene, steps, writes
// poses back, tracks trigger pairs itself and dispatches trigger and contact calls.

#include <algorithm>
#include <cmath>

#include "platform/log/log.h"
#include "platform/physics/physics_internal.h"
#include "platform/scene/engine.h"

namespace engine {

using physics_detail::Access;
using physics_detail::BodyRec;
using physics_detail::ColliderRec;
using physics_detail::TriggerCall;

namespace physics_detail {

float zAngle(const glm::quat& q) {
  const glm::vec3 x = q * glm::vec3(1.0f, 0.0f, 0.0f);
  return std::atan2(x.y, x.x);
}

std::string checkPolygon(const b2Vec2* points, int count) {
  if (count > b2_maxPolygonVertices)
    return "has " + std::to_string(count) + " points, at most " + std::to_string(b2_maxPolygonVertices) + " are allowed";
  if (count < 3) return "has " + std::to_string(count) + " points, at least 3 are needed";
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return "has a point that is not a finite number";

  // Points closer than half a linear slop are merged by Box2D; fewer than three must not remain.
  b2Vec2 ps[b2_maxPolygonVertices];
  int n = 0;
  const float weld = 0.5f * b2_linearSlop;
  for (int i = 0; i < count; ++i) {
    bool unique = true;
    for (int j = 0; j < n && unique; ++j) unique = b2DistanceSquared(points[i], ps[j]) >= weld * weld;
    if (unique) ps[n++] = points[i];
  }
  if (n < 3) return "has fewer than 3 points that are at least 0.0025 units apart";

  // The same gift-wrapping hull Box2D builds, so that its degenerate cases are caught here.
  int start = 0;
  for (int i = 1; i < n; ++i)
    if (ps[i].x > ps[start].x || (ps[i].x == ps[start].x && ps[i].y < ps[start].y)) start = i;
  int hull[b2_maxPolygonVertices];
  int m = 0;
  int current = start;
  for (;;) {
    if (m >= b2_maxPolygonVertices) return "has points Box2D can't wrap into a convex hull";
    hull[m] = current;
    int next = 0;
    for (int j = 1; j < n; ++j) {
      if (next == current) {
        next = j;
        continue;
      }
      const b2Vec2 r = ps[next] - ps[hull[m]];
      const b2Vec2 v = ps[j] - ps[hull[m]];
      const float c = b2Cross(r, v);
      if (c < 0.0f) next = j;
      if (c == 0.0f && v.LengthSquared() > r.LengthSquared()) next = j;
    }
    ++m;
    current = next;
    if (next == start) break;
  }
  if (m < 3) return "has all its points on one line";

  float area = 0.0f;
  const b2Vec2 s = ps[hull[0]];
  for (int i = 1; i + 1 < m; ++i) area += 0.5f * b2Cross(ps[hull[i]] - s, ps[hull[i + 1]] - s);
  if (!(area >= kMinPolygonArea)) return "has (nearly) no area";
  return {};
}

}  // namespace physics_detail

namespace {

b2BodyType toB2(BodyType t) {
  switch (t) {
    case BodyType::Dynamic: return b2_dynamicBody;
    case BodyType::Kinematic: return b2_kinematicBody;
    case BodyType::Static: return b2_staticBody;
  }
  return b2_staticBody;
}

const char* kindName(Collider::Kind k) {
  switch (k) {
    case Collider::Kind::Box: return "BoxCollider2D";
    case Collider::Kind::Circle: return "CircleCollider2D";
    case Collider::Kind::Polygon: return "PolygonCollider2D";
  }
  return "Collider";
}

uint64_t pairKey(uint32_t a, uint32_t b) {
  return a < b ? (uint64_t{a} << 32) | b : (uint64_t{b} << 32) | a;
}
uint32_t keyLow(uint64_t k) { return static_cast<uint32_t>(k >> 32); }
uint32_t keyHigh(uint64_t k) { return static_cast<uint32_t>(k & 0xffffffffu); }

bool finite(float v) { return std::isfinite(v); }

// A non-negative finite number, or `fallback` with a log line naming what was wrong.
float sane(float v, float fallback, const char* what, const SceneObject& o) {
  if (std::isfinite(v) && v >= 0.0f) return v;
  Log::error(std::string(what) + " of '" + o.name() + "' must be a number of 0 or more; using " + std::to_string(fallback));
  return fallback;
}

// The nearest Rigidbody2D in the world on `o` or up its parents.
Rigidbody2D* nearestBody(SceneObject* o) {
  for (; o; o = o->transform().parent())
    for (const auto& c : o->components())
      if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()); rb && Access::record(*rb)) return rb;
  return nullptr;
}

bool closeEnough(float a, float b) { return std::abs(a - b) <= 1e-6f * (1.0f + std::abs(a) + std::abs(b)); }

bool sameGeometry(const std::vector<b2Vec2>& a, const std::vector<b2Vec2>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!closeEnough(a[i].x, b[i].x) || !closeEnough(a[i].y, b[i].y)) return false;
  return true;
}

// Whether a collider is still the one with this id in the world.
bool stillIn(Collider& c, uint32_t id) {
  ColliderRec* r = Access::record(c);
  return r && r->id == id;
}

}  // namespace

// ---------------------------------------------------------------- set-up

Physics2D::Impl::Impl(const Physics2DSettings& s) : settings(s), world(b2Vec2(s.gravity.x, s.gravity.y)) {
  world.SetContactListener(this);
  world.SetContactFilter(this);
  world.SetAllowSleeping(s.allowSleeping);
}

Physics2D::Impl::~Impl() {
  // The components outlive us only in odd tear-downs; make them forget this world.
  for (auto& c : colliders) {
    Access::record(*c->collider) = nullptr;
    Access::physics(*c->collider) = nullptr;
  }
  for (auto& b : bodies)
    if (b->rb) {
      Access::record(*b->rb) = nullptr;
      Access::physics(*b->rb) = nullptr;
    }
  for (Rigidbody3D* r : bodies3d) Access::physics(*r) = nullptr;
}

Physics2D::Physics2D(const Physics2DSettings& settings) : impl_(std::make_unique<Impl>(settings)) {}
Physics2D::~Physics2D() = default;

void Physics2D::setGravity(glm::vec2 g) {
  if (!finite(g.x) || !finite(g.y)) {
    Log::error("Physics2D: gravity must be finite; it stays as it was");
    return;
  }
  impl_->settings.gravity = g;
  impl_->world.SetGravity(b2Vec2(g.x, g.y));
  for (auto& b : impl_->bodies) b->body->SetAwake(true);
}
glm::vec2 Physics2D::gravity() const { return impl_->settings.gravity; }
size_t Physics2D::bodyCount() const { return static_cast<size_t>(impl_->world.GetBodyCount()); }
uint64_t Physics2D::stepCount() const { return impl_->steps; }

void Physics2D::fixedStep(float dt) { impl_->step(dt); }
void Physics2D::sceneUnloading(Scene&) { impl_->unloading = true; }
void Physics2D::sceneLoaded(Scene&) { impl_->unloading = false; }

// ---------------------------------------------------------------- bodies

void Physics2D::Impl::addBody(Rigidbody2D& rb) {
  SceneObject& o = rb.gameObject();
  auto rec = std::make_unique<BodyRec>();
  rec->rb = &rb;
  rec->object = &o;
  const Transform& t = o.transform();
  rec->worldPos = t.position();
  rec->worldRot = t.rotation();
  b2BodyDef def;
  def.type = toB2(rb.bodyType);
  float angle = physics_detail::zAngle(rec->worldRot);
  if (!finite(rec->worldPos.x) || !finite(rec->worldPos.y) || !finite(angle)) {
    Log::error("Rigidbody2D on '" + o.name() + "': its object's position or rotation is not finite; the body starts at 0, 0");
    rec->worldPos = glm::vec3(0.0f);
    angle = 0.0f;
  }
  def.position.Set(rec->worldPos.x, rec->worldPos.y);
  def.angle = angle;
  if (rb.bodyType != BodyType::Static) {
    glm::vec2 v = Access::keptVelocity(rb);
    def.linearVelocity.Set(v.x, v.y);
    def.angularVelocity = Access::keptAngularVelocity(rb);
  }
  def.gravityScale = finite(rb.gravityScale) ? rb.gravityScale : 1.0f;
  def.linearDamping = sane(rb.linearDamping, 0.0f, "Rigidbody2D linearDamping", o);
  def.angularDamping = sane(rb.angularDamping, 0.0f, "Rigidbody2D angularDamping", o);
  def.fixedRotation = rb.fixedRotation;
  def.bullet = rb.bullet;
  def.userData.pointer = reinterpret_cast<uintptr_t>(rec.get());
  rec->body = world.CreateBody(&def);
  rec->pos = rec->body->GetPosition();
  rec->angle = rec->body->GetAngle();
  rec->type = rb.bodyType;
  rec->gravityScale = rb.gravityScale;
  rec->linearDamping = rb.linearDamping;
  rec->angularDamping = rb.angularDamping;
  rec->fixedRotation = rb.fixedRotation;
  rec->bullet = rb.bullet;
  rec->mass = rb.mass;
  Access::record(rb) = rec.get();
  bodies.push_back(std::move(rec));

  // Colliders on this object and below it that now ride on this body instead of another.
  auto rebind = [&](auto& self, SceneObject& node) -> void {
    for (const auto& comp : node.components()) {
      auto* c = dynamic_cast<Collider*>(comp.get());
      if (!c || !Access::record(*c)) continue;
      ColliderRec& cr = *Access::record(*c);
      if (cr.body && cr.body->rb != nearestBody(cr.object)) unbind(cr);
    }
    for (SceneObject* child : node.transform().children()) self(self, *child);
  };
  rebind(rebind, o);
  structureDirty = true;
}

void Physics2D::Impl::destroyBody(BodyRec& b) {
  world.DestroyBody(b.body);
  if (b.rb) Access::record(*b.rb) = nullptr;
  auto it = std::find_if(bodies.begin(), bodies.end(), [&](const auto& p) { return p.get() == &b; });
  if (it != bodies.end()) bodies.erase(it);
}

void Physics2D::Impl::removeBody(Rigidbody2D& rb) {
  BodyRec* b = Access::record(rb);
  if (!b) return;
  const b2Vec2 v = b->body->GetLinearVelocity();
  Access::keptVelocity(rb) = glm::vec2(v.x, v.y);
  Access::keptAngularVelocity(rb) = b->body->GetAngularVelocity();
  // Its fixtures go with the body; the colliders find a new carrier at the next bind.
  for (ColliderRec* c : b->colliders) {
    c->fixture = nullptr;
    c->body = nullptr;
    c->hasGeometry = false;
    c->changed = true;
    structureDirty = true;
  }
  destroyBody(*b);
}

void Physics2D::Impl::applyMass(BodyRec& b) {
  if (!b.rb || b.rb->mass <= 0.0f || !finite(b.rb->mass) || b.body->GetType() != b2_dynamicBody) return;
  b2MassData md;
  b.body->GetMassData(&md);
  if (md.mass <= 0.0f) return;
  const float k = b.rb->mass / md.mass;
  const float c2 = b2Dot(md.center, md.center);
  const float centralI = md.I - md.mass * c2;
  md.mass = b.rb->mass;
  md.I = (b.body->IsFixedRotation() || centralI <= 1e-9f) ? 0.0f : centralI * k + md.mass * c2;
  b.body->SetMassData(&md);
}

void Physics2D::Impl::setType(BodyRec& b, BodyType type) {
  b.type = type;
  if (b.body->GetType() == toB2(type)) return;
  b.body->SetType(toB2(type));
  if (type != BodyType::Dynamic) {
    b.body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    b.body->SetAngularVelocity(0.0f);
  }
  // SetType drops the body's contacts; placing it again lets them come back in the next step.
  b.body->SetTransform(b.body->GetPosition(), b.body->GetAngle());
  applyMass(b);
  b.changed = true;
}

void Physics2D::Impl::applyBodySettings(BodyRec& b) {
  Rigidbody2D& rb = *b.rb;
  if (rb.bodyType != b.type) setType(b, rb.bodyType);
  if (rb.gravityScale != b.gravityScale) {
    b.gravityScale = rb.gravityScale;
    b.body->SetGravityScale(finite(rb.gravityScale) ? rb.gravityScale : 1.0f);
    b.body->SetAwake(true);
  }
  if (rb.linearDamping != b.linearDamping) {
    b.linearDamping = rb.linearDamping;
    b.body->SetLinearDamping(sane(rb.linearDamping, 0.0f, "Rigidbody2D linearDamping", *b.object));
  }
  if (rb.angularDamping != b.angularDamping) {
    b.angularDamping = rb.angularDamping;
    b.body->SetAngularDamping(sane(rb.angularDamping, 0.0f, "Rigidbody2D angularDamping", *b.object));
  }
  if (rb.fixedRotation != b.fixedRotation) {
    b.fixedRotation = rb.fixedRotation;
    b.body->SetFixedRotation(rb.fixedRotation);
    applyMass(b);
  }
  if (rb.bullet != b.bullet) {
    b.bullet = rb.bullet;
    b.body->SetBullet(rb.bullet);
  }
  if (rb.mass != b.mass) {
    b.mass = rb.mass;
    b.body->ResetMassData();
    applyMass(b);
  }
}

// ---------------------------------------------------------------- colliders

void Physics2D::Impl::addCollider(Collider& c) {
  auto rec = std::make_unique<ColliderRec>();
  rec->id = nextId++;
  rec->collider = &c;
  rec->object = &c.gameObject();
  byId[rec->id] = rec.get();
  Access::record(c) = rec.get();
  colliders.push_back(std::move(rec));
  structureDirty = true;  // bound at the next step or query, once its rigid body (if any) is in
}

void Physics2D::Impl::unbind(ColliderRec& c) {
  if (!c.body) return;
  BodyRec& b = *c.body;
  if (c.fixture) b.body->DestroyFixture(c.fixture);
  c.fixture = nullptr;
  std::erase(b.colliders, &c);
  c.body = nullptr;
  c.hasGeometry = false;
  c.changed = true;
  structureDirty = true;
  if (c.ownBody) {
    c.ownBody = false;
    destroyBody(b);
  } else {
    applyMass(b);
    b.body->SetAwake(true);
    b.changed = true;
  }
}

void Physics2D::Impl::bind(ColliderRec& c) {
  Rigidbody2D* rb = nearestBody(c.object);
  BodyRec* b = nullptr;
  if (rb) {
    b = Access::record(*rb);
    c.ownBody = false;
    c.sameObject = b->object == c.object;
  } else {
    // A lone collider: a static body of its own at its object's pose.
    auto rec = std::make_unique<BodyRec>();
    rec->object = c.object;
    const Transform& t = c.object->transform();
    rec->worldPos = t.position();
    rec->worldRot = t.rotation();
    float angle = physics_detail::zAngle(rec->worldRot);
    if (!finite(rec->worldPos.x) || !finite(rec->worldPos.y) || !finite(angle)) {
      Log::error(std::string(kindName(c.collider->kind())) + " on '" + c.object->name() +
                 "': its object's position or rotation is not finite; the shape is placed at 0, 0");
      rec->worldPos = glm::vec3(0.0f);
      angle = 0.0f;
    }
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position.Set(rec->worldPos.x, rec->worldPos.y);
    def.angle = angle;
    def.userData.pointer = reinterpret_cast<uintptr_t>(rec.get());
    rec->body = world.CreateBody(&def);
    rec->pos = rec->body->GetPosition();
    rec->angle = rec->body->GetAngle();
    b = rec.get();
    bodies.push_back(std::move(rec));
    c.ownBody = true;
    c.sameObject = true;
  }
  c.body = b;
  b->colliders.push_back(&c);
  b->changed = true;
  c.changed = true;
  c.watchAncestors = !(rb && c.sameObject);
  c.ancestors.clear();
  if (c.watchAncestors)
    for (SceneObject* p = c.object->transform().parent(); p; p = p->transform().parent()) c.ancestors.push_back(p);
  c.hasGeometry = false;
  updateShape(c);
}

void Physics2D::Impl::bindPending() {
  if (!structureDirty) return;
  structureDirty = false;
  for (size_t i = 0; i < colliders.size(); ++i)
    if (!colliders[i]->body) bind(*colliders[i]);
}

void Physics2D::Impl::watchParents() {
  for (auto& up : colliders) {
    ColliderRec& c = *up;
    if (!c.watchAncestors || !c.body) continue;
    size_t i = 0;
    bool same = true;
    for (SceneObject* p = c.object->transform().parent(); p; p = p->transform().parent(), ++i) {
      if (i >= c.ancestors.size() || c.ancestors[i] != p) {
        same = false;
        break;
      }
    }
    if (!same || i != c.ancestors.size()) unbind(c);  // re-parented: maybe another body carries it now
  }
}

bool Physics2D::Impl::computeGeometry(ColliderRec& c, std::vector<b2Vec2>& out, float& radius) {
  const Collider& col = *c.collider;
  const Transform& t = c.object->transform();
  out.clear();
  radius = 0.0f;
  glm::vec3 s(1.0f);
  glm::mat4 m(1.0f);
  if (c.sameObject) s = t.lossyScale();
  else m = t.localToWorld();
  const b2Transform& xf = c.body->body->GetTransform();
  auto map = [&](glm::vec2 p) -> b2Vec2 {
    if (c.sameObject) return b2Vec2(p.x * s.x, p.y * s.y);
    const glm::vec4 w = m * glm::vec4(p, 0.0f, 1.0f);
    return b2MulT(xf, b2Vec2(w.x, w.y));
  };
  switch (col.kind()) {
    case Collider::Kind::Box: {
      const auto& box = static_cast<const BoxCollider2D&>(col);
      const glm::vec2 h = box.size * 0.5f;
      out.push_back(map(box.offset + glm::vec2(-h.x, -h.y)));
      out.push_back(map(box.offset + glm::vec2(h.x, -h.y)));
      out.push_back(map(box.offset + glm::vec2(h.x, h.y)));
      out.push_back(map(box.offset + glm::vec2(-h.x, h.y)));
      return true;
    }
    case Collider::Kind::Circle: {
      const auto& circle = static_cast<const CircleCollider2D&>(col);
      out.push_back(map(circle.offset));
      const glm::vec3 ws = c.sameObject ? s : t.lossyScale();
      radius = circle.radius * std::max(std::abs(ws.x), std::abs(ws.y));
      return true;
    }
    case Collider::Kind::Polygon: {
      const auto& poly = static_cast<const PolygonCollider2D&>(col);
      for (const glm::vec2& p : poly.points) out.push_back(map(p + poly.offset));
      return true;
    }
  }
  return false;
}

void Physics2D::Impl::updateShape(ColliderRec& c) {
  computeGeometry(c, scratch, scratchRadius);
  if (c.hasGeometry && sameGeometry(scratch, c.pts) && closeEnough(scratchRadius, c.radius)) return;
  c.pts = scratch;
  c.radius = scratchRadius;
  c.hasGeometry = true;

  const Collider& col = *c.collider;
  const bool circle = col.kind() == Collider::Kind::Circle;
  std::string why;
  if (circle) {
    if (!finite(c.pts[0].x) || !finite(c.pts[0].y) || !finite(c.radius)) why = "has a centre or radius that is not a finite number";
    else if (c.radius < physics_detail::kMinCircleRadius) why = "has a radius under 0.0025 units";
  } else {
    why = physics_detail::checkPolygon(c.pts.data(), static_cast<int>(c.pts.size()));
  }
  if (!why.empty()) {
    if (!c.refusedLogged) {
      Log::error(std::string(kindName(col.kind())) + " on '" + c.object->name() + "' " + why +
                 (c.fixture ? "; it keeps its previous shape" : "; it has no shape until that is fixed"));
      c.refusedLogged = true;
    }
    return;
  }
  c.refusedLogged = false;

  b2Body* body = c.body->body;
  b2PolygonShape polygon;
  b2CircleShape round;
  if (c.fixture) {
    // Resize in place: the fixture, its proxy and its contacts stay, so nothing leaves or enters.
    if (circle) {
      auto* shape = static_cast<b2CircleShape*>(c.fixture->GetShape());
      shape->m_p = c.pts[0];
      shape->m_radius = c.radius;
    } else {
      static_cast<b2PolygonShape*>(c.fixture->GetShape())->Set(c.pts.data(), static_cast<int32>(c.pts.size()));
    }
    body->ResetMassData();
  } else {
    b2FixtureDef def;
    if (circle) {
      round.m_p = c.pts[0];
      round.m_radius = c.radius;
      def.shape = &round;
    } else {
      polygon.Set(c.pts.data(), static_cast<int32>(c.pts.size()));
      def.shape = &polygon;
    }
    c.trigger = col.trigger;
    c.density = col.density;
    c.friction = col.friction;
    c.restitution = col.restitution;
    def.isSensor = col.trigger;
    def.density = sane(col.density, 0.0f, "Collider density", *c.object);
    def.friction = sane(col.friction, 0.0f, "Collider friction", *c.object);
    def.restitution = sane(col.restitution, 0.0f, "Collider restitution", *c.object);
    def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    c.fixture = body->CreateFixture(&def);
  }
  applyMass(*c.body);
  body->SetAwake(true);  // an edited resting body would otherwise sleep through its new overlaps
  body->SetTransform(body->GetPosition(), body->GetAngle());  // refreshes the broad-phase proxy now
  c.changed = true;
}

void Physics2D::Impl::updateMaterial(ColliderRec& c) {
  const Collider& col = *c.collider;
  if (col.trigger != c.trigger) {
    c.trigger = col.trigger;
    c.fixture->SetSensor(col.trigger);
    c.fixture->Refilter();
    c.changed = true;
  }
  if (col.density != c.density) {
    c.density = col.density;
    c.fixture->SetDensity(sane(col.density, 0.0f, "Collider density", *c.object));
    c.body->body->ResetMassData();
    applyMass(*c.body);
  }
  if (col.friction != c.friction) {
    c.friction = col.friction;
    c.fixture->SetFriction(sane(col.friction, 0.0f, "Collider friction", *c.object));
  }
  if (col.restitution != c.restitution) {
    c.restitution = col.restitution;
    c.fixture->SetRestitution(sane(col.restitution, 0.0f, "Collider restitution", *c.object));
  }
}

void Physics2D::Impl::removeCollider(Collider& col, bool notify) {
  ColliderRec* rec = Access::record(col);
  if (!rec) return;
  const uint32_t id = rec->id;
  unbind(*rec);
  Access::record(col) = nullptr;
  byId.erase(id);
  auto it = std::find_if(colliders.begin(), colliders.end(), [&](const auto& p) { return p.get() == rec; });
  if (it != colliders.end()) colliders.erase(it);

  // Pairs it was in end now, while the collider still exists.
  std::vector<uint32_t> partners;
  std::erase_if(pairs, [&](const Pair& p) {
    if (keyLow(p.key) != id && keyHigh(p.key) != id) return false;
    if (p.announced) partners.push_back(keyLow(p.key) == id ? keyHigh(p.key) : keyLow(p.key));
    return true;
  });
  if (dispatching)
    for (size_t i = callCursor + 1; i < calls.size(); ++i) {
      PendingCall& pc = calls[i];
      if (pc.call != TriggerCall::Exit || (keyLow(pc.key) != id && keyHigh(pc.key) != id)) continue;
      partners.push_back(keyLow(pc.key) == id ? keyHigh(pc.key) : keyLow(pc.key));
      pc.call = TriggerCall::None;
    }
  if (!notify || unloading) return;
  std::sort(partners.begin(), partners.end());
  for (uint32_t partner : partners) {
    ColliderRec* other = find(partner);
    if (!other) continue;
    Collider& survivor = *other->collider;
    callSide(survivor, 0, col, 0, TriggerCall::Exit);
    if (unloading) return;
    callSide(col, 0, survivor, 0, TriggerCall::Exit);
    if (unloading) return;
  }
}

// ---------------------------------------------------------------- keeping up with the scene

void Physics2D::Impl::syncFromScene() {
  for (auto& up : bodies) {
    BodyRec& b = *up;
    const Transform& t = b.object->transform();
    const glm::vec3 p = t.parent() ? t.position() : t.localPosition();
    const glm::quat q = t.parent() ? t.rotation() : t.localRotation();
    if (p.x != b.worldPos.x || p.y != b.worldPos.y || q != b.worldRot) {
      b.worldPos = p;
      b.worldRot = q;
      const float a = physics_detail::zAngle(q);
      if (finite(p.x) && finite(p.y) && finite(a)) {
        b.body->SetTransform(b2Vec2(p.x, p.y), a);
        if (b.body->GetType() == b2_dynamicBody) b.body->SetAwake(true);
        b.pos = b.body->GetPosition();
        b.angle = b.body->GetAngle();
        b.changed = true;
      } else {
        Log::error("Physics2D: '" + b.object->name() + "' was moved to a position or rotation that is not finite; its body stays where it was");
      }
    }
    if (b.rb) applyBodySettings(b);
  }
  for (auto& up : colliders) {
    ColliderRec& c = *up;
    if (!c.body) continue;
    if (c.fixture) updateMaterial(c);
    updateShape(c);
  }
}

void Physics2D::Impl::writeBack() {
  for (auto& up : bodies) {
    BodyRec& b = *up;
    if (!b.rb || b.body->GetType() == b2_staticBody) continue;
    const b2Vec2 p = b.body->GetPosition();
    const float a = b.body->GetAngle();
    if (p == b.pos && a == b.angle) continue;
    b.pos = p;
    b.angle = a;
    b.changed = true;
    Transform& t = b.object->transform();
    const glm::quat q = glm::angleAxis(a, glm::vec3(0.0f, 0.0f, 1.0f));
    if (!t.parent()) {
      t.setLocalPosition(glm::vec3(p.x, p.y, t.localPosition().z));
      t.setLocalRotation(q);
      b.worldPos = t.localPosition();
      b.worldRot = t.localRotation();
    } else {
      t.setPosition(glm::vec3(p.x, p.y, t.position().z));
      t.setRotation(q);
      b.worldPos = t.position();
      b.worldRot = t.rotation();
    }
  }
}

// ---------------------------------------------------------------- step

void Physics2D::Impl::step(float dt) {
  unloading = false;
  const glm::vec3 g(settings.gravity, 0.0f);
  for (size_t i = 0; i < bodies3d.size(); ++i) bodies3d[i]->integrate(dt, g);

  bindPending();
  watchParents();
  bindPending();
  syncFromScene();
  contacts.clear();
  world.Step(dt, settings.velocityIterations, settings.positionIterations);
  ++steps;
  writeBack();
  findTriggerPairs();
  for (auto& b : bodies) b->changed = false;
  for (auto& c : colliders) c->changed = false;
  dispatch();
}

bool Physics2D::Impl::ReportFixture(b2Fixture* fixture) {
  candidates.push_back(fixture);
  return true;
}

bool Physics2D::Impl::ShouldCollide(b2Fixture* a, b2Fixture* b) {
  // Trigger areas are tracked by us, not by Box2D contacts.
  if (a->IsSensor() || b->IsSensor()) return false;
  return b2ContactFilter::ShouldCollide(a, b);
}

void Physics2D::Impl::BeginContact(b2Contact* contact) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  if (fa->IsSensor() || fb->IsSensor()) return;
  auto* ra = reinterpret_cast<ColliderRec*>(fa->GetUserData().pointer);
  auto* rb = reinterpret_cast<ColliderRec*>(fb->GetUserData().pointer);
  if (!ra || !rb) return;
  b2WorldManifold wm;
  contact->GetWorldManifold(&wm);
  const int n = contact->GetManifold()->pointCount;
  b2Vec2 p = n >= 2 ? 0.5f * (wm.points[0] + wm.points[1]) : wm.points[0];
  if (n == 0) p = 0.5f * (fa->GetBody()->GetWorldCenter() + fb->GetBody()->GetWorldCenter());
  const b2Vec2 va = fa->GetBody()->GetLinearVelocityFromWorldPoint(p);
  const b2Vec2 vb = fb->GetBody()->GetLinearVelocityFromWorldPoint(p);
  contacts.push_back(ContactNote{ra->id, rb->id, p, wm.normal, vb - va, n});
}

void Physics2D::Impl::findTriggerPairs() {
  found.clear();
  for (auto& up : colliders) {
    ColliderRec& t = *up;
    if (!t.fixture || !t.trigger) continue;
    const b2Transform& xt = t.body->body->GetTransform();
    b2AABB box;
    t.fixture->GetShape()->ComputeAABB(&box, xt, 0);
    candidates.clear();
    world.QueryAABB(this, box);
    const bool triggerMoved = t.changed || t.body->changed;
    for (b2Fixture* f : candidates) {
      auto* o = reinterpret_cast<ColliderRec*>(f->GetUserData().pointer);
      if (!o || o == &t || o->body == t.body) continue;
      if (!t.body->rb && !o->body->rb) continue;  // two shapes without rigid bodies never pair
      const uint64_t key = pairKey(t.id, o->id);
      bool overlap;
      if (!triggerMoved && !o->changed && !o->body->changed) {
        // Neither side moved or changed shape since the last test: the answer stands.
        overlap = std::binary_search(pairs.begin(), pairs.end(), Pair{key, false},
                                     [](const Pair& x, const Pair& y) { return x.key < y.key; });
      } else {
        overlap = b2TestOverlap(t.fixture->GetShape(), 0, f->GetShape(), 0, xt, f->GetBody()->GetTransform());
      }
      if (overlap) found.push_back(key);
    }
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());

  // Diff with the pairs of the last step: exits first, then enters, then stays.
  nextPairs.clear();
  calls.clear();
  enters.clear();
  stays.clear();
  size_t i = 0, j = 0;
  while (i < pairs.size() || j < found.size()) {
    if (j == found.size() || (i < pairs.size() && pairs[i].key < found[j])) {
      if (pairs[i].announced) calls.push_back({TriggerCall::Exit, pairs[i].key});
      ++i;
    } else if (i == pairs.size() || found[j] < pairs[i].key) {
      nextPairs.push_back({found[j], false});
      enters.push_back({TriggerCall::Enter, found[j]});
      ++j;
    } else {
      nextPairs.push_back(pairs[i]);
      (pairs[i].announced ? stays : enters).push_back({pairs[i].announced ? TriggerCall::Stay : TriggerCall::Enter, found[j]});
      ++i;
      ++j;
    }
  }
  calls.insert(calls.end(), enters.begin(), enters.end());
  calls.insert(calls.end(), stays.begin(), stays.end());
  pairs.swap(nextPairs);
}

// ---------------------------------------------------------------- dispatch

void Physics2D::Impl::callSide(Collider& self, uint32_t selfId, Collider& other, uint32_t otherId, TriggerCall call) {
  SceneObject& o = self.gameObject();
  if (!o.activeInHierarchy() || o.destroyRequested()) return;
  const auto& comps = o.components();
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    if (!c->isActiveAndEnabled()) continue;
    switch (call) {
      case TriggerCall::Enter: c->onTriggerEnter(other); break;
      case TriggerCall::Stay: c->onTriggerStay(other); break;
      case TriggerCall::Exit: c->onTriggerExit(other); break;
      case TriggerCall::None: return;
    }
    // Stop once either side has left the world (its exit has gone out) or this object went away.
    if (unloading || (selfId && !stillIn(self, selfId)) || (otherId && !stillIn(other, otherId))) return;
    if (!o.activeInHierarchy() || o.destroyRequested()) return;
  }
}

void Physics2D::Impl::callContact(Collider& self, uint32_t selfId, Collider& other, uint32_t otherId, Collision& col) {
  SceneObject& o = self.gameObject();
  if (!o.activeInHierarchy() || o.destroyRequested()) return;
  const auto& comps = o.components();
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    if (!c->isActiveAndEnabled()) continue;
    c->onContact(col);
    if (unloading || !stillIn(self, selfId) || !stillIn(other, otherId)) return;
    if (!o.activeInHierarchy() || o.destroyRequested()) return;
  }
}

void Physics2D::Impl::dispatch() {
  dispatching = true;
  for (callCursor = 0; callCursor < calls.size() && !unloading; ++callCursor) {
    const PendingCall pc = calls[callCursor];
    if (pc.call == TriggerCall::None) continue;
    const uint32_t lo = keyLow(pc.key), hi = keyHigh(pc.key);
    ColliderRec* a = find(lo);
    ColliderRec* b = find(hi);
    if (!a || !b) continue;
    if (pc.call == TriggerCall::Enter) {
      auto it = std::lower_bound(pairs.begin(), pairs.end(), pc.key, [](const Pair& p, uint64_t k) { return p.key < k; });
      if (it != pairs.end() && it->key == pc.key) it->announced = true;
    }
    Collider& ca = *a->collider;
    Collider& cb = *b->collider;
    if (pc.call == TriggerCall::Exit) {
      // An exit is owed to both sides even if a handler switches either collider off meanwhile
      // (such a removal leaves this pair to us: it is no longer in `pairs`).
      callSide(ca, 0, cb, 0, pc.call);
      callSide(cb, 0, ca, 0, pc.call);
    } else {
      callSide(ca, lo, cb, hi, pc.call);
      if (stillIn(ca, lo) && stillIn(cb, hi)) callSide(cb, hi, ca, lo, pc.call);
    }
  }
  calls.clear();
  callCursor = 0;
  dispatching = false;

  if (unloading) return;
  std::vector<ContactNote> notes;
  notes.swap(contacts);
  for (const ContactNote& n : notes) {
    ColliderRec* a = find(n.a);
    ColliderRec* b = find(n.b);
    if (!a || !b) continue;
    Collider& ca = *a->collider;
    Collider& cb = *b->collider;
    Collision forA{&cb, &ca, {n.point.x, n.point.y}, {-n.normal.x, -n.normal.y}, {-n.relVelocity.x, -n.relVelocity.y}, n.points};
    callContact(ca, n.a, cb, n.b, forA);
    if (unloading || !stillIn(ca, n.a) || !stillIn(cb, n.b)) continue;
    Collision forB{&ca, &cb, {n.point.x, n.point.y}, {n.normal.x, n.normal.y}, {n.relVelocity.x, n.relVelocity.y}, n.points};
    callContact(cb, n.b, ca, n.a, forB);
  }
  notes.clear();
  if (contacts.empty()) contacts.swap(notes);  // keep the capacity
}

// ---------------------------------------------------------------- queries

std::vector<Collider*> Physics2D::Impl::query(const b2Shape& shape, const b2Transform& xf, const glm::vec2* point) {
  bindPending();
  syncFromScene();
  b2AABB box;
  if (point) {
    box.lowerBound.Set(point->x - 1e-4f, point->y - 1e-4f);
    box.upperBound.Set(point->x + 1e-4f, point->y + 1e-4f);
  } else {
    shape.ComputeAABB(&box, xf, 0);
  }
  std::vector<b2Fixture*> hits;
  candidates.clear();
  world.QueryAABB(this, box);
  hits.swap(candidates);
  std::vector<ColliderRec*> recs;
  for (b2Fixture* f : hits) {
    auto* r = reinterpret_cast<ColliderRec*>(f->GetUserData().pointer);
    if (!r) continue;
    const bool hit = point ? f->TestPoint(b2Vec2(point->x, point->y))
                           : b2TestOverlap(&shape, 0, f->GetShape(), 0, xf, f->GetBody()->GetTransform());
    if (hit) recs.push_back(r);
  }
  std::sort(recs.begin(), recs.end(), [](const ColliderRec* x, const ColliderRec* y) { return x->id > y->id; });
  std::vector<Collider*> out;
  out.reserve(recs.size());
  for (ColliderRec* r : recs) out.push_back(r->collider);
  return out;
}

std::vector<Collider*> Physics2D::collidersAtPoint(glm::vec2 world) {
  if (!finite(world.x) || !finite(world.y)) return {};
  b2CircleShape none;
  b2Transform xf;
  xf.SetIdentity();
  return impl_->query(none, xf, &world);
}

std::vector<Collider*> Physics2D::overlapCircle(glm::vec2 center, float radius) {
  if (!finite(center.x) || !finite(center.y) || !finite(radius) || radius <= 0.0f) return {};
  b2CircleShape circle;
  circle.m_radius = radius;
  b2Transform xf;
  xf.Set(b2Vec2(center.x, center.y), 0.0f);
  return impl_->query(circle, xf, nullptr);
}

}  // namespace engine
