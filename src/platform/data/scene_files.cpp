/*
 * Turns JSON scenes and templates into staged objects, and keeps prototypes so that repeated loads
 * can copy instead of building again. A DocumentBuilder handles one document, starting a further
 * builder for each template not built before; nested builders share the template cache and the
 * stack of names that detects cycles. SceneFileSource picks the origin of a scene: a document put
 * at run time, a kept prototype whose text still matches, or a fresh build from the file. Kept
 * prototypes are tied to the component registry, so checkRegistry() has to run before one is used.
 */
#include "platform/data/scene_files.h"

#include <algorithm>
#include <set>

#include "platform/data/safe_io.h"
#include "platform/data/scene_prototype.h"
#include "platform/scene/registry.h"

namespace engine {
namespace {

// A scene is built at depth 0 and each template one deeper than the document holding it, so a
// chain of 16 templates below a scene is accepted and a 17th is refused.
constexpr int kMaxTemplateDepth = 16;


// Builds the objects of one document (a scene or a template) into `out`, recording every step
// in the document's prototype so that later copies need not read the document again.
class DocumentBuilder {
 public:
  using Templates = std::map<std::string, std::shared_ptr<const ScenePrototype>, std::less<>>;

  // `source`, `templates` and `templateStack` are held by reference and must outlive the builder;
  // `file` is only the label that starts its error messages.
  DocumentBuilder(SceneFileSource& source, Templates& templates, std::string file, int depth,
                  std::set<std::string>& templateStack)
      : source_(source), templates_(templates), file_(std::move(file)), depth_(depth), stack_(templateStack) {
    // The callback captures `this`, so the builder must stay where it was constructed.
    ctx_.templateExists = [this](std::string_view n) { return isPlainName(n) && source_.hasTemplate(n); };
  }

  // The document's prototype when it was built, with its first copy in `out`; nullptr with
  // `error` (and `out` empty) when it can't be.
  std::shared_ptr<ScenePrototype> build(std::shared_ptr<const Json> doc, bool isTemplate, StagedObjects& out,
                                        std::string& error) {
    // Created before run(), because every step there records into it. A builder serves one build:
    // `ids` and `error_` are not reset, and the prototype is moved out at the end.
    proto_ = std::make_shared<ScenePrototype>(doc);
    if (!run(*doc, isTemplate, out)) {
      error = error_;
      out.objects.clear();
      return nullptr;
    }
    return std::move(proto_);
  }

  // Every object id of the document (instances' inner objects as "instance/inner").
  std::map<std::string, SceneObject*> ids;

 private:
  // Keeps the first message only and returns false, so callers can write `return fail(...)`. With
  // file "a.json", where "object 'door', position" and message "bad", the text is "a.json: object
  // 'door', position: bad"; an empty `where` leaves out the middle part.
  bool fail(const std::string& where, const std::string& message) {
    if (error_.empty()) error_ = file_ + ": " + (where.empty() ? "" : where + ": ") + message;
    return false;
  }

  static std::string objectLabel(const std::string& id) { return "object '" + id + "'"; }

  // Each key is optional, and an absent one neither changes the object nor records a step. A
  // template instance therefore keeps the values of its template's root for whatever the entry
  // leaves out.
  bool readTransform(const Json& e, uint32_t index, SceneObject& o, const std::string& where) {
    Transform& t = o.transform();
    if (e.contains("position")) {
      glm::vec3 p(0.0f);
      FieldCodec<glm::vec3>::read(e["position"], p, ctx_);
      if (ctx_.failed()) return fail(where + ", position", ctx_.error());
      t.setLocalPosition(p);
      proto_->recordPosition(index, p);
    }
    if (e.contains("rotation")) {
      const Json& r = e["rotation"];
      glm::vec3 deg(0.0f);
      // A bare number is a turn about z: 90 becomes (0, 0, 90).
      if (r.is_number()) deg.z = r.get<float>();
      else FieldCodec<glm::vec3>::read(r, deg, ctx_);
      if (ctx_.failed()) return fail(where + ", rotation", ctx_.error());
      t.setLocalEulerAngles(deg);
      proto_->recordRotation(index, deg);
    }
    if (e.contains("scale")) {
      const Json& s = e["scale"];
      glm::vec3 sc(1.0f);
      // A bare number scales all axes alike: 2 becomes (2, 2, 2).
      if (s.is_number()) sc = glm::vec3(s.get<float>());
      else FieldCodec<glm::vec3>::read(s, sc, ctx_);
      if (ctx_.failed()) return fail(where + ", scale", ctx_.error());
      t.setLocalScale(sc);
      proto_->recordScale(index, sc);
    }
    if (e.contains("active")) {
      // Checked first because get<bool>() throws on a value of another type, and errors here are
      // reported through fail().
      if (!e["active"].is_boolean()) return fail(where + ", active", "expected true or false, got " + jsonTypeName(e["active"]));
      o.setActive(e["active"].get<bool>());
      proto_->recordActive(index, e["active"].get<bool>());
    }
    if (e.contains("name")) {
      if (!e["name"].is_string()) return fail(where + ", name", "expected a text, got " + jsonTypeName(e["name"]));
      o.setName(e["name"].get<std::string>());
      proto_->recordName(index, e["name"].get<std::string>());
    }
    return true;
  }

  // Reads the authored fields of `values` into component `c` of type `info` (the
  // `component`-th of object `object`).
  bool readFields(uint32_t object, uint32_t component, Component& c, const TypeInfo& info, const Json& values,
                  const std::string& where) {
    for (auto& [key, value] : values.items()) {
      // Reserved keys bypass the lookup below, which refuses any name that is not a field of the
      // type.
      if (isReservedComponentKey(key)) continue;
      const FieldInfo* f = info.field(key);
      if (!f) return fail(where, "unknown field '" + key + "'");
      ctx_.where.assign(where).append(", field '").append(key).append("'");  // its buffer reused
      f->read(c, value, ctx_);
      if (ctx_.failed()) return fail(ctx_.where, ctx_.error());
      // Recorded only once the read has succeeded, so the prototype holds no value the component
      // rejected.
      proto_->recordField(object, component, *f, value);
    }
    // Applied after the loop, so the component has all its authored fields by the time it is
    // switched on or off.
    if (values.contains("enabled")) {
      if (!values["enabled"].is_boolean()) return fail(where + ", field 'enabled'", "expected true or false");
      c.setEnabled(values["enabled"].get<bool>());
      proto_->recordEnabled(object, component, values["enabled"].get<bool>());
    }
    return true;
  }

  // Attaches the listed components in order, reading the fields of each before the next is
  // attached. The first fault stops the whole document.
  bool addComponents(uint32_t index, SceneObject& o, const Json& list, const std::string& where) {
    if (!list.is_array()) return fail(where + ", components", "expected an array of components");
    const ComponentRegistry& reg = ComponentRegistry::global();
    for (const Json& c : list) {
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
        return fail(where, "each component needs a \"type\" text");
      std::string type = c["type"].get<std::string>();
      std::string cwhere = where + ", component '" + type + "'";
      const TypeInfo* info = reg.find(type);
      if (!info) return fail(cwhere, "unknown component type '" + type + "'");
      if (!info->create) return fail(cwhere, "'" + type + "' is abstract and can't be placed in a scene");
      Component& comp = o.attach(info->create());
      proto_->recordAttach(index, *info);
      // The prototype addresses a component by its place in the object's list. The one just
      // attached is taken to be the last: with two already there, its place is 2.
      if (!readFields(index, static_cast<uint32_t>(o.components().size() - 1), comp, *info, c, cwhere)) return false;
    }
    return true;
  }

  // Appends a copy of template `name` to `out`, hands back its root and registers its inner
  // objects under `id`. The copy comes from the cached prototype if there is one, otherwise from a
  // nested builder whose first result serves as the copy.
  bool instantiateTemplate(const std::string& name, const std::string& id, StagedObjects& out,
                           SceneObject*& root, const std::string& where) {
    if (!isPlainName(name)) return fail(where, "template name '" + name + "' is not a plain name");
    if (depth_ >= kMaxTemplateDepth) return fail(where, "templates nested too deeply");
    // The stack holds only the templates being built at this moment, so it catches a template that
    // reaches itself through others, while the same template used twice side by side is fine.
    if (stack_.count(name)) return fail(where, "template '" + name + "' contains itself");
    StagedObjects staged;
    std::shared_ptr<const ScenePrototype> t;
    if (auto it = templates_.find(name); it != templates_.end()) {
      // Built before: copied, once the templates nested in it are checked against this depth.
      t = it->second;
      // At depth 3, a prototype with nesting() 12 gives 15 and passes; one with 13 gives 16 and is
      // refused. Without this a cached template would escape the limit that a fresh build meets
      // level by level.
      if (depth_ + t->nesting() >= kMaxTemplateDepth) return fail(where, "templates nested too deeply");
      std::string err;
      if (!t->instantiate(staged, err)) return fail(where, "template '" + name + "': " + err);
    } else {
      std::shared_ptr<const Json> doc = loadTemplate(name, where);
      if (!doc) return false;
      stack_.insert(name);
      // The nested builder has its own ids, load context and prototype, so a template's references
      // resolve among its own objects and can't reach those of the document using it.
      DocumentBuilder inner(source_, templates_, source_.templatePath(name).string(), depth_ + 1, stack_);
      std::string err;
      t = inner.build(doc, true, staged, err);
      // Removed on failure as well, before the result is looked at, so the stack is again what the
      // caller had.
      stack_.erase(name);
      if (!t) {
        // The inner message already begins with the template's own path; going through fail()
        // would put this document's file in front of it.
        error_ = err;
        return false;
      }
      // Stored only after a complete build, so a template that failed is read again at the next
      // request.
      templates_[name] = t;
    }
    // Taken before anything is appended: it shifts the copy's indices to their places in `out`.
    // With 5 objects already there, inner index 2 becomes 7.
    const uint32_t first = static_cast<uint32_t>(out.objects.size());
    proto_->recordTemplate(t, first);
    root = staged.root();
    // Every object of the copy, its root included, is reachable as "copy/inner" (as a parent,
    // a reference or an override key); the root is also the copy's own id.
    for (auto& [innerId, index] : t->ids()) {
      // These raw pointers stay valid when the owning pointers move into `out` below, since the
      // objects themselves don't move.
      ids[id + "/" + innerId] = staged.objects[index].get();
      indices_[id + "/" + innerId] = first + index;
    }
    for (auto& o : staged.objects) out.objects.push_back(std::move(o));
    return true;
  }

  // Returns nullptr with the error set; the comma after fail() turns its false into that null
  // pointer. `why` from readTextFile() is a phrase that continues the sentence, as in "template
  // 'door' does not exist (...)".
  std::shared_ptr<const Json> loadTemplate(const std::string& name, const std::string& where) {
    std::string text, why;
    auto path = source_.templatePath(name);
    if (!readTextFile(path, text, why)) return fail(where, "template '" + name + "' " + why + " (" + path.string() + ")"), nullptr;
    auto doc = std::make_shared<Json>();
    if (!parseJson(text, *doc, why, true)) return fail(where, path.string() + ": malformed JSON: " + why), nullptr;
    return doc;
  }

  // Applies field values on top of a finished instance. They are recorded in this document's
  // prototype, so the template's shared one is unchanged and other instances don't see them.
  bool applyOverrides(const std::string& id, uint32_t rootIndex, SceneObject& root, const Json& overrides,
                      const std::string& where) {
    if (!overrides.is_object()) return fail(where + ", overrides", "expected an object of \"Type\" or \"child/Type\" keys");
    const ComponentRegistry& reg = ComponentRegistry::global();
    for (auto& [key, values] : overrides.items()) {
      std::string owhere = where + ", override '" + key + "'";
      // Splits at the last slash, because the object path may contain slashes of its own. For
      // instance "door", the key "lock/key/Light" means type "Light" on the object
      // "door/lock/key"; a key without a slash means the root.
      size_t slash = key.rfind('/');
      SceneObject* target = &root;
      uint32_t targetIndex = rootIndex;
      std::string type = key;
      if (slash != std::string::npos) {
        std::string inner = id + "/" + key.substr(0, slash);
        auto it = ids.find(inner);
        if (it == ids.end()) return fail(owhere, "the template has no object '" + key.substr(0, slash) + "'");
        target = it->second;
        // at() finds the entry because `ids` and `indices_` are filled together, under the same
        // keys.
        targetIndex = indices_.at(inner);
        type = key.substr(slash + 1);
      }
      if (!values.is_object()) return fail(owhere, "expected an object of field values");
      auto [found, info] = reg.firstOfType(*target, type);
      if (!found) return fail(owhere, "no component '" + type + "' on that object of the template");
      const auto& list = target->components();
      const Component* hit = found;  // clang 14 can't capture a structured binding
      // Turns the component's address back into its place in the list, which is what the prototype
      // records; the third component gives 2.
      const auto slot = static_cast<uint32_t>(
          std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == hit; }) - list.begin());
      if (!readFields(targetIndex, slot, *found, *info, values, owhere + ", component '" + type + "'")) return false;
    }
    return true;
  }

  // Works in passes, since an entry may name objects that come later: first all objects with their
  // components and transforms, then parents, then the one-root rule for templates, then overrides,
  // and last the references between objects. Any fault ends the run, and build() discards what was
  // made.
  bool run(const Json& doc, bool isTemplate, StagedObjects& out) {
    if (!doc.is_object()) return fail("", "expected an object with an \"objects\" array");
    // Unknown keys are refused rather than ignored, so a misspelt one is reported.
    for (auto& [k, v] : doc.items())
      if (k != "objects" && k != "comment" && k != "name") return fail("", "unknown key '" + k + "'");
    if (!doc.contains("objects") || !doc["objects"].is_array()) return fail("", "expected an \"objects\" array");
    const Json& objects = doc["objects"];
    // An empty scene is accepted, but a template without objects would have no root to hand back.
    if (isTemplate && objects.empty()) return fail("", "a template needs at least one object");

    static const std::set<std::string, std::less<>> kObjectKeys = {
        "id", "name", "parent", "active", "position", "rotation", "scale", "components", "template", "overrides", "comment"};
    // What the later passes need of an entry. `overrides` points into the document, which outlives
    // this function's passes, and is null when the entry has none.
    struct Pending {
      SceneObject* obj;
      uint32_t index;
      std::string id, parent, where;
      const Json* overrides;
    };
    std::vector<Pending> pending;
    // Counts entries, for the default ids "#0", "#1" and so on. The `index` declared inside the
    // loop is a different number, the object's place in `out`: after a first entry that brings in
    // a template of 3 objects, the second entry has id "#1" but place 3.
    size_t index = 0;
    for (const Json& e : objects) {
      std::string id = "#" + std::to_string(index++);
      if (!e.is_object()) return fail("", "each entry of \"objects\" must be an object");
      if (e.contains("id")) {
        // The slash is reserved for paths into instances; an id containing one could clash with an
        // "instance/inner" key.
        if (!e["id"].is_string() || e["id"].get<std::string>().empty() ||
            e["id"].get<std::string>().find('/') != std::string::npos)
          return fail(objectLabel(id), "\"id\" must be a non-empty text without '/'");
        id = e["id"].get<std::string>();
      }
      std::string where = objectLabel(id);
      // Default ids count too: if the first entry is given the id "#1", a second entry without an
      // id is refused as its duplicate.
      if (ids.count(id)) return fail(where, "duplicate id");
      for (auto& [k, v] : e.items())
        if (!kObjectKeys.count(k)) return fail(where, "unknown key '" + k + "'");

      SceneObject* obj = nullptr;
      // Taken before the object or the template copy is added. For an instance it is the place of
      // the copy's root, because a template's first object is its root.
      uint32_t index = static_cast<uint32_t>(out.objects.size());
      if (e.contains("template")) {
        if (!e["template"].is_string()) return fail(where + ", template", "expected a template name");
        if (e.contains("components")) return fail(where, "a template instance takes \"overrides\", not \"components\"");
        if (!instantiateTemplate(e["template"].get<std::string>(), id, out, obj, where)) return false;
        if (e.contains("id")) {
          obj->setName(id);  // an instance is named by its id unless "name" says otherwise
          proto_->recordName(index, id);
        }
      } else {
        if (e.contains("overrides")) return fail(where, "\"overrides\" only applies to template instances");
        out.objects.push_back(std::make_unique<SceneObject>(id));
        proto_->recordObject(id);
        obj = out.objects.back().get();
        if (e.contains("components") && !addComponents(index, *obj, e["components"], where)) return false;
      }
      // Runs after the template branch, so the entry's own position, name and other values replace
      // those the instance brought with it.
      if (!readTransform(e, index, *obj, where)) return false;
      ids[id] = obj;
      indices_[id] = index;
      std::string parent;
      if (e.contains("parent")) {
        if (!e["parent"].is_string()) return fail(where + ", parent", "expected an object id");
        parent = e["parent"].get<std::string>();
        // An empty parent means "none" in the passes below, so an authored empty text must be
        // refused here or it would go unnoticed.
        if (parent.empty()) return fail(where + ", parent", "is empty; leave \"parent\" out for an object without one");
      }
      pending.push_back({obj, index, std::move(id), std::move(parent), std::move(where),
                         e.contains("overrides") ? &e["overrides"] : nullptr});
    }

    // By now every id is known, so a parent may come later in the array or be an object inside an
    // instance, such as "door/hinge".
    for (const Pending& p : pending) {
      if (p.parent.empty()) continue;
      auto it = ids.find(p.parent);
      if (it == ids.end()) return fail(p.where + ", parent", "refers to object '" + p.parent + "', which does not exist");
      // Also stops loops: with a under b already linked, putting b under a is refused.
      if (!p.obj->transform().setParent(it->second, false))
        return fail(p.where + ", parent", "'" + p.parent + "' is this object or one of its children");
      proto_->recordParent(p.index, indices_.at(p.parent));
    }
    // With loops refused above, a parent for every entry but the first means that all the
    // template's objects hang below that first one.
    if (isTemplate) {
      for (size_t i = 1; i < pending.size(); ++i)
        if (pending[i].parent.empty()) return fail(pending[i].where, "a template has one root (the first object); give it a parent");
      if (!pending.empty() && !pending[0].parent.empty()) return fail(pending[0].where, "a template's first object is its root and has no parent");
    }
    for (const Pending& p : pending)
      if (p.overrides && !applyOverrides(p.id, p.index, *p.obj, *p.overrides, p.where)) return false;

    // An unknown id gives nullptr, leaving runFixups() to decide whether that is a fault.
    auto resolve = [this](const std::string& id) -> SceneObject* {
      auto it = ids.find(id);
      return it == ids.end() ? nullptr : it->second;
    };
    if (!ctx_.runFixups(resolve)) return fail(ctx_.where, ctx_.error());
    // Must stay the last step: it moves `indices_` away, and both the parent pass and
    // applyOverrides() look places up in it.
    proto_->recordFixups(std::move(indices_));
    return true;
  }

  SceneFileSource& source_;
  Templates& templates_;
  std::string file_;
  // 0 for a document SceneFileSource starts, one more for each template level below it.
  int depth_;
  std::set<std::string>& stack_;
  LoadContext ctx_;
  std::string error_;
  std::shared_ptr<ScenePrototype> proto_;
  std::map<std::string, uint32_t, std::less<>> indices_;  // as `ids`, the objects' places in the copy
};

}  // namespace

struct SceneFileSource::Impl {
  // Looked up by name alone, without comparing the file's text as for scenes; an entry stays until
  // checkRegistry() clears the map.
  DocumentBuilder::Templates templates;
  // Scenes by name, with the text each was built from: a file that changed is built anew. A
  // scene's prototype is kept from its second load on (most runs load their first scene once,
  // and its parsed document would only take memory).
  std::map<std::string, std::pair<std::string, std::shared_ptr<const ScenePrototype>>, std::less<>> scenes;
  // Names of scene files built successfully since the caches were last cleared; the second build
  // of a name is what gets its prototype kept.
  std::set<std::string, std::less<>> loadedOnce;
  // Scenes put at run time, by name: their documents, and the prototype of each from its first
  // load on (the solver loads a player's level thousands of times), while the registry holds.
  struct Runtime {
    std::shared_ptr<const Json> doc;
    std::shared_ptr<const ScenePrototype> prototype;
  };
  std::map<std::string, Runtime, std::less<>> runtime;
  uint64_t registryGeneration = 0;

  // Prototypes point into the registry's records: drop them when it changed.
  void checkRegistry() {
    const uint64_t now = ComponentRegistry::generation();
    if (now == registryGeneration) return;
    registryGeneration = now;
    templates.clear();
    scenes.clear();
    loadedOnce.clear();
    // Only the prototypes go. The documents stay, as there may be no file to read them from again,
    // and the next load builds from them.
    for (auto& [name, r] : runtime) r.prototype.reset();
  }
};

SceneFileSource::SceneFileSource(std::filesystem::path assetsDir)
    : dir_(std::move(assetsDir)), impl_(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which other source files
// don't see.
SceneFileSource::~SceneFileSource() = default;

std::filesystem::path SceneFileSource::scenePath(std::string_view name) const {
  return dir_ / "scenes" / (std::string(name) + ".json");
}
std::filesystem::path SceneFileSource::templatePath(std::string_view name) const {
  return dir_ / "templates" / (std::string(name) + ".json");
}

// Asks in the same order as buildScene(), run-time scenes before files. The error_code overload
// makes a failed file query count as "no such scene" instead of throwing.
bool SceneFileSource::hasScene(std::string_view name) const {
  if (impl_->runtime.count(name)) return true;
  std::error_code ec;
  return isPlainName(name) && std::filesystem::is_regular_file(scenePath(name), ec);
}

// Stores the document without checking its content; faults show up when buildScene() builds it. It
// takes precedence over a file of the same name, and putting a name again drops the old prototype
// with the old document.
bool SceneFileSource::putScene(std::string_view name, Json doc) {
  if (!isPlainName(name)) return false;
  impl_->runtime[std::string(name)] = Impl::Runtime{std::make_shared<const Json>(std::move(doc)), nullptr};
  return true;
}

// An unknown name is ignored. Once dropped, a scene file of that name is reachable again.
void SceneFileSource::dropScene(std::string_view name) {
  if (auto it = impl_->runtime.find(name); it != impl_->runtime.end()) impl_->runtime.erase(it);
}
bool SceneFileSource::hasTemplate(std::string_view name) const {
  std::error_code ec;
  return isPlainName(name) && std::filesystem::is_regular_file(templatePath(name), ec);
}

std::shared_ptr<const ScenePrototype> SceneFileSource::prototypeOf(Json doc, const std::string& file, StagedObjects& out,
                                                                  std::string& error) {
  // Has to come before the builder, which may take prototypes straight from the template cache.
  impl_->checkRegistry();
  std::set<std::string> stack;
  DocumentBuilder b(*this, impl_->templates, file, 0, stack);
  return b.build(std::make_shared<const Json>(std::move(doc)), false, out, error);
}

// `file` is only a label for messages; nothing is read from it. The scene itself is not kept, but
// the templates it brings in enter the shared cache.
bool SceneFileSource::buildFromText(std::string_view text, const std::string& file, StagedObjects& out, std::string& error) {
  Json doc;
  std::string why;
  if (!parseJson(text, doc, why, true)) {
    error = file + ": malformed JSON: " + why;
    return false;
  }
  return prototypeOf(std::move(doc), file, out, error) != nullptr;
}

bool SceneFileSource::buildScene(std::string_view name, StagedObjects& out, std::string& error) {
  if (!isPlainName(name)) {
    error = "scene name '" + std::string(name) + "' is not a plain name";
    return false;
  }
  if (auto it = impl_->runtime.find(name); it != impl_->runtime.end()) {
    // `it` stays valid across this call, which resets prototypes but erases no run-time entry.
    impl_->checkRegistry();
    Impl::Runtime& r = it->second;
    if (r.prototype) return r.prototype->instantiate(out, error);
    std::set<std::string> stack;
    DocumentBuilder b(*this, impl_->templates, "scene '" + std::string(name) + "'", 0, stack);
    // A failed build leaves the prototype null, so the next load tries the document again and
    // reports the error again.
    r.prototype = b.build(r.doc, false, out, error);
    return r.prototype != nullptr;
  }
  auto path = scenePath(name);
  std::string text, why;
  // The file is read on every load, because its text decides whether the kept prototype still
  // applies; a match saves the parsing and building.
  if (!readTextFile(path, text, why)) {
    error = "scene '" + std::string(name) + "' " + why + " (" + path.string() + ")";
    return false;
  }
  impl_->checkRegistry();
  if (auto it = impl_->scenes.find(name); it != impl_->scenes.end() && it->second.first == text)
    return it->second.second->instantiate(out, error);
  Json doc;
  if (!parseJson(text, doc, why, true)) {
    error = path.string() + ": malformed JSON: " + why;
    return false;
  }
  auto proto = prototypeOf(std::move(doc), path.string(), out, error);
  if (!proto) return false;
  // insert() reports true for a new name, so the first load only notes it, the second stores text
  // and prototype, and a third with the same text is copied. A changed file replaces the stored
  // pair.
  if (!impl_->loadedOnce.insert(std::string(name)).second) impl_->scenes[std::string(name)] = {std::move(text), std::move(proto)};
  return true;
}

// The wrapping entry has no id, so the copy keeps the name its template gives it. The wrapper's
// own prototype is dropped; later calls find the template's in the cache. A name that isn't plain
// is refused by the builder.
bool SceneFileSource::buildTemplate(std::string_view name, StagedObjects& out, std::string& error) {
  impl_->checkRegistry();
  if (auto it = impl_->templates.find(name); it != impl_->templates.end()) return it->second->instantiate(out, error);
  // The first copy is built as a scene holding one instance of it, which keeps its prototype.
  Json doc = Json::object({{"objects", Json::array({Json::object({{"template", std::string(name)}})})}});
  std::set<std::string> stack;
  DocumentBuilder b(*this, impl_->templates, "template '" + std::string(name) + "'", 0, stack);
  return b.build(std::make_shared<const Json>(std::move(doc)), false, out, error) != nullptr;
}

}  // namespace engine
