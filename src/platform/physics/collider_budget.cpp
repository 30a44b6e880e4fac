// The collider budget: how many colliders, and how many overlapping pairs of them, a scene, a
// template copy and the world may hold (see Physics2D::kColliderBudget).

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/log/log.h"
#include "platform/physics/physics_internal.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_source.h"

namespace engine {

using physics_detail::ColliderRec;

namespace physics_detail {

bool budgetBox(const Collider& c, b2AABB& out) {
  const Transform& t = c.gameObject().transform();
  const glm::mat4 m = t.localToWorld();
  glm::vec2 lo(INFINITY), hi(-INFINITY);
  auto add = [&](glm::vec2 local) {
    const glm::vec4 w = m * glm::vec4(local, 0.0f, 1.0f);
    lo = glm::min(lo, glm::vec2(w));
    hi = glm::max(hi, glm::vec2(w));
  };
  switch (c.kind()) {
    case Collider::Kind::Box: {
      const auto& box = static_cast<const BoxCollider2D&>(c);
      const glm::vec2 h = box.size() * 0.5f, o = box.offset();
      add(o + glm::vec2(-h.x, -h.y));
      add(o + glm::vec2(h.x, -h.y));
      add(o + glm::vec2(h.x, h.y));
      add(o + glm::vec2(-h.x, h.y));
      break;
    }
    case Collider::Kind::Circle: {
      const auto& circle = static_cast<const CircleCollider2D&>(c);
      add(circle.offset());
      const glm::vec3 s = t.lossyScale();
      const float r = std::abs(circle.radius()) * std::max(std::abs(s.x), std::abs(s.y));
      lo -= glm::vec2(r);
      hi += glm::vec2(r);
      break;
    }
    case Collider::Kind::Polygon: {
      const auto& poly = static_cast<const PolygonCollider2D&>(c);
      for (const glm::vec2& p : poly.points()) add(p + poly.offset());
      break;
    }
  }
  if (!(std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(hi.x) && std::isfinite(hi.y))) return false;
  out.lowerBound.Set(lo.x - b2_aabbExtension, lo.y - b2_aabbExtension);
  out.upperBound.Set(hi.x + b2_aabbExtension, hi.y + b2_aabbExtension);
  return true;
}

size_t overlappingPairs(std::vector<b2AABB>& boxes, size_t limit) {
  // Sweep along x: each box meets only the boxes that start before it ends.
  std::sort(boxes.begin(), boxes.end(), [](const b2AABB& a, const b2AABB& b) { return a.lowerBound.x < b.lowerBound.x; });
  size_t pairs = 0;
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t j = i + 1; j < boxes.size() && boxes[j].lowerBound.x <= boxes[i].upperBound.x; ++j)
      if (boxes[j].lowerBound.y <= boxes[i].upperBound.y && boxes[i].lowerBound.y <= boxes[j].upperBound.y &&
          ++pairs > limit)
        return pairs;
  return pairs;
}

}  // namespace physics_detail

namespace {

std::string budgetText() {
  return "the collider budget is " + std::to_string(Physics2D::kColliderBudget) + " colliders and " +
         std::to_string(Physics2D::kPairBudget) + " overlapping pairs; see docs/performance.md";
}

// The boxes of the colliders `objects` bring into the world; counts them in `colliders`.
std::vector<b2AABB> boxesOf(const StagedObjects& objects, size_t& colliders) {
  std::vector<b2AABB> boxes;
  colliders = 0;
  for (const auto& o : objects.objects) {
    if (!o->activeInHierarchy()) continue;
    for (const auto& comp : o->components()) {
      const auto* c = dynamic_cast<const Collider*>(comp.get());
      if (!c || !c->enabled()) continue;
      ++colliders;
      b2AABB box;
      if (physics_detail::budgetBox(*c, box)) boxes.push_back(box);
    }
  }
  return boxes;
}

// Counts fixtures whose (widened) boxes in the world's tree meet a box, up to a limit.
struct TreeCount final : b2QueryCallback {
  size_t count = 0, limit = 0;
  bool ReportFixture(b2Fixture*) override { return ++count <= limit; }
};

}  // namespace

Physics2D::ColliderLoad Physics2D::measure(const StagedObjects& objects) {
  ColliderLoad load;
  std::vector<b2AABB> boxes = boxesOf(objects, load.colliders);
  load.pairs = physics_detail::overlappingPairs(boxes, kPairBudget);
  return load;
}

Physics2D::ColliderLoad Physics2D::load() const {
  ColliderLoad load;
  load.colliders = impl_->colliders.size() - impl_->overBudgetCount;
  load.pairs = static_cast<size_t>(impl_->world.GetContactCount());
  return load;
}

bool Physics2D::admitScene(const StagedObjects& objects, std::string_view name, std::string& error) {
  const ColliderLoad load = measure(objects);
  if (load.colliders > kColliderBudget)
    error = "scene '" + std::string(name) + "' has " + std::to_string(load.colliders) + " colliders; " + budgetText();
  else if (load.pairs > kPairBudget)
    error = "scene '" + std::string(name) + "' has colliders overlapping in more than " + std::to_string(kPairBudget) +
            " pairs; " + budgetText();
  else
    return true;
  return false;
}

bool Physics2D::admitCopy(const StagedObjects& objects, std::string_view name, std::string& error) {
  // Where the copy will stand is not known yet (it is placed after it is made): only its count
  // and the overlaps among its own colliders, which move with it, are judged here.
  const ColliderLoad copy = measure(objects);
  if (copy.colliders == 0) return true;
  const size_t world = load().colliders;
  if (world + copy.colliders > kColliderBudget)
    error = "template '" + std::string(name) + "' not instantiated: its " + std::to_string(copy.colliders) +
            " colliders would bring the world to " + std::to_string(world + copy.colliders) + "; " + budgetText();
  else if (copy.pairs > kPairBudget)
    error = "template '" + std::string(name) + "' not instantiated: its colliders overlap in more than " +
            std::to_string(kPairBudget) + " pairs; " + budgetText();
  else
    return true;
  return false;
}

void Physics2D::Impl::refuseOverBudget(std::vector<ColliderRec*>& join) {
  size_t inWorld = colliders.size() - overBudgetCount - join.size();
  const size_t contactsNow = static_cast<size_t>(world.GetContactCount());
  const size_t room = contactsNow >= kPairBudget ? 0 : kPairBudget - contactsNow;

  // Pairs the joining colliders make with the world's and with each other, where they stand.
  std::vector<b2AABB> joinBoxes(join.size());
  std::vector<bool> boxed(join.size());
  TreeCount tree;
  tree.limit = room;
  for (size_t i = 0; i < join.size(); ++i) {
    boxed[i] = physics_detail::budgetBox(*join[i]->collider, joinBoxes[i]);
    if (boxed[i] && tree.count <= room) world.QueryAABB(&tree, joinBoxes[i]);
  }
  boxes.clear();
  for (size_t i = 0; i < join.size(); ++i)
    if (boxed[i]) boxes.push_back(joinBoxes[i]);
  const size_t among = physics_detail::overlappingPairs(boxes, room);
  if (inWorld + join.size() <= kColliderBudget && tree.count + among <= room) return;  // the usual case

  // Over: the colliders join in their order while they fit; the rest stay out.
  size_t refused = 0, pairs = 0;
  std::string first;
  for (size_t i = 0; i < join.size(); ++i) {
    size_t mine = 0;
    if (boxed[i]) {
      TreeCount own;
      own.limit = room;
      world.QueryAABB(&own, joinBoxes[i]);
      mine = own.count;
      for (size_t j = 0; j < i && mine <= room; ++j) {
        const b2AABB& a = joinBoxes[i];
        const b2AABB& b = joinBoxes[j];
        mine += boxed[j] && !join[j]->overBudget && b2TestOverlap(a, b);
      }
    }
    if (inWorld < kColliderBudget && pairs + mine <= room) {
      ++inWorld;
      pairs += mine;
      continue;
    }
    join[i]->overBudget = true;
    ++overBudgetCount;
    if (refused++ == 0) first = join[i]->object->name();
  }
  if (refused == 0 || overBudgetLogged) return;
  overBudgetLogged = true;
  const Engine* engine = Engine::current();
  Log::error("Physics2D: " + std::to_string(refused) + " colliders left out of the world in scene '" +
             (engine ? engine->activeSceneName() : std::string("?")) + "' (the first on '" + first +
             "'): the world would pass its budget; " + budgetText() + ". Further ones in this scene are not logged");
}

}  // namespace engine
