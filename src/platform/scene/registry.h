#pragma once
/// @file
/// The component registry: every component type that scene files may name registers here its
/// type name, a factory, its authored fields and the methods that authored events may call.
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
/// Field types understood: bool, int, int64_t, float, double, std::string, glm::vec2/vec3/vec4,
/// Color, registered enums, std::vector of any of these, Ref<T> (an object id in the same file),
/// TemplateRef, AuthoredEvent and AuthoredValueEvent. Other types specialise FieldCodec<T>.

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

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "platform/math/color.h"
#include "platform/scene/authored.h"
#include "platform/scene/component.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

namespace engine {

using Json = nlohmann::json;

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

/// Names of an enum's values for scene files. Register once: EnumNames<E>::set({{"A", E::A}}).
template <class E>
struct EnumNames {
  static std::vector<std::pair<std::string, E>>& values() {
    static std::vector<std::pair<std::string, E>> v;
    return v;
  }
  static void set(std::vector<std::pair<std::string, E>> v) { values() = std::move(v); }
  static const char* name(E e) {
    for (auto& [n, v] : values())
      if (v == e) return n.c_str();
    return "?";
  }
};

std::string jsonTypeName(const Json& j);

/// Reads one authored value of type T. Specialise for your own field types.
template <class T, class Enable = void>
struct FieldCodec;

template <>
struct FieldCodec<bool> {
  static void read(const Json& j, bool& out, LoadContext& ctx) {
    if (!j.is_boolean()) return ctx.fail("expected true or false, got " + jsonTypeName(j));
    out = j.get<bool>();
  }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  // A whole number that does not fit T is refused rather than wrapped.
  static void read(const Json& j, T& out, LoadContext& ctx) {
    if (j.is_number_unsigned()) return store(j.get<uint64_t>(), j, out, ctx);
    if (j.is_number_integer()) return store(j.get<int64_t>(), j, out, ctx);
    if (j.is_number_float()) {
      // 2^63 bounds the doubles an int64_t holds; anything outside, or NaN, is no T either.
      const double d = j.get<double>();
      if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && d == static_cast<double>(static_cast<int64_t>(d)))
        return store(static_cast<int64_t>(d), j, out, ctx);
    }
    ctx.fail("expected a whole number, got " + jsonTypeName(j));
  }

 private:
  template <class W>
  static void store(W value, const Json& j, T& out, LoadContext& ctx) {
    if (!std::in_range<T>(value)) return ctx.fail("the whole number " + j.dump() + " is out of range here");
    out = static_cast<T>(value);
  }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void read(const Json& j, T& out, LoadContext& ctx) {
    if (!j.is_number()) return ctx.fail("expected a number, got " + jsonTypeName(j));
    out = j.get<T>();
  }
};

template <>
struct FieldCodec<std::string> {
  static void read(const Json& j, std::string& out, LoadContext& ctx) {
    if (!j.is_string()) return ctx.fail("expected a text, got " + jsonTypeName(j));
    out = j.get<std::string>();
  }
};

/// Vectors: [x, y] / [x, y, z] / [x, y, z, w]; shorter arrays fill the rest from the default.
template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
  static void read(const Json& j, glm::vec<N, float, glm::defaultp>& out, LoadContext& ctx) {
    if (!j.is_array() || j.size() < 2 || j.size() > static_cast<size_t>(N))
      return ctx.fail("expected an array of 2 to " + std::to_string(N) + " numbers, got " + jsonTypeName(j));
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) return ctx.fail("expected numbers in the array, got " + jsonTypeName(j[i]));
      out[static_cast<int>(i)] = j[i].get<float>();
    }
  }
};

/// Colours: "#rrggbb", "#rrggbbaa" or [r, g, b] / [r, g, b, a] with components from 0 to 1.
template <>
struct FieldCodec<Color> {
  static void read(const Json& j, Color& out, LoadContext& ctx);
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static void read(const Json& j, E& out, LoadContext& ctx) {
    const auto& names = EnumNames<E>::values();
    if (j.is_string()) {
      for (auto& [n, v] : names)
        if (n == j.get<std::string>()) {
          out = v;
          return;
        }
      std::string known;
      for (auto& [n, v] : names) known += (known.empty() ? "" : ", ") + n;
      return ctx.fail("unknown value \"" + j.get<std::string>() + "\" (one of: " + known + ")");
    }
    ctx.fail("expected the name of a value, got " + jsonTypeName(j));
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static void read(const Json& j, std::vector<T>& out, LoadContext& ctx) {
    if (!j.is_array()) return ctx.fail("expected an array, got " + jsonTypeName(j));
    out.clear();
    out.reserve(j.size());  // references point into the vector; it must not reallocate later
    for (const Json& e : j) {
      out.emplace_back();
      FieldCodec<T>::read(e, out.back(), ctx);
      if (ctx.failed()) return;
    }
  }
};

/// References: the id of an object in the same file (or null for none). For a component type,
/// the first component of that type on the object.
template <class T>
struct FieldCodec<Ref<T>> {
  static void read(const Json& j, Ref<T>& out, LoadContext& ctx) {
    if (j.is_null()) {
      out.reset();
      return;
    }
    if (!j.is_string()) return ctx.fail("expected an object id, got " + jsonTypeName(j));
    std::string id = j.get<std::string>();
    Ref<T>* target = &out;
    ctx.defer(
        [target, id](const LoadContext::Resolver& resolve, LoadContext& c) {
          SceneObject* o = resolve(id);
          if (!o) return c.fail("refers to object '" + id + "', which does not exist");
          if constexpr (std::is_same_v<T, SceneObject>) {
            *target = Ref<T>(o);
          } else {
            T* comp = o->getComponent<T>();
            if (!comp) return c.fail("object '" + id + "' has no component of the type this field needs");
            *target = Ref<T>(comp);
          }
        },
        ctx.where);
  }
};

template <>
struct FieldCodec<TemplateRef> {
  static void read(const Json& j, TemplateRef& out, LoadContext& ctx);
};

/// Authored events: [{"target": "objectId", "call": "Type.Method", "arg": value?}, ...].
template <>
struct FieldCodec<AuthoredEvent> {
  static void read(const Json& j, AuthoredEvent& out, LoadContext& ctx) { readCalls(j, out, ctx, false); }
  /// `takesValue`: a call without "arg" may name a method that takes a number (it receives the
  /// value the event is raised with).
  static void readCalls(const Json& j, AuthoredEvent& out, LoadContext& ctx, bool takesValue);
};

/// Value events: as authored events; a call without "arg" may name a method taking a number.
template <>
struct FieldCodec<AuthoredValueEvent> {
  static void read(const Json& j, AuthoredValueEvent& out, LoadContext& ctx) {
    FieldCodec<AuthoredEvent>::readCalls(j, out, ctx, true);
  }
};

/// How a field type reads in the generated documents: a short name for people and a JSON
/// Schema for editors. `value` turns a value of the type into the JSON a scene file would hold
/// (for the documented defaults). Specialise it beside your own FieldCodec<T>; a type without one
/// is documented as "value" with an open schema and no default.
struct FieldType {
  std::string name;
  Json schema;
};

template <class T, class Enable = void>
struct FieldDoc {
  static FieldType type() { return {"value", Json::object()}; }
  static Json value(const T&) { return nullptr; }
};

template <>
struct FieldDoc<bool> {
  static FieldType type() { return {"boolean", {{"type", "boolean"}}}; }
  static Json value(bool v) { return v; }
};

template <class T>
struct FieldDoc<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static FieldType type() { return {"whole number", {{"type", "integer"}}}; }
  static Json value(T v) { return v; }
};

/// Floats are shown as their shortest decimal (0.3, not 0.30000001192092896).
Json shortestNumber(float v);
Json shortestNumber(double v);

template <class T>
struct FieldDoc<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static FieldType type() { return {"number", {{"type", "number"}}}; }
  static Json value(T v) { return shortestNumber(v); }
};

template <>
struct FieldDoc<std::string> {
  static FieldType type() { return {"text", {{"type", "string"}}}; }
  static Json value(const std::string& v) { return v; }
};

template <int N>
struct FieldDoc<glm::vec<N, float, glm::defaultp>> {
  static FieldType type() {
    return {"vector [x, y" + std::string(N > 2 ? ", z" : "") + (N > 3 ? ", w" : "") + "]",
            {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 2}, {"maxItems", N}}};
  }
  static Json value(const glm::vec<N, float, glm::defaultp>& v) {
    Json a = Json::array();
    for (int i = 0; i < N; ++i) a.push_back(shortestNumber(v[i]));
    return a;
  }
};

template <>
struct FieldDoc<Color> {
  static FieldType type();
  static Json value(const Color& c);
};

template <class E>
struct FieldDoc<E, std::enable_if_t<std::is_enum_v<E>>> {
  static FieldType type() {
    Json names = Json::array();
    std::string list;
    for (auto& [n, v] : EnumNames<E>::values()) {
      names.push_back(n);
      list += (list.empty() ? "" : ", ") + n;
    }
    return {"one of " + list, {{"type", "string"}, {"enum", names}}};
  }
  static Json value(E e) { return EnumNames<E>::name(e); }
};

template <class T>
struct FieldDoc<std::vector<T>> {
  static FieldType type() {
    FieldType item = FieldDoc<T>::type();
    return {"list of " + item.name, {{"type", "array"}, {"items", item.schema}}};
  }
  static Json value(const std::vector<T>& v) {
    Json a = Json::array();
    for (const T& e : v) a.push_back(FieldDoc<T>::value(e));
    return a;
  }
};

template <class T>
struct FieldDoc<Ref<T>> {
  static FieldType type() {
    return {std::is_same_v<T, SceneObject> ? "object id" : "object id (with the component)",
            {{"type", {"string", "null"}}}};
  }
  static Json value(const Ref<T>&) { return nullptr; }
};

template <>
struct FieldDoc<TemplateRef> {
  static FieldType type() { return {"template name", {{"type", {"string", "null"}}}}; }
  static Json value(const TemplateRef& t) { return t.name.empty() ? Json(nullptr) : Json(t.name); }
};

/// The schema of a list of authored calls (shared by both event kinds).
FieldType authoredCallsType(bool takesValue);

template <>
struct FieldDoc<AuthoredEvent> {
  static FieldType type() { return authoredCallsType(false); }
  static Json value(const AuthoredEvent&) { return Json::array(); }
};

template <>
struct FieldDoc<AuthoredValueEvent> {
  static FieldType type() { return authoredCallsType(true); }
  static Json value(const AuthoredEvent&) { return Json::array(); }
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
  /// One line: what the field does, for `cupful --components` and docs/components.md.
  std::string meaning;
  std::function<void(Component&, const Json&, LoadContext&)> read;
  /// The field's type for the documents (asked when they are generated, so enum names set
  /// after registration are included).
  std::function<FieldType()> type;
  /// The field's value on `c` as JSON: with a fresh component, the default.
  std::function<Json(const Component&)> value;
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
  TypeBuilder& field(std::string name, F B::*member, std::string meaning = {}) {
    static_assert(std::is_base_of_v<B, T>);
    return add(std::move(name), std::move(meaning), member, [member](T& c, const Json& j, LoadContext& ctx) {
      FieldCodec<F>::read(j, c.*member, ctx);
    });
  }
  /// A field stored in `member` but read by custom code (a range check, a name check); the
  /// member gives the documented type and default.
  template <class B, class F>
  TypeBuilder& field(std::string name, F B::*member, std::function<void(T&, const Json&, LoadContext&)> read,
                     std::string meaning) {
    static_assert(std::is_base_of_v<B, T>);
    return add(std::move(name), std::move(meaning), member, std::move(read));
  }
  /// An authored field behind the component's accessors (`get`, `set`): a scene file's value
  /// is applied through the setter, as code would apply it.
  template <class B, class G, class C, class A>
  TypeBuilder& field(std::string name, G (B::*get)() const, void (C::*set)(A), std::string meaning) {
    using F = std::remove_cvref_t<G>;
    static_assert(std::is_base_of_v<B, T> && std::is_base_of_v<C, T>);
    registryChanged();
    info_.fields.push_back(FieldInfo{
        std::move(name), std::move(meaning),
        [get, set](Component& c, const Json& j, LoadContext& ctx) {
          T& t = static_cast<T&>(c);
          F v = (t.*get)();
          FieldCodec<F>::read(j, v, ctx);
          (t.*set)(std::move(v));
        },
        [] { return FieldDoc<F>::type(); },
        [get](const Component& c) { return FieldDoc<F>::value((static_cast<const T&>(c).*get)()); }});
    return *this;
  }
  /// A field read by custom code with no member behind it: documented as "value", with no
  /// default. Prefer the form above, which takes the member.
  TypeBuilder& field(std::string name, std::function<void(T&, const Json&, LoadContext&)> read, std::string meaning = {}) {
    registryChanged();
    info_.fields.push_back(FieldInfo{
        std::move(name), std::move(meaning),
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
  TypeBuilder& add(std::string name, std::string meaning, F B::*member,
                   std::function<void(T&, const Json&, LoadContext&)> read) {
    registryChanged();
    info_.fields.push_back(FieldInfo{
        std::move(name), std::move(meaning),
        [read = std::move(read)](Component& c, const Json& j, LoadContext& ctx) { read(static_cast<T&>(c), j, ctx); },
        [] { return FieldDoc<F>::type(); },
        [member](const Component& c) { return FieldDoc<F>::value(static_cast<const T&>(c).*member); }});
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
