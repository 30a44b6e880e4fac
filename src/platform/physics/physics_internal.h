#pragma once
/// @file
/// Private to src/platform/physics: the records that tie components to Box2D bodies and
/// fixtures, and the world's implementation. Included only by the physics .cpp files; game code
/// and other headers must never include it (it brings in Box2D).

#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <memory>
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

/// One b2Body: a Rigidbody2D's, or the static body of a collider that has no rigid body.
struct BodyRec {
  b2Body* body = nullptr;
  Rigidbody2D* rb = nullptr;      // null for a lone collider's static body
  SceneObject* object = nullptr;  // whose pose the body follows
  std::vector<ColliderRec*> colliders;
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
  bool changed = true;  // moved, placed, resized or re-shaped since the last trigger test
};

/// One Collider component in the world.
struct ColliderRec {
  uint32_t id = 0;  // joins-the-world order; pair keys and dispatch order use it
  Collider* collider = nullptr;
  SceneObject* object = nullptr;
  BodyRec* body = nullptr;  // null until bound (or after its body left)
  b2Fixture* fixture = nullptr;  // null while the geometry is refused
  bool ownBody = false;     // body is this collider's own static body
  bool sameObject = true;   // collider sits on the body's object
  bool changed = true;
  bool refusedLogged = false;
  // The ancestors of the collider's object when it was bound, to notice a re-parenting that
  // changes which rigid body carries it. Empty when the rigid body is on the object itself.
  std::vector<SceneObject*> ancestors;
  bool watchAncestors = false;
  // Geometry last applied (body frame): polygon points, or circle centre in pts[0] + radius.
  std::vector<b2Vec2> pts;
  float radius = 0;
  bool hasGeometry = false;
  // Material last applied.
  bool trigger = false;
  float density = 0, friction = 0, restitution = 0;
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

/// Rotation about z of a world rotation: the angle of its rotated x axis, radians.
float zAngle(const glm::quat& q);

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
  void updateShape(ColliderRec& c);
  void updateMaterial(ColliderRec& c);
  void bindPending();
  void watchParents();
  void syncFromScene();
  void writeBack();
  void applyBodySettings(BodyRec& b);
  void applyMass(BodyRec& b);
  void setType(BodyRec& b, BodyType type);

  // --- Steps and dispatch ---
  void step(float dt);
  void findTriggerPairs();
  void dispatch();
  void callSide(Collider& self, uint32_t selfId, Collider& other, uint32_t otherId, TriggerCall call);
  void callContact(Collider& self, uint32_t selfId, Collider& other, uint32_t otherId, Collision& c);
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
  uint32_t nextId = 1;
  bool structureDirty = false;
  bool unloading = false;

  std::vector<std::unique_ptr<BodyRec>> bodies;         // creation order
  std::vector<std::unique_ptr<ColliderRec>> colliders;  // joins-the-world order (= id order)
  std::unordered_map<uint32_t, ColliderRec*> byId;
  std::vector<Rigidbody3D*> bodies3d;

  struct Pair {
    uint64_t key;
    bool announced;  // onTriggerEnter has gone out
  };
  std::vector<Pair> pairs, nextPairs;  // sorted by key
  std::vector<uint64_t> found;
  struct PendingCall {
    TriggerCall call;
    uint64_t key;
  };
  std::vector<PendingCall> calls, enters, stays;
  size_t callCursor = 0;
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
