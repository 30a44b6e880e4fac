#pragma once

#include <cmath>
/// @file
/// Private to src/platform/physics: the records that tie components to Box2D bodies and
/// fixtures, and the world's implementation. Included only by the physics .cpp files; game code
/// and other headers must never include it (it brings in Box2D).

#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/physics/collider.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/physics/rigidbody3d.h"
#include "platform/scene/scene_object.h"

namespace engine::physics_detail {

struct ColliderRec;

/// The colliders a body carries, in binding order: the first two inline (nearly every body has
/// one), the rest in a vector, so that a step reaches a body's collider without another hop.
class ColliderList {
 public:
  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  ColliderRec* operator[](size_t i) const { return i < kInline ? inline_[i] : more_[i - kInline]; }
  void push_back(ColliderRec* c) {
    if (n_ < kInline) inline_[n_] = c;
    else more_.push_back(c);
    ++n_;
  }
  void erase(ColliderRec* c) {
    size_t w = 0;
    for (size_t r = 0; r < n_; ++r)
      if ((*this)[r] != c) set(w++, (*this)[r]);
    n_ = w;
    if (more_.size() > (n_ > kInline ? n_ - kInline : 0)) more_.resize(n_ > kInline ? n_ - kInline : 0);
  }

 private:
  static constexpr size_t kInline = 2;
  void set(size_t i, ColliderRec* c) {
    if (i < kInline) inline_[i] = c;
    else more_[i - kInline] = c;
  }
  ColliderRec* inline_[kInline] = {nullptr, nullptr};
  size_t n_ = 0;
  std::vector<ColliderRec*> more_;
};

/// One b2Body: a Rigidbody2D's, or the static body of a collider that has no rigid body.
/// Fields read in every step come first, so that a resting body costs few cache lines.
struct BodyRec {
  b2Body* body = nullptr;
  Rigidbody2D* rb = nullptr;      // null for a lone collider's static body
  SceneObject* object = nullptr;  // whose pose the body follows
  uint64_t changedAt = 0;         // epoch in which it last moved, was placed or re-shaped
  // The largest Transform change stamp up the object's parent chain when worldPos / worldRot
  // were taken: while it stays, the object's world pose and scale are as they were.
  uint64_t seenStamp = 0;
  // The object's world pose as last written or synced, compared exactly to spot code moves.
  glm::vec3 worldPos{0.0f};
  glm::quat worldRot{1.0f, 0.0f, 0.0f, 0.0f};
  // The body's pose as last seen, to spot motion in a step.
  b2Vec2 pos{0.0f, 0.0f};
  float angle = 0.0f;
  // Settings last applied from the Rigidbody2D's authored fields.
  BodyType type = BodyType::Static;
  float gravityScale = 1, linearDamping = 0, angularDamping = 0, mass = 0;
  bool fixedRotation = false, bullet = false;
  // Moves through the next step (Rigidbody2D::movePosition / moveRotation), and for a
  // kinematic body the velocity and spin of its own that come back once a move is over.
  bool moveQueued = false, turnQueued = false;
  bool moveCarried = false, turnCarried = false;  // the body's velocity / spin is a move's
  bool inMoves = false;                           // listed in Impl::moves
  b2Vec2 moveTarget{0.0f, 0.0f};
  float turnTarget = 0.0f;  // radians
  b2Vec2 ownVelocity{0.0f, 0.0f};
  float ownSpin = 0.0f;  // radians per second
  ColliderList colliders;
};

/// One Collider component in the world. Hot fields first, as for BodyRec.
struct ColliderRec {
  Collider* collider = nullptr;
  SceneObject* object = nullptr;
  BodyRec* body = nullptr;       // null until bound (or after its body left)
  b2Fixture* fixture = nullptr;  // null while the geometry is refused
  uint64_t changedAt = 0;        // epoch in which it was last bound, resized or re-shaped
  const Component* rbHere = nullptr;  // the carrying Rigidbody2D when it is on the same object
  // For a collider off its body's object: the largest change stamp up its parent chain when
  // its geometry was made (its place on the body follows that chain).
  uint64_t seenStamp = 0;
  // SceneObject::attachCount() when the object was found to hold nothing but this collider and
  // the rigid body carrying it: while it is still the count, trigger calls to it reach no one.
  uint64_t aloneAt = 0;
  // SceneObject::attachCount() when every other component of the object was found to ignore
  // stays (Component::ignoresTriggerStay): while it is still the count, stays reach no one.
  uint64_t staysUnheardAt = 0;
  uint32_t id = 0;               // joins-the-world order; pair keys and dispatch order use it
  bool ownBody = false;          // body is this collider's own static body
  bool sameObject = true;        // collider sits on the body's object
  bool watchAncestors = false;   // see `ancestors`
  bool hasGeometry = false;      // `pts` / `radius` and the inputs below are filled
  bool refusedLogged = false;
  bool overBudget = false;        // left out of the world by the collider budget
  // Material last applied.
  bool trigger = false;
  float density = 0, friction = 0, restitution = 0;
  // The inputs the geometry was made from (for a collider on its body's own object): world
  // scale and the authored size (radius in x) and offset. Unchanged inputs skip the geometry work.
  glm::vec3 inScale{0.0f};
  glm::vec2 inSize{0.0f}, inOffset{0.0f};
  float radius = 0;  // circle radius last applied, body frame
  // Colder data.
  std::vector<glm::vec2> inPoints;  // authored polygon points the geometry was made from
  std::vector<b2Vec2> pts;          // geometry last applied (body frame); a circle's centre in pts[0]
  // The ancestors of the collider's object when it was bound, to notice a re-parenting that
  // changes which rigid body carries it. Used when the rigid body is not on the object itself.
  std::vector<SceneObject*> ancestors;
  // For a trigger, while its pairs are tested: indexes into the last step's pairs it is in.
  std::vector<uint32_t> partners;
  // While its pairs are tested, if boxAt is the epoch (it has a fixture and it moved or
  // changed in this step): its shape's box now and how far that reaches from the origin.
  b2AABB box{};
  float boxReach = 0;
  uint64_t boxAt = 0;
  // While one trigger's pairs are tested, if pairPass is Impl::pairPass: it is in a pair with
  // that trigger, pairs[pairIndex].
  uint64_t pairPass = 0;
  uint32_t pairIndex = 0;
};

/// Records live in chunks, so that records made one after another lie one after another: the
/// per-step passes then read memory in order instead of hopping over the heap. Addresses are
/// stable; a freed slot is reused by the next record.
template <class T>
class RecPool {
 public:
  RecPool() = default;
  RecPool(const RecPool&) = delete;
  RecPool& operator=(const RecPool&) = delete;
  ~RecPool() = default;  // the owner destroys live records first

  T* make() {
    if (!free_.empty()) {
      void* slot = free_.back();
      free_.pop_back();
      return new (slot) T();
    }
    if (chunks_.empty() || used_ == kChunk) {
      chunks_.push_back(std::make_unique<Slot[]>(kChunk));
      used_ = 0;
    }
    return new (&chunks_.back()[used_++]) T();
  }
  void drop(T* t) {
    t->~T();
    free_.push_back(t);
  }

 private:
  static constexpr size_t kChunk = 64;
  struct alignas(T) Slot {
    unsigned char bytes[sizeof(T)];
  };
  std::vector<std::unique_ptr<Slot[]>> chunks_;
  std::vector<void*> free_;
  size_t used_ = 0;
};

/// Who may touch the components' private links.
struct Access {
  static ColliderRec*& record(Collider& c) { return c.record_; }
  static BodyRec*& record(Rigidbody2D& rb) { return rb.record_; }
  static Physics2D*& physics(Collider& c) { return c.physics_; }
  static Physics2D*& physics(Rigidbody2D& rb) { return rb.physics_; }
  static Physics2D*& physics(Rigidbody3D& rb) { return rb.physics_; }
  static glm::vec2& keptVelocity(Rigidbody2D& rb) { return rb.velocity_; }
  static float& keptAngularVelocity(Rigidbody2D& rb) { return rb.angularVelocity_; }
  static Physics2D::Impl& impl(Physics2D& p) { return *p.impl_; }
};

/// Checks points (body frame) the way b2PolygonShape::Set would treat them and refuses what it
/// would assert on. Returns an empty text when Box2D accepts them, else why not.
std::string checkPolygon(const b2Vec2* points, int count);

/// Smallest polygon area accepted, square units (a square one linear slop on a side).
inline constexpr float kMinPolygonArea = b2_linearSlop * b2_linearSlop;
/// Smallest circle radius accepted, units.
inline constexpr float kMinCircleRadius = 0.5f * b2_linearSlop;
/// Farthest a shape's point (or a circle's edge) may lie from its body, units. Box2D's float
/// geometry overflows and asserts long before sizes like 1e19; a level is some 10 units wide.
inline constexpr float kMaxShapeExtent = 1.0e4f;
/// Farthest a body may be placed from the origin, units (the same reason, with room to fall).
inline constexpr float kMaxBodyDistance = 1.0e6f;

/// Whether a body may be placed at (x, y) with angle `a`: finite and within kMaxBodyDistance.
inline bool placeable(float x, float y, float a) {
  return std::isfinite(a) && std::abs(x) <= kMaxBodyDistance && std::abs(y) <= kMaxBodyDistance;
}

/// Rotation about z of a world rotation: the angle of its rotated x axis, radians.
float zAngle(const glm::quat& q);

/// The world box of `c`'s shape, from its fields and its object's pose now, widened by Box2D's
/// margin as the broad phase widens it. False for a shape whose box is not finite (the world
/// refuses such shapes anyway).
bool budgetBox(const Collider& c, b2AABB& out);
/// Pairs among `boxes` that overlap, counted until there are more than `limit` (the count
/// returned is then limit + 1). Sorts `boxes`.
size_t overlappingPairs(std::vector<b2AABB>& boxes, size_t limit);

enum class TriggerCall : uint8_t { None, Exit, Enter, Stay };

}  // namespace engine::physics_detail

namespace engine {

struct Physics2D::Impl final : b2ContactListener, b2ContactFilter, b2QueryCallback {
  using BodyRec = physics_detail::BodyRec;
  using ColliderRec = physics_detail::ColliderRec;
  using TriggerCall = physics_detail::TriggerCall;

  explicit Impl(const Physics2DSettings& s);
  ~Impl() override;

  // --- Components joining and leaving ---
  void addBody(Rigidbody2D& rb);
  void removeBody(Rigidbody2D& rb);
  void addCollider(Collider& c);
  void removeCollider(Collider& c, bool notify);
  void add3D(Rigidbody3D& rb) { bodies3d.push_back(&rb); }
  void remove3D(Rigidbody3D& rb) { std::erase(bodies3d, &rb); }

  // --- Keeping the world in line with the scene ---
  void destroyBody(BodyRec& b);
  void bind(ColliderRec& c);
  void unbind(ColliderRec& c);
  bool computeGeometry(ColliderRec& c, std::vector<b2Vec2>& out, float& radius);
  bool sameInputs(ColliderRec& c);
  void updateShape(ColliderRec& c);
  void updateMaterial(ColliderRec& c);
  // A component's setter was called: the live body or shape takes the new values now.
  void bodySettingsChanged(BodyRec& b) { applyBodySettings(b); }
  void materialChanged(ColliderRec& c) {
    if (c.fixture) updateMaterial(c);
  }
  void shapeChanged(ColliderRec& c) {
    if (c.body) updateShape(c);
  }
  void bindPending();
  void refuseOverBudget(std::vector<ColliderRec*>& joining);
  void watchParents();
  void syncFromScene();
  void writeBack();
  void applyBodySettings(BodyRec& b);
  void applyMass(BodyRec& b);
  void setType(BodyRec& b, BodyType type);
  void queueMove(BodyRec& b);
  void applyMoves(float dt);
  void followMovedParents();

  // --- Steps and dispatch ---
  void step(float dt);
  void findTriggerPairs();
  void dispatch();
  void prefetchPair(size_t i) const;
  void callSide(Collider& self, uint32_t selfId, Collider& other, uint32_t otherId, TriggerCall call);
  void callContact(Collider& self, uint32_t selfId, Collider& other, uint32_t otherId, Collision& c);
  // "Changed since the last trigger test" marks: a record is changed while its mark equals the
  // current epoch, which moves on after each test.
  void touch(BodyRec& b) { b.changedAt = touchedAt = epoch; }
  void touch(ColliderRec& c) { c.changedAt = touchedAt = epoch; }
  bool moved(const ColliderRec& c) const { return c.changedAt == epoch || !c.body || c.body->changedAt == epoch; }
  ColliderRec* find(uint32_t id) const {
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second;
  }

  std::vector<Collider*> query(const b2Shape& shape, const b2Transform& xf, const glm::vec2* point);

  // b2ContactListener / b2ContactFilter / b2QueryCallback. Inside them the world is locked:
  // they only record.
  void BeginContact(b2Contact* contact) override;
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
  bool ReportFixture(b2Fixture* fixture) override;

  Physics2DSettings settings;
  b2World world;
  uint64_t steps = 0;
  uint64_t epoch = 1;
  uint64_t touchedAt = 0;  // epoch of the latest touch(): equal to `epoch` when anything changed
  uint64_t removals = 0;  // colliders taken out so far; lets dispatch skip re-checks
  // Transform::latestChangeStamp() when every record's seenStamp last accounted for every
  // transform: while it is still the latest, no body's object can have been moved or scaled.
  uint64_t quietStamp = 0;
  uint64_t parentsStamp = 0;  // Transform::latestChangeStamp() when watchParents() last looked
  uint32_t nextId = 1;
  bool structureDirty = false;
  bool unloading = false;

  physics_detail::RecPool<BodyRec> bodyPool;
  physics_detail::RecPool<ColliderRec> colliderPool;
  bool overBudgetLogged = false;  // the collider budget left a collider out in this scene
  size_t overBudgetCount = 0;     // records left out of the world by the budget
  std::vector<ColliderRec*> joining;  // scratch for bindPending()
  std::vector<b2AABB> boxes;          // scratch for the budget
  std::vector<BodyRec*> bodies;         // creation order; records owned by bodyPool
  std::vector<BodyRec*> moves;          // bodies with a move queued or carried, in queue order
  std::vector<ColliderRec*> colliders;  // joins-the-world order (= id order); owned by colliderPool
  std::vector<ColliderRec*> watched;    // bound colliders whose ancestors are watched
  std::vector<ColliderRec*> rebinds;    // scratch for watchParents()
  std::unordered_map<uint32_t, ColliderRec*> byId;
  std::vector<Rigidbody3D*> bodies3d;

  // A trigger pair. The records stay valid while the pair exists: a record's removal erases
  // its pairs (and blanks its pending calls) first.
  struct Pair {
    uint64_t key;
    ColliderRec* lo;  // the record with the smaller id
    ColliderRec* hi;
    // SceneObject::attachCount() when neither side had anyone to call (see ColliderRec::aloneAt).
    uint64_t aloneAt = 0;
    bool announced = false;  // onTriggerEnter has gone out
    bool fresh = false;      // entered in this step: no stay yet
    bool dead = false;       // ended while calls went out; dropped after them
  };
  std::vector<Pair> pairs, nextPairs, fresh;  // sorted by key
  std::vector<uint8_t> kept;                  // while pairs are tested: which of `pairs` hold
  uint64_t pairPass = 0;                      // see ColliderRec::pairPass
  std::vector<Pair> exits;                    // pairs that ended in this step, in key order
  // The last dispatch called no one: every pair was announced, none fresh, no side had anyone
  // to call, as of SceneObject::attachCount() == settledAt. Any change to `pairs` clears it.
  bool pairsSettled = false;
  uint64_t settledAt = 0;
  size_t exitCursor = 0;                      // the exit being dispatched
  struct Mover {
    ColliderRec* rec;
    b2AABB box;
    float reach;  // physics_detail::reach(box)
  };
  std::vector<Mover> movers;  // shapes that moved or changed in this step
  std::vector<ColliderRec*> near;  // scratch: the movers whose boxes overlap one area's
  bool dispatching = false;

  struct ContactNote {
    uint32_t a, b;
    b2Vec2 point, normal, relVelocity;  // normal from a to b; velocity of b relative to a
    int points;
  };
  std::vector<ContactNote> contacts;

  std::vector<b2Fixture*> candidates;  // scratch for queries
  std::vector<b2Vec2> scratch;         // scratch geometry
  float scratchRadius = 0;
};

}  // namespace engine
