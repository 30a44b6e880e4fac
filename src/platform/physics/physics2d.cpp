// The Physics2D world: keeps Box2D bodies and fixtures in line with the scene, steps, writes
// poses back, tracks trigger pairs itself and dispatches trigger and contact calls.

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <cmath>

#include "platform/log/log.h"
#include "platform/math/rotation.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/quick_overlap.h"
#include "platform/scene/engine.h"

namespace engine {

using physics_detail::Access;
using physics_detail::BodyRec;
using physics_detail::ColliderRec;
using physics_detail::TriggerCall;

namespace physics_detail {

float zAngle(const glm::quat& q) {
  const glm::vec3 x = q * glm::vec3(1.0f, 0.0f, 0.0f);
  return fmath::atan2(x.y, x.x);
}

std::string checkPolygon(const b2Vec2* points, int count) {
  if (count > b2_maxPolygonVertices)
    return "has " + std::to_string(count) + " points, at most " + std::to_string(b2_maxPolygonVertices) + " are allowed";
  if (count < 3) return "has " + std::to_string(count) + " points, at least 3 are needed";
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return "has a point that is not a finite number";
    if (std::abs(points[i].x) > kMaxShapeExtent || std::abs(points[i].y) > kMaxShapeExtent)
      return "reaches farther than 10000 units from its body (by its size, offset or its object's scale)";
  }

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

// Active in the hierarchy and not about to be destroyed; cheap for a root object.
inline bool activeHere(const SceneObject& o) {
  if (!o.activeSelf() || o.destroyRequested()) return false;
  return !o.transform().parent() || o.activeInHierarchy();
}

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

// Asks for the cache lines that hold the `bytes` bytes at `p`, so that a later read of them
// does not wait: the per-step passes read records and objects that lie scattered over the heap.
inline void prefetchLines(const void* p, size_t bytes) {
  constexpr uintptr_t kLine = 64;
  const uintptr_t first = reinterpret_cast<uintptr_t>(p) & ~(kLine - 1);
  const uintptr_t last = reinterpret_cast<uintptr_t>(p) + bytes - 1;
  for (uintptr_t a = first; a <= last; a += kLine) __builtin_prefetch(reinterpret_cast<const void*>(a));
}

uint64_t pairKey(uint32_t a, uint32_t b) {
  return a < b ? (uint64_t{a} << 32) | b : (uint64_t{b} << 32) | a;
}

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

inline uint64_t chainStamp(const SceneObject& o) { return o.transform().chainChangeStamp(); }

// A setting against the one last applied, bit for bit: writing the same value again, a NaN
// included, changes nothing (and a refused NaN is logged once).
// (memcpy into integers, which compilers turn into a register move; a 4-byte memcmp was left
// as a library call.)
inline bool same(float a, float b) {
  uint32_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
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
  for (ColliderRec* c : colliders) colliderPool.drop(c);
  for (BodyRec* b : bodies) bodyPool.drop(b);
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
void Physics2D::sceneLoaded(Scene&) {
  impl_->unloading = false;
  impl_->overBudgetLogged = false;
}

// ---------------------------------------------------------------- bodies

void Physics2D::Impl::addBody(Rigidbody2D& rb) {
  SceneObject& o = rb.gameObject();
  BodyRec* rec = bodyPool.make();
  rec->rb = &rb;
  rec->object = &o;
  const Transform& t = o.transform();
  rec->worldPos = t.position();
  rec->worldRot = t.rotation();
  rec->seenStamp = chainStamp(o);
  b2BodyDef def;
  def.type = toB2(rb.type());
  float angle = physics_detail::zAngle(rec->worldRot);
  if (!physics_detail::placeable(rec->worldPos.x, rec->worldPos.y, angle)) {
    Log::error("Rigidbody2D on '" + o.name() +
               "': its object's position or rotation is not finite or lies beyond 1000000 units; the body starts at 0, 0");
    rec->worldPos = glm::vec3(0.0f);
    angle = 0.0f;
  }
  def.position.Set(rec->worldPos.x, rec->worldPos.y);
  def.angle = angle;
  if (rb.type() != BodyType::Static) {
    glm::vec2 v = Access::keptVelocity(rb);
    def.linearVelocity.Set(v.x, v.y);
    def.angularVelocity = Access::keptAngularVelocity(rb);
  }
  def.gravityScale = finite(rb.gravityScale()) ? rb.gravityScale() : 1.0f;
  def.linearDamping = sane(rb.linearDamping(), 0.0f, "Rigidbody2D linearDamping", o);
  def.angularDamping = sane(rb.angularDamping(), 0.0f, "Rigidbody2D angularDamping", o);
  def.fixedRotation = rb.fixedRotation();
  def.bullet = rb.isBullet();
  def.userData.pointer = reinterpret_cast<uintptr_t>(rec);
  rec->body = world.CreateBody(&def);
  rec->pos = rec->body->GetPosition();
  rec->angle = rec->body->GetAngle();
  rec->type = rb.type();
  rec->gravityScale = rb.gravityScale();
  rec->linearDamping = rb.linearDamping();
  rec->angularDamping = rb.angularDamping();
  rec->fixedRotation = rb.fixedRotation();
  rec->bullet = rb.isBullet();
  rec->mass = rb.mass();
  Access::record(rb) = rec;
  touch(*rec);
  bodies.push_back(rec);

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
  if (b.inMoves) std::erase(moves, &b);
  world.DestroyBody(b.body);
  if (b.rb) Access::record(*b.rb) = nullptr;
  std::erase(bodies, &b);
  bodyPool.drop(&b);
}

void Physics2D::Impl::removeBody(Rigidbody2D& rb) {
  BodyRec* b = Access::record(rb);
  if (!b) return;
  // A kinematic body in the middle of a move keeps its own velocity, not the move's.
  const b2Vec2 v = b->moveCarried ? b->ownVelocity : b->body->GetLinearVelocity();
  Access::keptVelocity(rb) = glm::vec2(v.x, v.y);
  Access::keptAngularVelocity(rb) = b->turnCarried ? b->ownSpin : b->body->GetAngularVelocity();
  // Its fixtures go with the body; the colliders find a new carrier at the next bind.
  for (size_t i = 0; i < b->colliders.size(); ++i) {
    ColliderRec* c = b->colliders[i];
    c->fixture = nullptr;
    c->body = nullptr;
    c->rbHere = nullptr;
    if (c->watchAncestors) std::erase(watched, c);
    c->watchAncestors = false;
    c->hasGeometry = false;
    touch(*c);
    structureDirty = true;
  }
  destroyBody(*b);
}

void Physics2D::Impl::applyMass(BodyRec& b) {
  if (!b.rb || b.rb->mass() <= 0.0f || !finite(b.rb->mass()) || b.body->GetType() != b2_dynamicBody) return;
  b2MassData md;
  b.body->GetMassData(&md);
  if (md.mass <= 0.0f) return;
  const float k = b.rb->mass() / md.mass;
  const float c2 = b2Dot(md.center, md.center);
  const float centralI = md.I - md.mass * c2;
  md.mass = b.rb->mass();
  md.I = (b.body->IsFixedRotation() || centralI <= 1e-9f) ? 0.0f : centralI * k + md.mass * c2;
  b.body->SetMassData(&md);
}

void Physics2D::Impl::setType(BodyRec& b, BodyType type) {
  b.type = type;
  if (b.body->GetType() == toB2(type)) return;
  // A move's velocity is the body's own from now on (a dynamic body keeps it, the others stop).
  b.moveCarried = b.turnCarried = false;
  b.body->SetType(toB2(type));
  if (type != BodyType::Dynamic) {
    b.body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    b.body->SetAngularVelocity(0.0f);
  }
  // SetType drops the body's contacts; placing it again lets them come back in the next step.
  b.body->SetTransform(b.body->GetPosition(), b.body->GetAngle());
  applyMass(b);
  touch(b);
}

void Physics2D::Impl::applyBodySettings(BodyRec& b) {
  const Rigidbody2D& rb = *b.rb;
  if (!same(rb.gravityScale(), b.gravityScale)) {
    b.gravityScale = rb.gravityScale();
    b.body->SetGravityScale(finite(rb.gravityScale()) ? rb.gravityScale() : 1.0f);
    b.body->SetAwake(true);
  }
  if (!same(rb.linearDamping(), b.linearDamping)) {
    b.linearDamping = rb.linearDamping();
    b.body->SetLinearDamping(sane(rb.linearDamping(), 0.0f, "Rigidbody2D linearDamping", *b.object));
  }
  if (!same(rb.angularDamping(), b.angularDamping)) {
    b.angularDamping = rb.angularDamping();
    b.body->SetAngularDamping(sane(rb.angularDamping(), 0.0f, "Rigidbody2D angularDamping", *b.object));
  }
  if (rb.fixedRotation() != b.fixedRotation) {
    b.fixedRotation = rb.fixedRotation();
    b.body->SetFixedRotation(rb.fixedRotation());
    applyMass(b);
  }
  if (rb.isBullet() != b.bullet) {
    b.bullet = rb.isBullet();
    b.body->SetBullet(rb.isBullet());
  }
  if (!same(rb.mass(), b.mass)) {
    b.mass = rb.mass();
    b.body->ResetMassData();
    applyMass(b);
  }
}

// ---------------------------------------------------------------- moves

void Physics2D::Impl::queueMove(BodyRec& b) {
  if (b.inMoves) return;
  b.inMoves = true;
  moves.push_back(&b);
}

// Gives every body with a move queued the velocity that reaches its goal in this step of `dt`
// seconds, and gives kinematic bodies whose move is over their own velocity back. Box2D
// integrates a dynamic body's velocity as v' = (v + dt·g·gravityScale) / (1 + dt·damping)
// before it moves the body by dt·v', so its velocity is set to what leaves v' on the goal.
void Physics2D::Impl::applyMoves(float dt) {
  if (moves.empty()) return;
  const float inv = 1.0f / dt;
  const b2Vec2 g = world.GetGravity();
  size_t keep = 0;
  for (BodyRec* b : moves) {
    b2Body& body = *b->body;
    const b2BodyType type = body.GetType();
    if (type == b2_staticBody) {  // made static since the call: it has no velocity to move by
      b->moveQueued = b->turnQueued = b->moveCarried = b->turnCarried = b->inMoves = false;
      continue;
    }
    const bool dynamic = type == b2_dynamicBody;
    if (b->moveQueued) {
      b2Vec2 v = inv * (b->moveTarget - body.GetPosition());
      if (dynamic) {
        v = (1.0f + dt * body.GetLinearDamping()) * v - (dt * body.GetGravityScale()) * g;
      } else if (!b->moveCarried) {
        b->ownVelocity = body.GetLinearVelocity();
        b->moveCarried = true;
      }
      body.SetLinearVelocity(v);
      b->moveQueued = false;
    } else if (b->moveCarried) {
      body.SetLinearVelocity(b->ownVelocity);
      b->moveCarried = false;
    }
    if (b->turnQueued && !body.IsFixedRotation()) {
      float w = inv * std::remainder(b->turnTarget - body.GetAngle(), 2.0f * b2_pi);
      if (dynamic) {
        w *= 1.0f + dt * body.GetAngularDamping();
      } else if (!b->turnCarried) {
        b->ownSpin = body.GetAngularVelocity();
        b->turnCarried = true;
      }
      body.SetAngularVelocity(w);
    } else if (b->turnCarried) {
      body.SetAngularVelocity(b->ownSpin);
      b->turnCarried = false;
    }
    b->turnQueued = false;
    if (b->moveCarried || b->turnCarried) moves[keep++] = b;
    else b->inMoves = false;
  }
  moves.resize(keep);
}

// After the write-back: a dynamic body below another body whose write moved it along (when the
// parent's came later in the list) goes back to the pose its own step gave it. What carries it is
// the parent's motion through contacts, not its place in the hierarchy.
void Physics2D::Impl::followMovedParents() {
  for (BodyRec* b : bodies) {
    if (!b->rb || b->type != BodyType::Dynamic) continue;
    Transform& t = b->object->transform();
    if (!t.parent()) continue;
    const uint64_t stamp = chainStamp(*b->object);
    if (stamp == b->seenStamp) continue;
    t.setPosition(glm::vec3(b->pos.x, b->pos.y, t.position().z));
    t.setRotation(engine::angleAxis(b->angle, glm::vec3(0.0f, 0.0f, 1.0f)));
    b->worldPos = t.position();
    b->worldRot = t.rotation();
    b->seenStamp = chainStamp(*b->object);
  }
}

// ---------------------------------------------------------------- colliders

void Physics2D::Impl::addCollider(Collider& c) {
  ColliderRec* rec = colliderPool.make();
  rec->id = nextId++;
  rec->collider = &c;
  rec->object = &c.gameObject();
  byId[rec->id] = rec;
  Access::record(c) = rec;
  colliders.push_back(rec);
  touchedAt = epoch;
  structureDirty = true;  // bound at the next step or query, once its rigid body (if any) is in
}

void Physics2D::Impl::unbind(ColliderRec& c) {
  if (!c.body) return;
  BodyRec& b = *c.body;
  if (c.fixture) b.body->DestroyFixture(c.fixture);
  c.fixture = nullptr;
  b.colliders.erase(&c);
  if (c.watchAncestors) std::erase(watched, &c);
  c.watchAncestors = false;
  c.body = nullptr;
  c.rbHere = nullptr;
  c.hasGeometry = false;
  touch(c);
  structureDirty = true;
  if (c.ownBody) {
    c.ownBody = false;
    destroyBody(b);
  } else {
    applyMass(b);
    b.body->SetAwake(true);
    touch(b);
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
    BodyRec* rec = bodyPool.make();
    rec->object = c.object;
    const Transform& t = c.object->transform();
    rec->worldPos = t.position();
    rec->worldRot = t.rotation();
    rec->seenStamp = chainStamp(*c.object);
    float angle = physics_detail::zAngle(rec->worldRot);
    if (!physics_detail::placeable(rec->worldPos.x, rec->worldPos.y, angle)) {
      Log::error(std::string(kindName(c.collider->kind())) + " on '" + c.object->name() +
                 "': its object's position or rotation is not finite or lies beyond 1000000 units; the shape is placed at 0, 0");
      rec->worldPos = glm::vec3(0.0f);
      angle = 0.0f;
    }
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position.Set(rec->worldPos.x, rec->worldPos.y);
    def.angle = angle;
    def.userData.pointer = reinterpret_cast<uintptr_t>(rec);
    rec->body = world.CreateBody(&def);
    rec->pos = rec->body->GetPosition();
    rec->angle = rec->body->GetAngle();
    b = rec;
    bodies.push_back(rec);
    c.ownBody = true;
    c.sameObject = true;
  }
  c.body = b;
  c.rbHere = c.sameObject ? rb : nullptr;
  b->colliders.push_back(&c);
  touch(*b);
  touch(c);
  c.watchAncestors = !(rb && c.sameObject);
  c.ancestors.clear();
  if (c.watchAncestors) {
    for (SceneObject* p = c.object->transform().parent(); p; p = p->transform().parent()) c.ancestors.push_back(p);
    watched.push_back(&c);
  }
  c.hasGeometry = false;
  updateShape(c);
}

void Physics2D::Impl::bindPending() {
  if (!structureDirty) return;
  structureDirty = false;
  joining.clear();
  for (size_t i = 0; i < colliders.size(); ++i)
    if (!colliders[i]->body && !colliders[i]->overBudget) joining.push_back(colliders[i]);
  if (joining.empty()) return;
  refuseOverBudget(joining);
  for (ColliderRec* c : joining)
    if (!c->overBudget) bind(*c);
}

void Physics2D::Impl::watchParents() {
  // A re-parenting anywhere takes a new change stamp; none since the last look, none to find.
  if (Transform::latestChangeStamp() == parentsStamp) return;
  parentsStamp = Transform::latestChangeStamp();
  rebinds.clear();
  for (ColliderRec* c : watched) {
    size_t i = 0;
    bool same = true;
    for (SceneObject* p = c->object->transform().parent(); p; p = p->transform().parent(), ++i) {
      if (i >= c->ancestors.size() || c->ancestors[i] != p) {
        same = false;
        break;
      }
    }
    if (!same || i != c->ancestors.size()) rebinds.push_back(c);  // re-parented: maybe another body carries it now
  }
  for (ColliderRec* c : rebinds) unbind(*c);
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
      const glm::vec2 h = box.size() * 0.5f;
      out.push_back(map(box.offset() + glm::vec2(-h.x, -h.y)));
      out.push_back(map(box.offset() + glm::vec2(h.x, -h.y)));
      out.push_back(map(box.offset() + glm::vec2(h.x, h.y)));
      out.push_back(map(box.offset() + glm::vec2(-h.x, h.y)));
      return true;
    }
    case Collider::Kind::Circle: {
      const auto& circle = static_cast<const CircleCollider2D&>(col);
      out.push_back(map(circle.offset()));
      const glm::vec3 ws = c.sameObject ? s : t.lossyScale();
      radius = circle.radius() * std::max(std::abs(ws.x), std::abs(ws.y));
      return true;
    }
    case Collider::Kind::Polygon: {
      const auto& poly = static_cast<const PolygonCollider2D&>(col);
      for (const glm::vec2& p : poly.points()) out.push_back(map(p + poly.offset()));
      return true;
    }
  }
  return false;
}

bool Physics2D::Impl::sameInputs(ColliderRec& c) {
  // A collider on its body's own object is shaped by its world scale and fields alone; one off
  // it also by its place on the body, which follows its own parent chain.
  const Collider& col = *c.collider;
  glm::vec3 scale = c.inScale;
  uint64_t stamp = c.seenStamp;
  if (c.sameObject) {
    const Transform& t = c.object->transform();
    scale = t.parent() ? t.lossyScale() : t.localScale();
  } else {
    stamp = chainStamp(*c.object);
  }
  glm::vec2 size(0.0f), offset(0.0f);
  const std::vector<glm::vec2>* points = nullptr;
  switch (col.kind()) {
    case Collider::Kind::Box:
      size = static_cast<const BoxCollider2D&>(col).size();
      offset = static_cast<const BoxCollider2D&>(col).offset();
      break;
    case Collider::Kind::Circle:
      size.x = static_cast<const CircleCollider2D&>(col).radius();
      offset = static_cast<const CircleCollider2D&>(col).offset();
      break;
    case Collider::Kind::Polygon:
      offset = static_cast<const PolygonCollider2D&>(col).offset();
      points = &static_cast<const PolygonCollider2D&>(col).points();
      break;
  }
  const bool same = c.hasGeometry && scale == c.inScale && stamp == c.seenStamp && size == c.inSize &&
                    offset == c.inOffset && (!points || *points == c.inPoints);
  if (!same) {
    c.inScale = scale;
    c.seenStamp = stamp;
    c.inSize = size;
    c.inOffset = offset;
    if (points) c.inPoints = *points;
  }
  return same;
}

void Physics2D::Impl::updateShape(ColliderRec& c) {
  if (sameInputs(c)) return;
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
    else if (std::abs(c.pts[0].x) + c.radius > physics_detail::kMaxShapeExtent ||
             std::abs(c.pts[0].y) + c.radius > physics_detail::kMaxShapeExtent)
      why = "reaches farther than 10000 units from its body (by its radius, offset or its object's scale)";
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
    c.trigger = col.isTrigger();
    c.density = col.density();
    c.friction = col.friction();
    c.restitution = col.restitution();
    def.isSensor = col.isTrigger();
    def.density = sane(col.density(), 0.0f, "Collider density", *c.object);
    def.friction = sane(col.friction(), 0.0f, "Collider friction", *c.object);
    def.restitution = sane(col.restitution(), 0.0f, "Collider restitution", *c.object);
    def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    c.fixture = body->CreateFixture(&def);
  }
  applyMass(*c.body);
  body->SetAwake(true);  // an edited resting body would otherwise sleep through its new overlaps
  body->SetTransform(body->GetPosition(), body->GetAngle());  // refreshes the broad-phase proxy now
  touch(c);
}

void Physics2D::Impl::updateMaterial(ColliderRec& c) {
  const Collider& col = *c.collider;
  if (col.isTrigger() != c.trigger) {
    c.trigger = col.isTrigger();
    c.fixture->SetSensor(col.isTrigger());
    c.fixture->Refilter();
    touch(c);
  }
  if (!same(col.density(), c.density)) {
    c.density = col.density();
    c.fixture->SetDensity(sane(col.density(), 0.0f, "Collider density", *c.object));
    c.body->body->ResetMassData();
    applyMass(*c.body);
  }
  if (!same(col.friction(), c.friction)) {
    c.friction = col.friction();
    c.fixture->SetFriction(sane(col.friction(), 0.0f, "Collider friction", *c.object));
  }
  if (!same(col.restitution(), c.restitution)) {
    c.restitution = col.restitution();
    c.fixture->SetRestitution(sane(col.restitution(), 0.0f, "Collider restitution", *c.object));
  }
}

void Physics2D::Impl::removeCollider(Collider& col, bool notify) {
  ColliderRec* rec = Access::record(col);
  if (!rec) return;
  const uint32_t id = rec->id;
  ++removals;
  if (rec->overBudget) --overBudgetCount;
  unbind(*rec);
  Access::record(col) = nullptr;
  byId.erase(id);

  // Pairs it was in end now, while the collider still exists. Nothing may keep pointing at the
  // record, which goes away below.
  std::vector<uint32_t> partners;
  auto involved = [&](const Pair& p) { return !p.dead && (p.lo == rec || p.hi == rec); };
  for (Pair& p : pairs) {
    if (!involved(p)) continue;
    if (p.announced) partners.push_back(p.lo == rec ? p.hi->id : p.lo->id);
    p.dead = true;
    pairsSettled = false;
  }
  if (!dispatching) std::erase_if(pairs, [](const Pair& p) { return p.dead; });
  for (size_t i = exitCursor + 1; dispatching && i < exits.size(); ++i)
    if (involved(exits[i])) {
      partners.push_back(exits[i].lo == rec ? exits[i].hi->id : exits[i].lo->id);
      exits[i].dead = true;
    }
  std::erase(colliders, rec);
  colliderPool.drop(rec);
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

namespace {
// Asks for the memory a later body's sync will read, so that the loads overlap.
inline void prefetchBody(const std::vector<BodyRec*>& bodies, size_t i) {
  const size_t n = bodies.size();
  if (i + 16 < n) prefetchLines(bodies[i + 16], sizeof(BodyRec));
  if (i + 10 < n) {
    const BodyRec& f = *bodies[i + 10];
    prefetchLines(&f.object->transform(), sizeof(Transform));
    if (!f.colliders.empty()) prefetchLines(&f.colliders[0]->sameObject, sizeof(bool));
  }
}
}  // namespace

// Authored settings and shapes reach the world when they are written (the components' setters);
// what is left to follow here is code that moved, turned or scaled an object.
void Physics2D::Impl::syncFromScene() {
  // No transform set since every record last looked: no pose or scale to compare.
  const uint64_t latest = Transform::latestChangeStamp();
  if (latest == quietStamp) return;
  for (size_t bi = 0; bi < bodies.size(); ++bi) {
    prefetchBody(bodies, bi);
    BodyRec& b = *bodies[bi];
    const uint64_t stamp = chainStamp(*b.object);
    const bool posed = stamp != b.seenStamp;  // its object's chain was touched since the last look
    b.seenStamp = stamp;
    if (posed) {
      const Transform& t = b.object->transform();
      const glm::vec3 p = t.parent() ? t.position() : t.localPosition();
      const glm::quat q = t.parent() ? t.rotation() : t.localRotation();
      if (p.x != b.worldPos.x || p.y != b.worldPos.y || q != b.worldRot) {
        b.worldPos = p;
        b.worldRot = q;
        const float a = physics_detail::zAngle(q);
        if (physics_detail::placeable(p.x, p.y, a)) {
          b.body->SetTransform(b2Vec2(p.x, p.y), a);
          if (b.body->GetType() == b2_dynamicBody) b.body->SetAwake(true);
          b.pos = b.body->GetPosition();
          b.angle = b.body->GetAngle();
          touch(b);
        } else {
          Log::error("Physics2D: '" + b.object->name() +
                     "' was moved to a position or rotation that is not finite or lies beyond 1000000 units; its body stays where it was");
        }
      }
    }
    // Its shapes follow their objects' scale (and, off the body's object, their place on it).
    for (size_t i = 0; i < b.colliders.size(); ++i) {
      ColliderRec& c = *b.colliders[i];
      if (!c.sameObject || posed) updateShape(c);
    }
  }
  quietStamp = latest;
}

void Physics2D::Impl::writeBack() {
  // Our own writes keep the shortcut of the next sync when each written object is alone in its
  // chain below: then the stamp recorded here is all that changed.
  bool quiet = Transform::latestChangeStamp() == quietStamp;
  bool parentsMoved = false;
  const size_t n = bodies.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + 8 < n) prefetchLines(bodies[i + 8]->body, sizeof(b2Body));
    BodyRec& b = *bodies[i];
    if (!b.rb || b.type == BodyType::Static) continue;
    const b2Vec2 p = b.body->GetPosition();
    const float a = b.body->GetAngle();
    if (p == b.pos && a == b.angle) continue;
    b.pos = p;
    b.angle = a;
    touch(b);
    Transform& t = b.object->transform();
    const glm::quat q = engine::angleAxis(a, glm::vec3(0.0f, 0.0f, 1.0f));
    if (!t.parent()) {
      t.setLocalPosition(glm::vec3(p.x, p.y, t.localPosition().z));
      t.setLocalRotation(q);
      b.worldPos = t.localPosition();
      b.worldRot = t.localRotation();
      b.seenStamp = t.changeStamp();
    } else {
      t.setPosition(glm::vec3(p.x, p.y, t.position().z));
      t.setRotation(q);
      b.worldPos = t.position();
      b.worldRot = t.rotation();
      b.seenStamp = chainStamp(*b.object);
    }
    if (t.childCount() != 0) parentsMoved = true;  // the objects below moved with it
  }
  if (parentsMoved) followMovedParents();
  else if (quiet) quietStamp = Transform::latestChangeStamp();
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
  applyMoves(dt);
  contacts.clear();
  world.Step(dt, settings.velocityIterations, settings.positionIterations);
  ++steps;
  writeBack();
  findTriggerPairs();
  ++epoch;  // clears every "changed" mark at once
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
  exits.clear();
  if (touchedAt != epoch) return;  // nothing moved or changed anywhere: every pair stands
  // The shapes that moved or changed in this step, where they are now.
  movers.clear();
  bool anyChange = false;
  for (ColliderRec* cp : colliders) {
    ColliderRec& c = *cp;
    if (!moved(c)) continue;
    anyChange = true;
    if (!c.fixture) continue;
    c.fixture->GetShape()->ComputeAABB(&c.box, c.body->body->GetTransform(), 0);
    c.boxReach = physics_detail::reach(c.box);
    c.boxAt = epoch;
    movers.push_back({&c, c.box, c.boxReach});
  }
  if (!anyChange) return;  // nothing moved anywhere: every pair stands

  // Each trigger's pairs of the last step.
  for (ColliderRec* c : colliders) c->partners.clear();
  for (uint32_t i = 0; i < pairs.size(); ++i) {
    if (pairs[i].lo->trigger) pairs[i].lo->partners.push_back(i);
    if (pairs[i].hi->trigger) pairs[i].hi->partners.push_back(i);
  }

  // Which of them still hold (`kept`, by index into `pairs`) and which are new (`fresh`).
  kept.assign(pairs.size(), 0);
  fresh.clear();
  for (ColliderRec* tp : colliders) {
    ColliderRec& t = *tp;
    if (!t.fixture || !t.trigger) continue;
    // Its partners know their pair with it for this pass.
    ++pairPass;
    for (uint32_t k : t.partners) {
      ColliderRec* o = pairs[k].lo == &t ? pairs[k].hi : pairs[k].lo;
      o->pairPass = pairPass;
      o->pairIndex = k;
    }
    const b2Transform& xt = t.body->body->GetTransform();
    b2AABB box;
    t.fixture->GetShape()->ComputeAABB(&box, xt, 0);
    const physics_detail::AreaTest area(*t.fixture->GetShape(), xt, box);
    const bool triggerMoved = moved(t);
    // Whether it pairs with `o` (a fixture of the world near it, another body's) now.
    auto pairsWith = [&](ColliderRec& o, b2Fixture* f) {
      // Most shapes are clear of the area's box or deep inside it; the rest take the distance query.
      physics_detail::QuickOverlap quick;
      if (o.boxAt == epoch) {
        quick = area.test(o.box, o.boxReach);
      } else {
        b2AABB own;
        f->GetShape()->ComputeAABB(&own, f->GetBody()->GetTransform(), 0);
        quick = area.test(own);
      }
      return quick == physics_detail::QuickOverlap::Unsure
                 ? b2TestOverlap(t.fixture->GetShape(), 0, f->GetShape(), 0, xt, f->GetBody()->GetTransform())
                 : quick == physics_detail::QuickOverlap::Yes;
    };
    auto add = [&](ColliderRec& o) {
      if (o.pairPass == pairPass) {
        kept[o.pairIndex] = 1;
      } else {
        const uint64_t key = pairKey(t.id, o.id);
        fresh.push_back(t.id < o.id ? Pair{key, &t, &o} : Pair{key, &o, &t});
      }
    };

    if (!triggerMoved) {
      // The area stands: its pairs with shapes that stand too are as they were, and only the
      // shapes that moved near it need a test. A shape that stands and was not in a pair with
      // it is not in one now. That is what a query of the world would find (shapes that stand
      // keep the broad-phase box they were found by), unless a moving shape sits just outside
      // the area's box, where only the world's own boxes tell; then the world is queried.
      bool partnersStand = true;
      for (size_t k = 0; k < t.partners.size(); ++k) {
        const Pair& p = pairs[t.partners[k]];
        const ColliderRec* o = p.lo == &t ? p.hi : p.lo;
        partnersStand &= o->fixture && o->boxAt != epoch;  // with a fixture, it is a mover if it moved
      }
      near.clear();
      bool nearMiss = false;
      for (const Mover& m : movers) {
        if (b2TestOverlap(m.box, box)) near.push_back(m.rec);
        else nearMiss |= area.nearMiss(m.box, m.reach);
      }
      if (partnersStand && near.empty()) {  // nothing in it, nor anything near it, changed
        for (uint32_t k : t.partners) kept[k] = 1;
        continue;
      }
      if (!nearMiss) {
        for (uint32_t k : t.partners) {
          const Pair& p = pairs[k];
          const ColliderRec* o = p.lo == &t ? p.hi : p.lo;
          if (o->fixture && o->boxAt != epoch) kept[k] = 1;
        }
        for (ColliderRec* o : near) {
          if (o == &t || o->body == t.body) continue;
          if (!t.body->rb && !o->body->rb) continue;  // two shapes without rigid bodies never pair
          if (pairsWith(*o, o->fixture)) add(*o);
        }
        continue;
      }
    }

    candidates.clear();
    world.QueryAABB(this, box);
    for (b2Fixture* f : candidates) {
      auto* o = reinterpret_cast<ColliderRec*>(f->GetUserData().pointer);
      if (!o || o == &t || o->body == t.body) continue;
      if (!t.body->rb && !o->body->rb) continue;  // two shapes without rigid bodies never pair
      // Neither side moved or changed shape since the last test: the answer stands.
      const bool overlap = !triggerMoved && !moved(*o) ? o->pairPass == pairPass : pairsWith(*o, f);
      if (overlap) add(*o);
    }
  }
  pairsSettled = false;
  // Two areas may both find a new pair between them.
  std::sort(fresh.begin(), fresh.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
  fresh.erase(std::unique(fresh.begin(), fresh.end(), [](const Pair& x, const Pair& y) { return x.key == y.key; }),
              fresh.end());
  if (fresh.empty() && std::find(kept.begin(), kept.end(), 0) == kept.end()) return;  // the same pairs

  // The pairs of the last step that ended (exits) and the new ones (not announced yet:
  // dispatch enters them), in key order.
  nextPairs.clear();
  size_t i = 0, j = 0;
  while (i < pairs.size() || j < fresh.size()) {
    if (j == fresh.size() || (i < pairs.size() && pairs[i].key < fresh[j].key)) {
      if (kept[i]) nextPairs.push_back(pairs[i]);
      else if (pairs[i].announced) exits.push_back(pairs[i]);
      ++i;
    } else {
      nextPairs.push_back(fresh[j]);
      ++j;
    }
  }
  pairs.swap(nextPairs);
}

// ---------------------------------------------------------------- dispatch

void Physics2D::Impl::callSide(Collider& self, uint32_t selfId, Collider& other, uint32_t otherId, TriggerCall call) {
  // Reads the object and the skips from the record while there is one: the collider's own
  // memory is only needed again if a handler takes something out of the world.
  ColliderRec* rec = Access::record(self);
  SceneObject& o = rec ? *rec->object : self.gameObject();
  const Component* rb = rec ? rec->rbHere : nullptr;
  const auto& comps = o.components();
  if (rec && comps.size() == (rb ? 2u : 1u)) {
    rec->aloneAt = SceneObject::attachCount();  // only the collider and its body: no one to call
    return;
  }
  const bool stay = call == TriggerCall::Stay;
  if (stay && rec && rec->staysUnheardAt == SceneObject::attachCount()) return;
  if (!activeHere(o)) return;
  const uint64_t removalsBefore = removals;
  bool unheard = stay;  // every component was known to ignore stays before this call
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    // The collider and its rigid body (final classes) have nothing to do with the call.
    if (c == &self || c == rb) continue;
    if (stay && c->ignoresTriggerStay()) continue;
    unheard = false;
    if (!c->isActiveAndEnabled()) continue;
    switch (call) {
      case TriggerCall::Enter: c->onTriggerEnter(other); break;
      case TriggerCall::Stay: c->onTriggerStay(other); break;
      case TriggerCall::Exit: c->onTriggerExit(other); break;
      case TriggerCall::None: return;
    }
    // Stop once either side has left the world (its exit has gone out) or this object went away.
    if (unloading || !activeHere(o)) return;
    if (removals != removalsBefore && ((selfId && !stillIn(self, selfId)) || (otherId && !stillIn(other, otherId)))) return;
  }
  if (unheard && rec) rec->staysUnheardAt = SceneObject::attachCount();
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

void Physics2D::Impl::prefetchPair(size_t i) const {
  // The objects of later pairs that will be called, as for bodies in syncFromScene(). Dead
  // pairs point nowhere.
  const uint64_t attached = SceneObject::attachCount();
  if (i + 4 < pairs.size() && !pairs[i + 4].dead && pairs[i + 4].aloneAt != attached) {
    for (const ColliderRec* r : {pairs[i + 4].lo, pairs[i + 4].hi}) {
      if (r->aloneAt != attached) prefetchLines(&r->object->components(), sizeof(r->object->components()));
    }
  }
  if (i + 8 < pairs.size() && !pairs[i + 8].dead && pairs[i + 8].aloneAt != attached) {
    __builtin_prefetch(pairs[i + 8].lo);
    __builtin_prefetch(pairs[i + 8].hi);
  }
}

void Physics2D::Impl::dispatch() {
  // While calls go out, `pairs` keeps its size (a removal marks pairs dead), so indexes hold.
  dispatching = true;
  const uint64_t removalsAtStart = removals;
  const bool hadExits = !exits.empty();
  for (exitCursor = 0; exitCursor < exits.size() && !unloading; ++exitCursor) {
    const Pair p = exits[exitCursor];
    if (p.dead) continue;
    // Both sides are owed the exit, even if a handler switches either collider off meanwhile.
    Collider& a = *p.lo->collider;
    Collider& b = *p.hi->collider;
    callSide(a, 0, b, 0, TriggerCall::Exit);
    callSide(b, 0, a, 0, TriggerCall::Exit);
  }
  exitCursor = exits.size();
  exits.clear();
  // The same pairs as last time, with still no one to call on either side: nothing to do.
  const bool settled = pairsSettled && settledAt == SceneObject::attachCount();
  bool quiet = !hadExits;  // no call has gone out in this dispatch
  for (int phase = 0; phase < 2 && !unloading && !settled; ++phase) {
    const TriggerCall call = phase == 0 ? TriggerCall::Enter : TriggerCall::Stay;
    for (size_t i = 0; i < pairs.size() && !unloading; ++i) {
      prefetchPair(i);
      Pair& p = pairs[i];
      if (p.dead) continue;
      if (call == TriggerCall::Enter) {
        if (p.announced) continue;
        p.announced = p.fresh = true;
        quiet = false;
      } else if (p.fresh) {
        p.fresh = false;
        quiet = false;
        continue;
      }
      // A side whose object holds only the collider (and its body) has no one to call, nor for a
      // stay one whose other components all ignore stays.
      const uint64_t attached = SceneObject::attachCount();
      if (p.aloneAt == attached) continue;
      if (p.lo->aloneAt == attached && p.hi->aloneAt == attached) {
        p.aloneAt = attached;
        continue;
      }
      const bool stay = call == TriggerCall::Stay;
      auto heard = [&](const ColliderRec& r, uint64_t now) {
        return r.aloneAt != now && !(stay && r.staysUnheardAt == now);
      };
      if (!heard(*p.lo, attached) && !heard(*p.hi, attached)) continue;
      quiet = false;
      const uint32_t lo = p.lo->id, hi = p.hi->id;
      Collider& a = *p.lo->collider;
      Collider& b = *p.hi->collider;
      const uint64_t removalsBefore = removals;
      if (heard(*p.lo, attached)) callSide(a, lo, b, hi, call);
      // Records stay while nothing left the world; else both must still be in it.
      if (removals != removalsBefore && !(stillIn(a, lo) && stillIn(b, hi))) continue;
      if (heard(*p.hi, SceneObject::attachCount())) callSide(b, hi, a, lo, call);
    }
  }
  dispatching = false;
  if (removals != removalsAtStart) std::erase_if(pairs, [](const Pair& p) { return p.dead; });  // only removals mark them
  if (!settled) {
    pairsSettled = quiet && !unloading;
    settledAt = SceneObject::attachCount();
  }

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
