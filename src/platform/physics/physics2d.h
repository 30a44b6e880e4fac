#pragma once
/// @file
/// Physics2D: the 2D rigid-body world (Box2D underneath, never visible here). It is an engine
/// system and a service: add it with `engine.emplace<Physics2D>()` (installPlatform does) and
/// find it with `engine.get<Physics2D>()`. Rigidbody2D, the colliders and Rigidbody3D join it by
/// themselves when they are enabled.
///
/// Each fixed step (Engine::frame, after every fixedUpdate()):
///  1. bodies and shapes added since the last step get their place in the world;
///  2. bodies whose object was moved by code (or through a parent) are placed there (a
///     teleport), and shapes whose object changed scale are resized in place (world poses are
///     looked at only for objects whose Transform::changeStamp() moved up their parent chain;
///     authored settings need no look: their setters change the world when they are called);
///  3. bodies given a goal by Rigidbody2D::movePosition / moveRotation get the velocity that
///     reaches it in this step; kinematic bodies whose move ended get their own velocity back;
///  4. the world steps (8 velocity and 3 position iterations by default);
///  5. every non-static body that moved writes its pose back to its object. A dynamic body
///     below another body keeps the pose its own step gave it when that body's write moves it
///     along; kinematic and static ones follow their parent (placed there at the next step);
///  6. trigger areas are tested against the shapes they overlap now, and the calls go out:
///     first every onTriggerExit, then every onTriggerEnter, then every onTriggerStay, then
///     onContact for shapes that started touching in this step. Trigger calls of each kind go
///     out in the order of the pairs' collider ids (the order in which they joined the world),
///     contacts in the order Box2D began them; both orders repeat from run to run.
///
/// Trigger rules. A pair of colliders of different bodies, at least one of them a trigger, is
/// "inside" while their shapes overlap and at least one side has a Rigidbody2D (of any type:
/// a kinematic shape entering a static area counts; two shapes without rigid bodies never do).
/// Both sides are told: every enabled component of each collider's object gets the call with
/// the *other* collider. Enter comes in the first step of the overlap, stay in every later step
/// of it, exit in the first step without it. A resize or a body-type switch is not a leave.
///
/// A collider that leaves the world while inside a trigger pair (disabled, object deactivated,
/// or destroyed — destruction disables first) ends the pair at once with onTriggerExit, while
/// that collider still exists: the other side always hears it (if its object is active), and
/// the leaving side's object hears it too when only the collider was switched off. A cup thus
/// takes back the area of a shape that is destroyed inside it. During a scene unload nothing is
/// told. No call ever reaches an object that is inactive or marked for destruction.
///
/// An object that holds nothing but its collider (and the rigid body carrying it) has no one to
/// hear its trigger calls, and a step spends no work on them (it looks again as soon as any
/// object gains a component).
///
/// Contacts: onContact(Collision&) goes to both objects when two non-trigger shapes start
/// touching (Box2D makes contacts only when one side is dynamic).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/system.h"

namespace engine {

class Collider;
class Rigidbody2D;
class Rigidbody3D;
namespace physics_detail {
struct Access;
}

/// Settings of a Physics2D world.
struct Physics2DSettings {
  /// Acceleration of gravity in units (metres) per second squared.
  glm::vec2 gravity{0.0f, -9.81f};
  /// Solver iterations per step.
  int velocityIterations = 8;
  int positionIterations = 3;
  /// Let resting bodies sleep (they cost nearly nothing then).
  bool allowSleeping = true;
};

/// The world. Owned by the Engine (added as a system); it owns every Box2D body and fixture,
/// while the components stay owned by their objects and only link to it. Game code never runs
/// inside the Box2D step (Box2D's callbacks only record), so every method here and on the
/// physics components may be called from any engine call, trigger and contact calls included.
/// Not thread-safe, like the rest of the engine.
class Physics2D final : public EngineSystem {
 public:
  explicit Physics2D(const Physics2DSettings& settings = {});
  /// Colliders and rigid bodies still linked (only in odd tear-downs) are told to forget it.
  ~Physics2D() override;
  Physics2D(const Physics2D&) = delete;
  Physics2D& operator=(const Physics2D&) = delete;

  /// The collider budget. A step's cost grows with the square of colliders that overlap
  /// (Box2D's broad phase pairs every two whose boxes meet, and keeps a contact for each pair
  /// with a moving side), so a pile of thousands takes seconds a frame. Past either figure:
  ///  - a scene is refused at load (Engine::loadSceneNow fails with the message; the current
  ///    scene stays);
  ///  - a template copy is refused (Engine::instantiate returns nullptr, one error a scene)
  ///    when it would bring the world past kColliderBudget, or its own colliders overlap in
  ///    more than kPairBudget pairs;
  ///  - a collider that joins the world at a step (placed where its copy was put, or added
  ///    by code) and would take the world past either figure is left out of it, one error a
  ///    scene; its object stays, without a shape.
  /// Pairs are counted on boxes widened by Box2D's margin of 0.1 units, as its broad phase does.
  static constexpr size_t kColliderBudget = 4000;
  /// Pairs of overlapping colliders (at load) or contacts plus new pairs (at a step).
  static constexpr size_t kPairBudget = 20000;

  /// What a set of colliders costs: how many there are and how many pairs of them overlap.
  struct ColliderLoad {
    size_t colliders = 0;
    size_t pairs = 0;  ///< counting stops just past kPairBudget
  };
  /// The colliders `objects` would bring into the world (enabled ones on active objects) and
  /// the pairs among them whose boxes overlap, where the objects stand now.
  static ColliderLoad measure(const StagedObjects& objects);
  /// The world now: colliders in it (or joining at the next step) and its contacts.
  ColliderLoad load() const;

  /// Units per second squared; wakes every body. A non-finite value is refused with a log line.
  void setGravity(glm::vec2 gravity);
  glm::vec2 gravity() const;

  /// Every collider whose shape contains `world` (triggers included), the most recently added
  /// first. Poses and shapes are brought up to date with the objects first. The pointers are
  /// valid until the colliders leave the world; don't keep them across frames.
  std::vector<Collider*> collidersAtPoint(glm::vec2 world);
  /// Every collider whose shape overlaps the circle, the most recently added first.
  std::vector<Collider*> overlapCircle(glm::vec2 center, float radius);

  /// Number of bodies in the world (rigid bodies plus the static bodies of lone colliders).
  size_t bodyCount() const;
  /// Number of physics steps taken so far.
  uint64_t stepCount() const;

  // --- EngineSystem ---
  /// One physics step: see the file comment. Called by the engine.
  void fixedStep(float dt) override;
  void sceneUnloading(Scene& scene) override;
  void sceneLoaded(Scene& scene) override;
  /// Refuses a scene past the collider budget, with a message naming the scene and the figure.
  bool admitScene(const StagedObjects& objects, std::string_view name, std::string& error) override;
  /// Refuses a copy past the collider budget (see kColliderBudget).
  bool admitCopy(const StagedObjects& objects, std::string_view name, std::string& error) override;

  /// The Box2D side, defined in the physics folder's private header.
  struct Impl;

 private:
  friend struct physics_detail::Access;
  std::unique_ptr<Impl> impl_;
};

/// Registers Rigidbody2D, BoxCollider2D, CircleCollider2D, PolygonCollider2D and Rigidbody3D
/// with their authored fields in the global ComponentRegistry. Safe to call more than once.
void registerPhysicsComponents();

}  // namespace engine
