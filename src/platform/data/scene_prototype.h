#pragma once
/// @file
/// A scene or object template checked and built once, then copied as often as asked.
///
/// Building a document the first time reads it (field names looked up in the component
/// registry, ids resolved, every value checked) and records what it did as a list of steps:
/// make an object, attach a component of a type, read a field from its JSON value, set a
/// transform, link a parent, resolve the references of one document. A copy replays those
/// steps on fresh objects: the same constructors, the same field readers on the same values in
/// the same order, so a copy is the object-for-object equal of a build from the text, without
/// parsing, searching or checking anything again. Templates used inside a document are recorded
/// once and their steps inlined.
///
/// A prototype holds the parsed document it reads values from, and pointers to the component
/// registry's type and field records; whoever keeps prototypes drops them when the registry
/// changes (ComponentRegistry::generation()). SceneFileSource makes and keeps them.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "platform/scene/scene_source.h"

namespace engine {

struct FieldInfo;
struct TypeInfo;

class ScenePrototype {
 public:
  using Json = nlohmann::json;

  /// Appends one copy of the document's objects to `out` (root first for a template), linked
  /// and with their fields read, nothing awoken. False with `error` if a step fails (it should
  /// not: every step succeeded when the prototype was built); `out` then keeps what it held.
  bool instantiate(StagedObjects& out, std::string& error) const;

  /// Objects in one copy.
  size_t objectCount() const { return objects_; }
  /// How deep templates nest inside this document: 0 without templates, 1 when it uses
  /// templates that use none, and so on.
  int nesting() const { return nesting_; }
  /// The document's object ids (template instances' inner objects as "instance/inner") with
  /// their place in a copy.
  const std::map<std::string, uint32_t, std::less<>>& ids() const { return scopes_.front(); }

  // --- Recording, used by the scene file loader while it builds the document. ---
  /// Starts a prototype of `doc` (kept alive by it).
  explicit ScenePrototype(std::shared_ptr<const Json> doc);
  void recordObject(const std::string& name);
  void recordAttach(uint32_t object, const TypeInfo& type);
  void recordField(uint32_t object, uint32_t component, const FieldInfo& field, const Json& value);
  void recordEnabled(uint32_t object, uint32_t component, bool enabled);
  void recordPosition(uint32_t object, const glm::vec3& p);
  void recordRotation(uint32_t object, const glm::vec3& degrees);
  void recordScale(uint32_t object, const glm::vec3& s);
  void recordActive(uint32_t object, bool active);
  void recordName(uint32_t object, const std::string& name);
  void recordParent(uint32_t object, uint32_t parent);
  /// The steps of template `t`, its objects placed from `firstObject` on.
  void recordTemplate(std::shared_ptr<const ScenePrototype> t, uint32_t firstObject);
  /// The document's references are resolved here, through its ids.
  void recordFixups(std::map<std::string, uint32_t, std::less<>> ids);

 private:
  // One step, kept small: a scene records thousands.
  struct Step {
    enum Kind : uint8_t { Object, Attach, Field, Enabled, Position, Rotation, Scale, Active, Name, Parent, Fixups };
    Kind kind;
    bool flag = false;
    uint32_t object = 0;
    uint32_t component = 0;  // Field, Enabled: its place among the object's components; Object, Name: the name's
    uint32_t other = 0;      // Parent: the parent's object; Field, Fixups: the document (its ids)
    const TypeInfo* type = nullptr;
    const FieldInfo* field = nullptr;
    const Json* value = nullptr;
    glm::vec3 vec{0.0f};
  };

  // Appends a step of `kind` for `object`; keeps a name and returns its index.
  Step& add(Step::Kind kind, uint32_t object);
  uint32_t keepName(const std::string& name);

  std::shared_ptr<const Json> doc_;
  std::vector<std::shared_ptr<const ScenePrototype>> parts_;  // templates whose values steps read
  std::vector<Step> steps_;
  std::vector<std::string> names_;  // of Object and Name steps
  // Per document recorded (this one first, then inlined templates): its ids.
  std::vector<std::map<std::string, uint32_t, std::less<>>> scopes_;
  size_t objects_ = 0;
  int nesting_ = 0;
};

}  // namespace engine
