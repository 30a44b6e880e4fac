/*
 * Turns a JSON scene or template document into a list of staged objects. A build first makes the
 * objects entry by entry, then links parents, applies overrides and resolves references, because
 * parents and references may name an object defined further down. A template instance runs a
 * nested builder over the template's document and takes over its objects and ids. Nested builders
 * share the cache of parsed templates and the set of names being expanded, while each has its own
 * ids and load context. The first failure stops the build and empties the output list.
 */
#include "platform/data/scene_files.h"

#include <set>

#include "platform/data/safe_io.h"
#include "platform/scene/registry.h"

namespace engine {
namespace {

// A scene builds at depth 0 and each nested template one deeper, so a chain of 16 templates loads
// and a 17th inside it is refused.
constexpr int kMaxTemplateDepth = 16;


// Builds the objects of one document (a scene or a template) into `out`.
class DocumentBuilder {
 public:
  // The source, cache and stack are held by reference, so all three must outlive the builder.
  DocumentBuilder(SceneFileSource& source, std::map<std::string, Json, std::less<>>& templateCache, std::string file,
                  int depth, std::set<std::string>& templateStack)
      : source_(source), cache_(templateCache), file_(std::move(file)), depth_(depth), stack_(templateStack) {
    // The callback captures this, so the builder must stay where it was made while ctx_ is in use.
    ctx_.templateExists = [this](std::string_view n) { return isPlainName(n) && source_.hasTemplate(n); };
  }

  // On success, `ids` maps every object id of the document (instances' inner objects as
  // "instance/inner") to its object.
  bool build(const Json& doc, bool isTemplate, StagedObjects& out, std::string& error) {
    // A failed run() leaves the objects made so far in `out`. Clearing the list drops them with
    // their components, and also anything the caller had in it before.
    if (!run(doc, isTemplate, out)) {
      error = error_;
      out.objects.clear();
      return false;
    }
    return true;
  }

  // Filled by run() and read by the enclosing builder once build() succeeds. After a failure the
  // pointers are stale, as the objects are gone.
  std::map<std::string, SceneObject*> ids;

 private:
  // Keeps the first message and ignores later ones. It returns false so that a caller can report
  // and leave in one statement. An empty `where` drops the middle part of the message, as in
  // "a.json: unknown key 'k'".
  bool fail(const std::string& where, const std::string& message) {
    if (error_.empty()) error_ = file_ + ": " + (where.empty() ? "" : where + ": ") + message;
    return false;
  }

  static std::string objectLabel(const std::string& id) { return "object '" + id + "'"; }

  // Applies only the keys that are present. For a template instance `o` is the root of the copy,
  // so a missing key keeps the template's value and a present one replaces it.
  bool readTransform(const Json& e, SceneObject& o, const std::string& where) {
    Transform& t = o.transform();
    if (e.contains("position")) {
      glm::vec3 p(0.0f);
      FieldCodec<glm::vec3>::read(e["position"], p, ctx_);
      if (ctx_.failed()) return fail(where + ", position", ctx_.error());
      t.setLocalPosition(p);
    }
    if (e.contains("rotation")) {
      const Json& r = e["rotation"];
      glm::vec3 deg(0.0f);
      // A bare number turns the object about z only: 90 becomes the Euler angles (0, 0, 90).
      if (r.is_number()) deg.z = r.get<float>();
      else FieldCodec<glm::vec3>::read(r, deg, ctx_);
      if (ctx_.failed()) return fail(where + ", rotation", ctx_.error());
      t.setLocalEulerAngles(deg);
    }
    if (e.contains("scale")) {
      const Json& s = e["scale"];
      glm::vec3 sc(1.0f);
      // A bare number scales all axes alike: 2 becomes (2, 2, 2).
      if (s.is_number()) sc = glm::vec3(s.get<float>());
      else FieldCodec<glm::vec3>::read(s, sc, ctx_);
      if (ctx_.failed()) return fail(where + ", scale", ctx_.error());
      t.setLocalScale(sc);
    }
    if (e.contains("active")) {
      if (!e["active"].is_boolean()) return fail(where + ", active", "expected true or false, got " + jsonTypeName(e["active"]));
      o.setActive(e["active"].get<bool>());
    }
    if (e.contains("name")) {
      if (!e["name"].is_string()) return fail(where + ", name", "expected a text, got " + jsonTypeName(e["name"]));
      o.setName(e["name"].get<std::string>());
    }
    return true;
  }

  // Reads the authored fields of `values` into component `c` of type `info`.
  bool readFields(Component& c, const TypeInfo& info, const Json& values, const std::string& where) {
    // Serves both new components and overrides: a field that `values` doesn't name keeps what the
    // component already holds. A misspelt key stops the load instead of being ignored.
    for (auto& [key, value] : values.items()) {
      if (isReservedComponentKey(key)) continue;
      const FieldInfo* f = info.field(key);
      if (!f) return fail(where, "unknown field '" + key + "'");
      // Set before the read so that ctx_ knows the place while the field's reader runs.
      ctx_.where = where + ", field '" + key + "'";
      f->read(c, value, ctx_);
      if (ctx_.failed()) return fail(ctx_.where, ctx_.error());
    }
    // This flag goes through setEnabled() rather than a registered field, after the other fields
    // have been read.
    if (values.contains("enabled")) {
      if (!values["enabled"].is_boolean()) return fail(where + ", field 'enabled'", "expected true or false");
      c.setEnabled(values["enabled"].get<bool>());
    }
    return true;
  }

  bool addComponents(SceneObject& o, const Json& list, const std::string& where) {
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
      // The component is attached before its fields are read, so after a bad field it is dropped
      // together with its object when build() clears the list.
      Component& comp = o.attach(info->create());
      if (!readFields(comp, *info, c, cwhere)) return false;
    }
    return true;
  }

  // The nested builder has already linked parents and resolved references against its own ids when
  // it returns, so names inside a template are not looked up in the document that places it.
  bool instantiateTemplate(const std::string& name, const std::string& id, StagedObjects& out,
                           SceneObject*& root, const std::string& where) {
    if (!isPlainName(name)) return fail(where, "template name '" + name + "' is not a plain name");
    if (depth_ >= kMaxTemplateDepth) return fail(where, "templates nested too deeply");
    // The set holds the names being expanded right now. A template a that contains b that contains
    // a is refused, while two copies of b side by side are fine because the name is erased after
    // each.
    if (stack_.count(name)) return fail(where, "template '" + name + "' contains itself");
    const Json* doc = loadTemplate(name, where);
    if (!doc) return false;
    stack_.insert(name);
    DocumentBuilder inner(source_, cache_, source_.templatePath(name).string(), depth_ + 1, stack_);
    StagedObjects staged;
    std::string err;
    bool ok = inner.build(*doc, true, staged, err);
    stack_.erase(name);
    if (!ok) {
      // The message already begins with the template's own file, so it is taken as it is; fail()
      // would put this document's file in front.
      error_ = err;
      return false;
    }
    root = staged.root();
    // Every object of the copy, its root included, is reachable as "copy/inner" (as a parent,
    // a reference or an override key); the root is also the copy's own id.
    for (auto& [innerId, obj] : inner.ids) ids[id + "/" + innerId] = obj;
    // Only ownership moves here. The objects stay where they are, so `root` and the pointers in
    // `ids` remain valid.
    for (auto& o : staged.objects) out.objects.push_back(std::move(o));
    return true;
  }

  // A template is parsed once per source, so a change to its file is not seen after the first
  // successful load; failures are not cached and are tried again. The returned pointer stays valid
  // while nested templates add entries, because inserting into a std::map doesn't move existing
  // ones.
  const Json* loadTemplate(const std::string& name, const std::string& where) {
    if (auto it = cache_.find(name); it != cache_.end()) return &it->second;
    std::string text, why;
    auto path = source_.templatePath(name);
    // The comma expression records the message through fail() and then returns null.
    if (!readTextFile(path, text, why)) return fail(where, "template '" + name + "' " + why + " (" + path.string() + ")"), nullptr;
    Json doc;
    if (!parseJson(text, doc, why, true)) return fail(where, path.string() + ": malformed JSON: " + why), nullptr;
    return &(cache_[name] = std::move(doc));
  }

  bool applyOverrides(const std::string& id, SceneObject& root, const Json& overrides, const std::string& where) {
    if (!overrides.is_object()) return fail(where + ", overrides", "expected an object of \"Type\" or \"child/Type\" keys");
    const ComponentRegistry& reg = ComponentRegistry::global();
    for (auto& [key, values] : overrides.items()) {
      std::string owhere = where + ", override '" + key + "'";
      // The last slash splits object from type, since inner ids may hold slashes themselves. For
      // instance "car", the key "door/lock/Light" means the Light on "car/door/lock", and plain
      // "Light" means the one on the root.
      size_t slash = key.rfind('/');
      SceneObject* target = &root;
      std::string type = key;
      if (slash != std::string::npos) {
        std::string inner = id + "/" + key.substr(0, slash);
        auto it = ids.find(inner);
        if (it == ids.end()) return fail(owhere, "the template has no object '" + key.substr(0, slash) + "'");
        target = it->second;
        type = key.substr(slash + 1);
      }
      if (!values.is_object()) return fail(owhere, "expected an object of field values");
      // An override reaches a single component, the one firstOfType() picks, even if the object
      // has several of that type.
      auto [found, info] = reg.firstOfType(*target, type);
      if (!found) return fail(owhere, "no component '" + type + "' on that object of the template");
      if (!readFields(*found, *info, values, owhere + ", component '" + type + "'")) return false;
    }
    return true;
  }

  bool run(const Json& doc, bool isTemplate, StagedObjects& out) {
    if (!doc.is_object()) return fail("", "expected an object with an \"objects\" array");
    for (auto& [k, v] : doc.items())
      if (k != "objects" && k != "comment" && k != "name") return fail("", "unknown key '" + k + "'");
    // Checked before the access below, because operator[] on a const Json needs the key to exist.
    if (!doc.contains("objects") || !doc["objects"].is_array()) return fail("", "expected an \"objects\" array");
    const Json& objects = doc["objects"];
    // A scene may be empty, but an instance needs a root object to place.
    if (isTemplate && objects.empty()) return fail("", "a template needs at least one object");

    static const std::set<std::string, std::less<>> kObjectKeys = {
        "id", "name", "parent", "active", "position", "rotation", "scale", "components", "template", "overrides", "comment"};
    // What the later passes need from an entry. `overrides` points into the document, which must
    // stay alive and unchanged until run() ends.
    struct Pending {
      SceneObject* obj;
      std::string id, parent, where;
      const Json* overrides;
    };
    std::vector<Pending> pending;
    size_t index = 0;
    for (const Json& e : objects) {
      // The position label stands in for a missing id, both in messages and in `ids`. It counts
      // entries that have an id too, so the third entry is #2 either way.
      std::string id = "#" + std::to_string(index++);
      if (!e.is_object()) return fail("", "each entry of \"objects\" must be an object");
      if (e.contains("id")) {
        // Slashes are kept for objects inside instances, so an authored id can't collide with one
        // such as "car/door". The type test comes first because get<std::string>() throws on a
        // value that isn't a string.
        if (!e["id"].is_string() || e["id"].get<std::string>().empty() ||
            e["id"].get<std::string>().find('/') != std::string::npos)
          return fail(objectLabel(id), "\"id\" must be a non-empty text without '/'");
        id = e["id"].get<std::string>();
      }
      std::string where = objectLabel(id);
      if (ids.count(id)) return fail(where, "duplicate id");
      for (auto& [k, v] : e.items())
        if (!kObjectKeys.count(k)) return fail(where, "unknown key '" + k + "'");

      SceneObject* obj = nullptr;
      if (e.contains("template")) {
        if (!e["template"].is_string()) return fail(where + ", template", "expected a template name");
        if (e.contains("components")) return fail(where, "a template instance takes \"overrides\", not \"components\"");
        if (!instantiateTemplate(e["template"].get<std::string>(), id, out, obj, where)) return false;
        if (e.contains("id")) obj->setName(id);  // an instance is named by its id unless "name" says otherwise
      } else {
        if (e.contains("overrides")) return fail(where, "\"overrides\" only applies to template instances");
        out.objects.push_back(std::make_unique<SceneObject>(id));
        obj = out.objects.back().get();
        if (e.contains("components") && !addComponents(*obj, e["components"], where)) return false;
      }
      // Runs after the template copy is built and named, so that the entry's own name and
      // transform win.
      if (!readTransform(e, *obj, where)) return false;
      ids[id] = obj;
      std::string parent;
      if (e.contains("parent")) {
        if (!e["parent"].is_string()) return fail(where + ", parent", "expected an object id");
        parent = e["parent"].get<std::string>();
        // The later passes take an empty string as "no parent", so an authored one is refused here
        // rather than silently making a root.
        if (parent.empty()) return fail(where + ", parent", "is empty; leave \"parent\" out for an object without one");
      }
      pending.push_back({obj, id, parent, where, e.contains("overrides") ? &e["overrides"] : nullptr});
    }

    // With all ids known, an entry may name a parent further down the list or an object inside an
    // instance, such as "car/door".
    for (const Pending& p : pending) {
      if (p.parent.empty()) continue;
      auto it = ids.find(p.parent);
      if (it == ids.end()) return fail(p.where + ", parent", "refers to object '" + p.parent + "', which does not exist");
      if (!p.obj->transform().setParent(it->second, false))
        return fail(p.where + ", parent", "'" + p.parent + "' is this object or one of its children");
    }
    // Since setParent() refuses loops, a parent on all entries but the first leaves one tree under
    // the first object.
    if (isTemplate) {
      for (size_t i = 1; i < pending.size(); ++i)
        if (pending[i].parent.empty()) return fail(pending[i].where, "a template has one root (the first object); give it a parent");
      if (!pending.empty() && !pending[0].parent.empty()) return fail(pending[0].where, "a template's first object is its root and has no parent");
    }
    // Overrides come before the fixups, so that any references they add to ctx_ are resolved with
    // the rest, against this document's ids.
    for (const Pending& p : pending)
      if (p.overrides && !applyOverrides(p.id, *p.obj, *p.overrides, p.where)) return false;

    auto resolve = [this](const std::string& id) -> SceneObject* {
      auto it = ids.find(id);
      return it == ids.end() ? nullptr : it->second;
    };
    if (!ctx_.runFixups(resolve)) return fail(ctx_.where, ctx_.error());
    return true;
  }

  SceneFileSource& source_;
  std::map<std::string, Json, std::less<>>& cache_;
  std::string file_;
  int depth_;
  std::set<std::string>& stack_;
  LoadContext ctx_;
  std::string error_;
};

}  // namespace

// Parsed templates by name, shared by all builds of this source.
struct SceneFileSource::Impl {
  std::map<std::string, Json, std::less<>> templates;
};

SceneFileSource::SceneFileSource(std::filesystem::path assetsDir)
    : dir_(std::move(assetsDir)), impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
SceneFileSource::~SceneFileSource() = default;

std::filesystem::path SceneFileSource::scenePath(std::string_view name) const {
  return dir_ / "scenes" / (std::string(name) + ".json");
}
std::filesystem::path SceneFileSource::templatePath(std::string_view name) const {
  return dir_ / "templates" / (std::string(name) + ".json");
}

// The name is checked before it becomes part of a path. The error_code overload makes a failed
// lookup give false instead of throwing.
bool SceneFileSource::hasScene(std::string_view name) const {
  std::error_code ec;
  return isPlainName(name) && std::filesystem::is_regular_file(scenePath(name), ec);
}
bool SceneFileSource::hasTemplate(std::string_view name) const {
  std::error_code ec;
  return isPlainName(name) && std::filesystem::is_regular_file(templatePath(name), ec);
}

bool SceneFileSource::buildFromText(std::string_view text, const std::string& file, StagedObjects& out, std::string& error) {
  Json doc;
  std::string why;
  if (!parseJson(text, doc, why, true)) {
    error = file + ": malformed JSON: " + why;
    return false;
  }
  // The build starts at depth 0 with no template being expanded. The set is declared before the
  // builder, which keeps a reference to it.
  std::set<std::string> stack;
  DocumentBuilder b(*this, impl_->templates, file, 0, stack);
  return b.build(doc, false, out, error);
}

bool SceneFileSource::buildScene(std::string_view name, StagedObjects& out, std::string& error) {
  if (!isPlainName(name)) {
    error = "scene name '" + std::string(name) + "' is not a plain name";
    return false;
  }
  auto path = scenePath(name);
  std::string text, why;
  if (!readTextFile(path, text, why)) {
    error = "scene '" + std::string(name) + "' " + why + " (" + path.string() + ")";
    return false;
  }
  return buildFromText(text, path.string(), out, error);
}

bool SceneFileSource::buildTemplate(std::string_view name, StagedObjects& out, std::string& error) {
  // Wraps the name in a scene with one entry, so the name check, cache and depth limit of ordinary
  // instances apply. The entry has no id, so the root keeps the name its template gave it.
  Json doc = Json::object({{"objects", Json::array({Json::object({{"template", std::string(name)}})})}});
  std::set<std::string> stack;
  DocumentBuilder b(*this, impl_->templates, "template '" + std::string(name) + "'", 0, stack);
  return b.build(doc, false, out, error);
}

}  // namespace engine
