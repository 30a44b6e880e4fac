/*
 * Records the build of one scene or template document as a flat list of steps and replays that
 * list to make copies. The record methods append steps that name objects, names and id tables by
 * index. Inlining a template copies its steps with those indices shifted, so a replay walks a
 * single list with no recursion. Indices are relative to one copy, and the replay adds the number
 * of objects already in the output. Steps must be recorded in the order the build performed them,
 * because a replay finds objects and components by position.
 */
#include "platform/data/scene_prototype.h"

#include "platform/scene/registry.h"

namespace engine {

ScenePrototype::ScenePrototype(std::shared_ptr<const Json> doc) : doc_(std::move(doc)), scopes_(1) {}

// The reference points into steps_, so fill the step in before another one is added.
ScenePrototype::Step& ScenePrototype::add(Step::Kind kind, uint32_t object) {
  Step& s = steps_.emplace_back(Step{kind});
  s.object = object;
  return s;
}

uint32_t ScenePrototype::keepName(const std::string& name) {
  names_.push_back(name);
  return static_cast<uint32_t>(names_.size() - 1);
}

// The index is the count before the increment: the first object is 0, the next 1. Replay ignores
// it for this step and relies on the order of creation.
void ScenePrototype::recordObject(const std::string& name) {
  add(Step::Object, static_cast<uint32_t>(objects_++)).component = keepName(name);
}

void ScenePrototype::recordAttach(uint32_t object, const TypeInfo& type) { add(Step::Attach, object).type = &type; }

// Only the address of `value` is kept, so it must lie inside the document held by doc_, which must
// stay unchanged. `other` stays 0, this document's own scope.
void ScenePrototype::recordField(uint32_t object, uint32_t component, const FieldInfo& field, const Json& value) {
  Step& s = add(Step::Field, object);
  s.component = component;
  s.field = &field;
  s.value = &value;
}

void ScenePrototype::recordEnabled(uint32_t object, uint32_t component, bool enabled) {
  Step& s = add(Step::Enabled, object);
  s.component = component;
  s.flag = enabled;
}

void ScenePrototype::recordPosition(uint32_t object, const glm::vec3& p) { add(Step::Position, object).vec = p; }

void ScenePrototype::recordRotation(uint32_t object, const glm::vec3& degrees) { add(Step::Rotation, object).vec = degrees; }

void ScenePrototype::recordScale(uint32_t object, const glm::vec3& scale) { add(Step::Scale, object).vec = scale; }

void ScenePrototype::recordActive(uint32_t object, bool active) { add(Step::Active, object).flag = active; }

void ScenePrototype::recordName(uint32_t object, const std::string& name) { add(Step::Name, object).component = keepName(name); }

void ScenePrototype::recordParent(uint32_t object, uint32_t parent) { add(Step::Parent, object).other = parent; }

// Replay places objects by creation order, so `firstObject` must equal objects_ at the call. With
// firstObject 3 and one scope so far, the template's object 2 becomes 5 and its scope 0 becomes 1.
void ScenePrototype::recordTemplate(std::shared_ptr<const ScenePrototype> t, uint32_t firstObject) {
  const uint32_t scopeBase = static_cast<uint32_t>(scopes_.size());
  for (const auto& ids : t->scopes_) {
    auto& placed = scopes_.emplace_back();
    for (const auto& [id, index] : ids) placed.emplace_hint(placed.end(), id, index + firstObject);
  }
  const uint32_t nameBase = static_cast<uint32_t>(names_.size());
  names_.insert(names_.end(), t->names_.begin(), t->names_.end());
  steps_.reserve(steps_.size() + t->steps_.size());
  for (const Step& s : t->steps_) {
    Step& c = steps_.emplace_back(s);
    c.object += firstObject;
    if (c.kind == Step::Parent) c.other += firstObject;
    if (c.kind == Step::Field || c.kind == Step::Fixups) c.other += scopeBase;
    if (c.kind == Step::Object || c.kind == Step::Name) c.component += nameBase;
  }
  objects_ += t->objects_;
  nesting_ = std::max(nesting_, t->nesting_ + 1);
  // Keeps the template's parsed document alive, since the copied Field steps still point into it.
  // The move comes last because everything above reads `t`.
  parts_.push_back(std::move(t));
}

// Belongs after the document's Field steps, whose references wait in the same context. Until then
// ids() is empty.
void ScenePrototype::recordFixups(std::map<std::string, uint32_t, std::less<>> ids) {
  scopes_.front() = std::move(ids);
  Step s{Step::Fixups};
  s.other = 0;
  steps_.push_back(std::move(s));
}

bool ScenePrototype::instantiate(StagedObjects& out, std::string& error) const {
  const size_t base = out.objects.size();
  std::vector<std::unique_ptr<SceneObject>>& objects = out.objects;
  objects.reserve(base + objects_);
  // One context per document, as each was read: its references wait for its own fixups. No
  // template is looked up again (they existed when the prototype was built).
  std::vector<LoadContext> contexts(scopes_.size());
  // Drops just this copy: if 4 objects were there before, 4 remain.
  auto undo = [&](const std::string& message) {
    objects.resize(base);
    error = message;
    return false;
  };
  for (const Step& s : steps_) {
    // Handled before the lookup below, because the object does not exist yet.
    if (s.kind == Step::Object) {
      objects.push_back(std::make_unique<SceneObject>(names_[s.component]));
      continue;
    }
    // Also kept ahead of the lookup: this step concerns a whole document, which may have no
    // objects.
    if (s.kind == Step::Fixups) {
      const auto& ids = scopes_[s.other];
      auto resolve = [&](const std::string& id) -> SceneObject* {
        auto it = ids.find(id);
        // Ids map to places within one copy: with base 10, an id at 2 gives objects[12]. An
        // unknown id gives null.
        return it == ids.end() ? nullptr : objects[base + it->second].get();
      };
      LoadContext& ctx = contexts[s.other];
      if (!ctx.runFixups(resolve)) return undo("a copy could not resolve a reference: " + ctx.error());
      continue;
    }
    SceneObject& o = *objects[base + s.object];
    switch (s.kind) {
      case Step::Object:
      case Step::Fixups: break;
      case Step::Attach: o.attach(s.type->create()); break;
      case Step::Field: {
        // No location is kept for messages: every value read without one when the prototype
        // was built.
        LoadContext& ctx = contexts[s.other];
        // The component index holds because the Attach steps before it ran in their recorded
        // order.
        s.field->read(*o.components()[s.component], *s.value, ctx);
        if (ctx.failed()) return undo("a copy could not read a field: " + ctx.error());
        break;
      }
      case Step::Enabled: o.components()[s.component]->setEnabled(s.flag); break;
      case Step::Position: o.transform().setLocalPosition(s.vec); break;
      case Step::Rotation: o.transform().setLocalEulerAngles(s.vec); break;
      case Step::Scale: o.transform().setLocalScale(s.vec); break;
      case Step::Active: o.setActive(s.flag); break;
      case Step::Name: o.setName(names_[s.component]); break;
      case Step::Parent:
        if (!o.transform().setParent(objects[base + s.other].get(), false)) return undo("a copy could not link its parent");
        break;
    }
  }
  return true;
}

}  // namespace engine
