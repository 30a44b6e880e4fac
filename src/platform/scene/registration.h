#pragma once
/// @file
/// Declaring component types for scene files: every component type that scene files may name
/// registers here its type name, a factory, its authored fields and the methods that authored
/// events may call.
///
///     void registerMyComponents(engine::ComponentRegistry& r) {
///       r.add<ShapeGrow>("ShapeGrow")
///           .field("growSpeed", &ShapeGrow::growSpeed, "Local-scale units added per second of growth")
///           .field("rotSpeed", &ShapeGrow::rotSpeed, "Degrees per second of spin while held")
///           .needs<ShapeSpawnProvider>();
///       r.add<KiteButton>("KiteButton").method("SetInteractable", &KiteButton::SetInteractable);
///     }
///
/// The registry is the one place a type's authored fields are declared: its scene-file name,
/// its type and default (both from the member), its one-line meaning, and the scene services
/// the type needs. `cupful --components`, docs/components.md and docs/scene.schema.json are
/// generated from it (see component_docs.h).
///
/// This is the header a register.cpp includes. It compiles no JSON code: a field's reading and
/// documenting are reached through its type's FieldOps, defined once in field_codecs.cpp, so
/// nlohmann/json.hpp stays out of the files that only declare components (a test checks it).
/// Code that reads JSON values itself (a custom field reader, a loader, a codec of its own)
/// includes platform/scene/registry.h, which adds the codecs.
///
/// Field types understood: bool, the integer types, float, double, std::string,
/// glm::vec2/vec3/vec4, Color, TemplateRef, AuthoredEvent, AuthoredValueEvent (codecs defined in
/// field_codecs.cpp); registered enums, std::vector of any field type, Ref<T> (an object id in
/// the same file) and Watched<T> (watched_fields.h), whose type-dependent parts are a few
/// functions here and whose JSON side is shared by every T.
///
/// A type of your own: specialise FieldCodec<T> (reading) and FieldDoc<T> (documents) from
/// registry.h in one .cpp file and instantiate its operations there:
///
///     template <> struct engine::FieldCodec<Range> { static void read(const Json&, Range&, LoadContext&); };
///     template <> struct engine::FieldDoc<Range> { static FieldType type(); static Json value(const Range&); };
///     template struct engine::FieldOpsFor<Range>;
///
/// Any register.cpp may then declare fields of that type; a type with no instantiation fails to
/// link ("undefined reference to engine::FieldOpsFor<Range, void>::get()").

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/authored.h"
#include "platform/scene/component.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

namespace engine {

using Json = nlohmann::json;

/// A field type's short name and JSON Schema for the documents (platform/scene/registry.h).
struct FieldType;

/// What a scene file load is working on, for error messages and deferred references.
class LoadContext {
 public:
  /// Reports a problem with the value being read; the load fails with this message (the
  /// location — file, object, component, field — is added by the loader).
  void fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
  }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

  /// Queues work that needs every object of the file to exist (references); it runs after the
  /// file's objects are built, with a resolver from object ids to objects.
  using Resolver = std::function<SceneObject*(const std::string& id)>;
  void defer(std::function<void(const Resolver&, LoadContext&)> fixup, std::string where) {
    fixups_.push_back({std::move(fixup), std::move(where)});
  }

  /// Whether the object template of this name exists (checked for TemplateRef fields).
  std::function<bool(std::string_view)> templateExists;

  /// Runs the deferred work in order; stops at the first failure, leaving its location in
  /// `where` and its message in error().
  bool runFixups(const Resolver& resolve) {
    for (auto& f : fixups_) {
      where = f.where;
      f.run(resolve, *this);
      if (failed()) return false;
    }
    fixups_.clear();
    return true;
  }

  /// Current location, set by the loader.
  std::string where;

 private:
  struct Fixup {
    std::function<void(const Resolver&, LoadContext&)> run;
    std::string where;
  };
  std::vector<Fixup> fixups_;
  std::string error_;
};

/// The value names of every registered enum, by type: what the enum codec reads and documents.
using EnumTable = std::vector<std::pair<std::string, int64_t>>;
const EnumTable& enumNames(std::type_index type);
void setEnumNames(std::type_index type, EnumTable names);

/// Names of an enum's values for scene files. Register once: EnumNames<E>::set({{"A", E::A}}).
template <class E>
struct EnumNames {
  static const std::vector<std::pair<std::string, E>>& values() { return storage(); }
  static void set(std::vector<std::pair<std::string, E>> v) {
    EnumTable erased;
    erased.reserve(v.size());
    for (auto& [n, e] : v) erased.emplace_back(n, static_cast<int64_t>(e));
    setEnumNames(std::type_index(typeid(E)), std::move(erased));
    storage() = std::move(v);
  }
  static const char* name(E e) {
    for (auto& [n, v] : values())
      if (v == e) return n.c_str();
    return "?";
  }

 private:
  static std::vector<std::pair<std::string, E>>& storage() {
    static std::vector<std::pair<std::string, E>> v;
    return v;
  }
};

/// How the registry handles one field type, through untyped pointers to values of it: read a
/// scene file's value into one, describe the type for the documents, write one as JSON.
struct FieldOps {
  void (*read)(const Json& j, void* out, LoadContext& ctx);
  void (*type)(FieldType& out);
  void (*value)(const void* in, Json& out);
};

/// The FieldOps of T. For the built-in types and types of your own, get() is defined in
/// registry.h from FieldCodec<T> and FieldDoc<T> and instantiated once in a .cpp file; the
/// generic field types below define it here, on shared out-of-line code (`erased`).
template <class T, class Enable = void>
struct FieldOpsFor {
  static const FieldOps& get();
};

/// Reads a scene file's value into `out` as a field of its type would be read (for custom
/// readers that check the value after reading it).
template <class T>
void readField(const Json& j, T& out, LoadContext& ctx) {
  FieldOpsFor<T>::get().read(j, &out, ctx);
}

// The JSON side of the generic field types, shared by every T (field_codecs.cpp).
namespace field_codecs {
bool readEnum(const Json& j, std::type_index type, int64_t& out, LoadContext& ctx);
void enumType(std::type_index type, FieldType& out);
void enumValue(std::type_index type, int64_t value, Json& out);

/// A std::vector<T> handled through untyped pointers.
struct VectorAccess {
  void (*clearAndReserve)(void* v, size_t n);
  void* (*append)(void* v);
  size_t (*size)(const void* v);
  const void* (*at)(const void* v, size_t i);
};
void readVector(const Json& j, void* out, const VectorAccess& v, const FieldOps& item, LoadContext& ctx);
void vectorType(const FieldOps& item, FieldType& out);
void vectorValue(const void* in, const VectorAccess& v, const FieldOps& item, Json& out);

/// A Ref<T> handled through an untyped pointer: `bind` points it at `o` (or at its first T
/// component), false when `o` has none.
struct RefAccess {
  void (*reset)(void* ref);
  bool (*bind)(void* ref, SceneObject& o);
  bool toObject;  ///< T is SceneObject
};
void readRef(const Json& j, void* out, const RefAccess& r, LoadContext& ctx);
void refType(bool toObject, FieldType& out);
void nullValue(Json& out);
}  // namespace field_codecs

/// Registered enums: a name from EnumNames<E>.
template <class E>
struct FieldOpsFor<E, std::enable_if_t<std::is_enum_v<E>>> {
  static constexpr bool erased = true;
  static const FieldOps& get() {
    static const FieldOps ops{&read, &type, &value};
    return ops;
  }

 private:
  static void read(const Json& j, void* out, LoadContext& ctx) {
    int64_t v = 0;
    if (field_codecs::readEnum(j, std::type_index(typeid(E)), v, ctx)) *static_cast<E*>(out) = static_cast<E>(v);
  }
  static void type(FieldType& out) { field_codecs::enumType(std::type_index(typeid(E)), out); }
  static void value(const void* in, Json& out) {
    field_codecs::enumValue(std::type_index(typeid(E)), static_cast<int64_t>(*static_cast<const E*>(in)), out);
  }
};

/// Lists: a JSON array of the item type's values.
template <class T>
struct FieldOpsFor<std::vector<T>> {
  static_assert(!std::is_same_v<T, bool>, "std::vector<bool> holds no addressable items; use std::vector<char>");
  static constexpr bool erased = true;
  static const FieldOps& get() {
    static const FieldOps ops{&read, &type, &value};
    return ops;
  }

 private:
  using V = std::vector<T>;
  static const field_codecs::VectorAccess& access() {
    static const field_codecs::VectorAccess a{
        [](void* v, size_t n) {
          static_cast<V*>(v)->clear();
          static_cast<V*>(v)->reserve(n);
        },
        [](void* v) -> void* { return &static_cast<V*>(v)->emplace_back(); },
        [](const void* v) { return static_cast<const V*>(v)->size(); },
        [](const void* v, size_t i) -> const void* { return &(*static_cast<const V*>(v))[i]; }};
    return a;
  }
  static void read(const Json& j, void* out, LoadContext& ctx) {
    field_codecs::readVector(j, out, access(), FieldOpsFor<T>::get(), ctx);
  }
  static void type(FieldType& out) { field_codecs::vectorType(FieldOpsFor<T>::get(), out); }
  static void value(const void* in, Json& out) { field_codecs::vectorValue(in, access(), FieldOpsFor<T>::get(), out); }
};

/// References: the id of an object in the same file (or null for none). For a component type,
/// the first component of that type on the object.
template <class T>
struct FieldOpsFor<Ref<T>> {
  static constexpr bool erased = true;
  static const FieldOps& get() {
    static const FieldOps ops{&read, &type, &value};
    return ops;
  }

 private:
  static void read(const Json& j, void* out, LoadContext& ctx) {
    static const field_codecs::RefAccess access{
        [](void* ref) { static_cast<Ref<T>*>(ref)->reset(); },
        [](void* ref, SceneObject& o) {
          if constexpr (std::is_same_v<T, SceneObject>) {
            *static_cast<Ref<T>*>(ref) = Ref<T>(&o);
          } else {
            T* comp = o.getComponent<T>();
            if (!comp) return false;
            *static_cast<Ref<T>*>(ref) = Ref<T>(comp);
          }
          return true;
        },
        std::is_same_v<T, SceneObject>};
    field_codecs::readRef(j, out, access, ctx);
  }
  static void type(FieldType& out) { field_codecs::refType(std::is_same_v<T, SceneObject>, out); }
  static void value(const void*, Json& out) { field_codecs::nullValue(out); }
};

/// A method that authored events may call.
struct MethodInfo {
  std::string name;
  AuthoredArg::Kind arg = AuthoredArg::Kind::None;
  std::function<void(Component&, const AuthoredArg&)> call;
};

/// An authored field.
struct FieldInfo {
  std::string name;
  /// One line: what the field does, for `cupful --components` and docs/components.md (a
  /// string literal of the registration, kept without a copy).
  std::string_view meaning;
  std::function<void(Component&, const Json&, LoadContext&)> read;
  /// The operations of the member's type, which give its documented type; null for a field
  /// read by custom code with no member behind it.
  const FieldOps* ops = nullptr;
  /// Writes the field's value on a component as JSON; empty when `ops` is null.
  std::function<void(const Component&, Json& out)> writeValue;

  /// The field's type for the documents (asked when they are generated, so enum names set
  /// after registration are included): "value" with an open schema when there is no member.
  FieldType type() const;
  /// The field's value on `c` as JSON (with a fresh component, the default); null when unknown.
  Json value(const Component& c) const;
};

/// A scene-wide service a component needs: when the scene has no active component of that
/// type at the component's first frame, one warning names the object, the component and the
/// missing type.
struct ServiceNeed {
  std::type_index type;
  std::function<bool(Scene&)> present;
  /// The needed type's registered name (its class name when it is not registered).
  std::string typeName() const;
};

/// Everything the registry knows about one component type.
struct TypeInfo {
  std::string name;
  std::vector<std::string> bases;  ///< registered names it also answers to in authored calls
  std::vector<std::string> aliases;  ///< other names scene files and authored calls may give it
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  std::vector<ServiceNeed> needs;

  const FieldInfo* field(std::string_view n) const;
  const MethodInfo* method(std::string_view n) const;
  bool isA(std::string_view typeName) const;
};

/// Counts changes to the types and fields of any registry (see ComponentRegistry::generation()).
void registryChanged();

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  /// An authored field stored in `member` (of T or a base of T), with a one-line `meaning` for
  /// the generated documents (a field registered without one fails ComponentDocsTest).
  template <class B, class F>
  TypeBuilder& field(std::string name, F B::*member, const char* meaning = "") {
    static_assert(std::is_base_of_v<B, T>);
    registryChanged();
    const FieldOps* ops = &FieldOpsFor<F>::get();
    // Both functions capture two pointers, which std::function keeps without allocating; the
    // reader calls the type's operations directly, not through a second function.
    info_.fields.push_back(FieldInfo{
        std::move(name), meaning,
        [member, ops](Component& c, const Json& j, LoadContext& ctx) { ops->read(j, &(static_cast<T&>(c).*member), ctx); },
        ops,
        [member, ops](const Component& c, Json& out) { ops->value(&(static_cast<const T&>(c).*member), out); }});
    return *this;
  }
  /// A field stored in `member` but read by custom code (a range check, a name check); the
  /// member gives the documented type and default.
  template <class B, class F>
  TypeBuilder& field(std::string name, F B::*member, std::function<void(T&, const Json&, LoadContext&)> read,
                     const char* meaning) {
    static_assert(std::is_base_of_v<B, T>);
    return add(std::move(name), meaning, member, std::move(read));
  }
  /// An authored field behind the component's accessors (`get`, `set`): a scene file's value
  /// is applied through the setter, as code would apply it.
  template <class B, class G, class C, class A>
  TypeBuilder& field(std::string name, G (B::*get)() const, void (C::*set)(A), const char* meaning) {
    using F = std::remove_cvref_t<G>;
    static_assert(std::is_base_of_v<B, T> && std::is_base_of_v<C, T>);
    registryChanged();
    const FieldOps* ops = &FieldOpsFor<F>::get();
    info_.fields.push_back(FieldInfo{
        std::move(name), meaning,
        [get, set, ops](Component& c, const Json& j, LoadContext& ctx) {
          T& t = static_cast<T&>(c);
          F v = (t.*get)();
          ops->read(j, &v, ctx);
          (t.*set)(std::move(v));
        },
        ops,
        [get, ops](const Component& c, Json& out) {
          const F v = (static_cast<const T&>(c).*get)();
          ops->value(&v, out);
        }});
    return *this;
  }
  /// A field read by custom code with no member behind it: documented as "value", with no
  /// default. Prefer the form above, which takes the member.
  TypeBuilder& field(std::string name, std::function<void(T&, const Json&, LoadContext&)> read, const char* meaning = "") {
    registryChanged();
    info_.fields.push_back(FieldInfo{
        std::move(name), meaning,
        [read = std::move(read)](Component& c, const Json& j, LoadContext& ctx) { read(static_cast<T&>(c), j, ctx); },
        nullptr, nullptr});
    return *this;
  }
  /// Declares a scene-wide service this type needs (found with scene().find<S>()): a scene
  /// without one gets one warning naming the object, this component and `S`'s name.
  template <class S>
  TypeBuilder& needs() {
    info_.needs.push_back(ServiceNeed{std::type_index(typeid(S)), [](Scene& s) { return s.template find<S>() != nullptr; }});
    return *this;
  }
  /// Another name scene files and authored calls may give this type: the design's spelling of
  /// a name the class spells correctly ("PhysicsSpawnModifer" for PhysicsSpawnModifier).
  TypeBuilder& alias(std::string otherName) {
    registryChanged();
    info_.aliases.push_back(std::move(otherName));
    return *this;
  }
  /// Declares that authored calls naming `baseName` ("KiteAnimation.Play") reach this type.
  TypeBuilder& isA(std::string baseName) {
    info_.bases.push_back(std::move(baseName));
    return *this;
  }

  template <class B>
  TypeBuilder& method(std::string name, void (B::*fn)()) {
    return add(std::move(name), AuthoredArg::Kind::None, [fn](T& t, const AuthoredArg&) { (t.*fn)(); });
  }
  template <class B>
  TypeBuilder& method(std::string name, void (B::*fn)(bool)) {
    return add(std::move(name), AuthoredArg::Kind::Bool, [fn](T& t, const AuthoredArg& a) { (t.*fn)(a.boolValue); });
  }
  template <class B>
  TypeBuilder& method(std::string name, void (B::*fn)(int)) {
    return add(std::move(name), AuthoredArg::Kind::Int, [fn](T& t, const AuthoredArg& a) { (t.*fn)(a.intValue); });
  }
  template <class B>
  TypeBuilder& method(std::string name, void (B::*fn)(float)) {
    return add(std::move(name), AuthoredArg::Kind::Float, [fn](T& t, const AuthoredArg& a) { (t.*fn)(a.floatValue); });
  }
  template <class B>
  TypeBuilder& method(std::string name, void (B::*fn)(const std::string&)) {
    return add(std::move(name), AuthoredArg::Kind::Text, [fn](T& t, const AuthoredArg& a) { (t.*fn)(a.text); });
  }
  /// A method with custom glue.
  TypeBuilder& method(std::string name, AuthoredArg::Kind kind, std::function<void(T&, const AuthoredArg&)> fn) {
    return add(std::move(name), kind, std::move(fn));
  }

 private:
  template <class B, class F>
  TypeBuilder& add(std::string name, const char* meaning, F B::*member,
                   std::function<void(T&, const Json&, LoadContext&)> read) {
    registryChanged();
    const FieldOps* ops = &FieldOpsFor<F>::get();
    info_.fields.push_back(FieldInfo{
        std::move(name), meaning,
        [read = std::move(read)](Component& c, const Json& j, LoadContext& ctx) { read(static_cast<T&>(c), j, ctx); },
        ops,
        [member, ops](const Component& c, Json& out) { ops->value(&(static_cast<const T&>(c).*member), out); }});
    return *this;
  }
  TypeBuilder& add(std::string name, AuthoredArg::Kind kind, std::function<void(T&, const AuthoredArg&)> fn) {
    info_.methods.push_back(MethodInfo{std::move(name), kind, [fn = std::move(fn)](Component& c, const AuthoredArg& a) {
                                         fn(static_cast<T&>(c), a);
                                       }});
    return *this;
  }
  TypeInfo& info_;
};

class ComponentRegistry {
 public:
  /// The registry the scene-file loader uses.
  static ComponentRegistry& global();
  /// True the first time it is asked about `registration` (a module's register function, which
  /// several callers may reach), false from then on: the function's first line is
  /// `if (!ComponentRegistry::firstTime(&registerMyComponents)) return;`.
  static bool firstTime(void (*registration)());

  /// Registers a component type under `name` (replacing an earlier registration of that name).
  /// T must be default-constructible unless it is registered abstract (no factory).
  template <class T>
  TypeBuilder<T> add(std::string name) {
    TypeInfo& info = entry(name, std::type_index(typeid(T)));
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
      info.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    return TypeBuilder<T>(info);
  }

  /// The type registered as `name` or answering to it as an alias, or nullptr.
  const TypeInfo* find(std::string_view name) const;
  /// The registration of a component's dynamic type, or nullptr.
  const TypeInfo* typeOf(const Component& c) const;
  /// The registration of a type, or nullptr.
  const TypeInfo* typeOf(std::type_index type) const;
  /// The first component of `o` whose registration is `typeName` or declares it with isA(),
  /// with that registration; both null when there is none.
  std::pair<Component*, const TypeInfo*> firstOfType(const SceneObject& o, std::string_view typeName) const;
  std::vector<std::string> names() const;
  /// Changes with every type registered and every field added: what holds on to TypeInfo or
  /// FieldInfo records (scene prototypes) checks it before using them.
  static uint64_t generation();

 private:
  TypeInfo& entry(const std::string& name, std::type_index type);
  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
  std::unordered_map<std::type_index, TypeInfo*> byType_;
};

/// Whether `key` of a component entry in a scene file is not a field: "type", "enabled", "comment".
bool isReservedComponentKey(std::string_view key);

}  // namespace engine
