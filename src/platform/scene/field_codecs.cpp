// The JSON side of the component registry: the codecs of the built-in field types, the shared
// code behind enums, lists and references, and the one instantiation of each built-in type's
// FieldOps that every register.cpp links to.

#include "platform/scene/registry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "platform/math/number_text.h"

namespace engine {

// Gives the wording with its article included, so callers can append it directly to "expected ...,
// got ". The default branch covers the library's remaining kinds, binary and discarded values.
std::string jsonTypeName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    // The JSON parser stores non-negative whole numbers as unsigned and negative ones as signed, a
    // difference that means nothing to whoever wrote the scene, so both read the same.
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "a whole number";
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a text";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return "an unknown value";
  }
}

// Assigns `out` only once the whole value has been checked, so a refused colour leaves the field
// as it was.
void FieldCodec<Color>::read(const Json& j, Color& out, LoadContext& ctx) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    // The size test comes first, so s[0] is only looked at in a text of 7 or 9 characters.
    bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#';
    // The cast matters: isxdigit is undefined for negative values, which a plain char can hold for
    // non-ASCII bytes.
    for (size_t i = 1; ok && i < s.size(); ++i) ok = std::isxdigit(static_cast<unsigned char>(s[i])) != 0;
    if (!ok) return ctx.fail("expected a colour like \"#rrggbb\" or \"#rrggbbaa\", got \"" + s + "\"");
    // `at` is the index of a pair's first digit, counted with the '#'. "#ff8000" gives 255/255 =
    // 1, 128/255 = 0.502 and 0, and alpha is 1 because there is no fourth pair.
    auto byte = [&](size_t at) { return static_cast<float>(std::strtoul(s.substr(at, 2).c_str(), nullptr, 16)) / 255.0f; };
    out = Color(byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f);
    return;
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // Starts at 1 so that a three-element array yields an opaque colour.
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) return ctx.fail("expected numbers from 0 to 1 in the colour array");
      c[i] = j[i].get<float>();
    }
    out = Color(c[0], c[1], c[2], c[3]);
    return;
  }
  ctx.fail("expected a colour (\"#rrggbb\" or [r, g, b, a]), got " + jsonTypeName(j));
}

namespace {
// Goes through text so that a float keeps its short decimal form. If the text is "0.1", strtod
// gives the double nearest 0.1, while widening the float directly would carry 0.10000000149 into
// the JSON.
template <class F>
Json shortest(F v) {
  // JSON has no notation for infinity or NaN, so these become null.
  if (!std::isfinite(v)) return nullptr;
  const std::string text = shortestText(v);
  const double d = std::strtod(text.c_str(), nullptr);
  // Text with neither a point nor an exponent becomes a JSON integer, so "2" is written as 2 and
  // not 2.0.
  if (d == static_cast<double>(static_cast<int64_t>(d)) && text.find_first_of(".e") == std::string::npos)
    return static_cast<int64_t>(d);
  return d;
}
}  // namespace

Json shortestNumber(float v) { return shortest(v); }
Json shortestNumber(double v) { return shortest(v); }

// The schema has to accept the same shapes as FieldCodec<Color>::read: six or eight hex digits, or
// three to four numbers. Change the two together.
FieldType FieldDoc<Color>::type() {
  return {"colour \"#rrggbb(aa)\" or [r, g, b, a]",
          {{"anyOf",
            {{{"type", "string"}, {"pattern", "^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"}},
             {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 3}, {"maxItems", 4}}}}}};
}

// Writes alpha every time, even when opaque. Channels are clamped and then rounded to steps of
// 1/255: 0.5 becomes 127.5, rounds to 128 and is written "80", which reads back as 0.502.
Json FieldDoc<Color>::value(const Color& c) {
  auto byte = [](float f) { return static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
  return std::string(buf);
}

// "arg" is left out of "required" because a call may have none. Closing the object to other
// properties matches the unknown-key check in readCalls.
FieldType authoredCallsType(bool takesValue) {
  Json call = {{"type", "object"},
               {"required", {"target", "call"}},
               {"additionalProperties", false},
               {"properties",
                {{"target", {{"type", "string"}, {"description", "id of the object called"}}},
                 {"call", {{"type", "string"}, {"pattern", "^[A-Za-z_][A-Za-z0-9_]*\\.[A-Za-z_][A-Za-z0-9_]*$"},
                           {"description", "\"Type.Method\""}}},
                 {"arg", {{"type", {"boolean", "number", "string"}}}}}}};
  return {takesValue ? "authored calls (given the value)" : "authored calls", {{"type", "array"}, {"items", call}}};
}

// Null is the way to say "no template". The existence check runs only if the context supplies one;
// otherwise any text is accepted. A failure leaves `out` unchanged.
void FieldCodec<TemplateRef>::read(const Json& j, TemplateRef& out, LoadContext& ctx) {
  if (j.is_null()) {
    out.name.clear();
    return;
  }
  if (!j.is_string()) return ctx.fail("expected a template name, got " + jsonTypeName(j));
  std::string name = j.get<std::string>();
  if (ctx.templateExists && !ctx.templateExists(name)) return ctx.fail("template '" + name + "' does not exist");
  out.name = std::move(name);
}

// Works in two stages: the shape of each call and its argument are checked here, while the target,
// component and method are looked up in a deferred step that has a resolver for object ids.
void FieldCodec<AuthoredEvent>::readCalls(const Json& j, AuthoredEvent& out, LoadContext& ctx, bool takesValue) {
  if (!j.is_array()) return ctx.fail("expected a list of calls, got " + jsonTypeName(j));
  out.calls.clear();
  // This pointer is kept by the deferred step below. It stays valid because the list was reserved
  // to its full size before the loop; growing or reallocating the list before that step runs would
  // leave it dangling.
  out.calls.reserve(j.size());
  for (const Json& call : j) {
    if (!call.is_object() || !call.contains("target") || !call.contains("call") || !call["target"].is_string() ||
        !call["call"].is_string())
      return ctx.fail("each call needs \"target\" (an object id) and \"call\" (\"Type.Method\")");
    for (auto& [k, v] : call.items())
      if (k != "target" && k != "call" && k != "arg") return ctx.fail("unknown key \"" + k + "\" in a call");
    AuthoredArg arg;
    if (call.contains("arg")) {
      const Json& a = call["arg"];
      // The order of these tests matters: is_number() is also true for whole numbers, so they are
      // handled first. 3000000000 exceeds the int maximum of 2147483647 and is refused instead of
      // being converted. Unsigned values are compared as uint64_t, since a huge one could turn
      // negative as int64_t. A whole number also fills floatValue, so 3 can serve a method that
      // takes a float.
      if (a.is_boolean()) arg.kind = AuthoredArg::Kind::Bool, arg.boolValue = a.get<bool>();
      else if (a.is_number_integer() &&
               !(a.is_number_unsigned() ? std::in_range<int>(a.get<uint64_t>()) : std::in_range<int>(a.get<int64_t>())))
        return ctx.fail("a call's \"arg\" " + a.dump() + " is out of range for a whole number");
      else if (a.is_number_integer()) arg.kind = AuthoredArg::Kind::Int, arg.intValue = a.get<int>(), arg.floatValue = static_cast<float>(arg.intValue);
      else if (a.is_number()) arg.kind = AuthoredArg::Kind::Float, arg.floatValue = a.get<float>();
      else if (a.is_string()) arg.kind = AuthoredArg::Kind::Text, arg.text = a.get<std::string>();
      else return ctx.fail("a call's \"arg\" must be a boolean, number or text");
    }
    out.calls.push_back(AuthoredEvent::Call{});
    AuthoredEvent::Call* slot = &out.calls.back();
    slot->methodName = call["call"].get<std::string>();
    slot->arg = arg;
    std::string target = call["target"].get<std::string>();
    // Captures `target` by value because the local string is gone by the time the step runs.
    ctx.defer(
        [slot, target, takesValue](const LoadContext::Resolver& resolve, LoadContext& c) {
          SceneObject* o = resolve(target);
          if (!o) return c.fail("a call targets object '" + target + "', which does not exist");
          const std::string& full = slot->methodName;
          // Splits at the first dot: "Door.Open" gives type "Door" and method "Open".
          size_t dot = full.find('.');
          if (dot == std::string::npos) return c.fail("call \"" + full + "\" must be written \"Type.Method\"");
          std::string type = full.substr(0, dot), method = full.substr(dot + 1);
          slot->target = Ref<SceneObject>(o);
          using K = AuthoredArg::Kind;
          // SceneObject is not a component, so its two calls are matched by name here and need the
          // exact argument kind. They return with only `target` set; `component` and `method` are
          // not assigned.
          if (type == "SceneObject") {
            if (method == "SetActive" && slot->arg.kind == K::Bool) return;
            if (method == "Destroy" && slot->arg.kind == K::None) return;
            return c.fail("SceneObject has no method \"" + method + "\" with this argument (SetActive(bool), Destroy())");
          }
          auto [comp, info] = ComponentRegistry::global().firstOfType(*o, type);
          if (!comp) return c.fail("object '" + target + "' has no " + type + " component for call \"" + full + "\"");
          const MethodInfo* m = info->method(method);
          if (!m) return c.fail(type + " has no method \"" + method + "\" that authored calls may use");
          // Besides an exact match, a whole number may go to a float method, but 2.5 may not go to
          // an int method. A float method with no authored argument is accepted only when the
          // event supplies a value.
          bool argOk = m->arg == slot->arg.kind || (m->arg == K::Float && slot->arg.kind == K::Int) ||
                       (takesValue && m->arg == K::Float && slot->arg.kind == K::None);
          if (!argOk) return c.fail("call \"" + full + "\" has the wrong kind of argument");
          // Component and method are bound last, after every check has passed.
          slot->component = Ref<Component>(comp);
          slot->method = m;
        },
        ctx.where);
  }
}

namespace {
// A static inside a function is built on first use, so enum names can be registered during static
// initialisation of other files whatever order those run in.
std::unordered_map<std::type_index, EnumTable>& enumTables() {
  static std::unordered_map<std::type_index, EnumTable> tables;
  return tables;
}
}  // namespace

// An unregistered type yields a shared empty table. The reference survives registration of further
// types, because unordered_map keeps its elements in place when it rehashes.
const EnumTable& enumNames(std::type_index type) {
  static const EnumTable none;
  auto it = enumTables().find(type);
  return it == enumTables().end() ? none : it->second;
}

// Registering a type again replaces its whole table.
void setEnumNames(std::type_index type, EnumTable names) { enumTables()[type] = std::move(names); }

namespace field_codecs {

// The match is exact, including case. On false, `out` is untouched and the error lists the
// accepted names in table order.
bool readEnum(const Json& j, std::type_index type, int64_t& out, LoadContext& ctx) {
  const EnumTable& names = enumNames(type);
  if (!j.is_string()) {
    ctx.fail("expected the name of a value, got " + jsonTypeName(j));
    return false;
  }
  const std::string& text = j.get_ref<const std::string&>();
  for (auto& [n, v] : names)
    if (n == text) {
      out = v;
      return true;
    }
  std::string known;
  for (auto& [n, v] : names) known += (known.empty() ? "" : ", ") + n;
  ctx.fail("unknown value \"" + text + "\" (one of: " + known + ")");
  return false;
}

void enumType(std::type_index type, FieldType& out) {
  Json names = Json::array();
  std::string list;
  for (auto& [n, v] : enumNames(type)) {
    names.push_back(n);
    list += (list.empty() ? "" : ", ") + n;
  }
  out = {"one of " + list, {{"type", "string"}, {"enum", names}}};
}

// If several names share a value, the first in the table is written.
void enumValue(std::type_index type, int64_t value, Json& out) {
  for (auto& [n, v] : enumNames(type))
    if (v == value) {
      out = n;
      return;
    }
  // Marks a value that has no name in the table.
  out = "?";
}

// Knows nothing of the element type: `v` handles the container and `item` reads into the slot that
// append returns. Reading stops at the first bad element, and those before it stay in the list.
void readVector(const Json& j, void* out, const VectorAccess& v, const FieldOps& item, LoadContext& ctx) {
  if (!j.is_array()) return ctx.fail("expected an array, got " + jsonTypeName(j));
  v.clearAndReserve(out, j.size());  // references point into the vector; it must not reallocate later
  for (const Json& e : j) {
    item.read(e, v.append(out), ctx);
    if (ctx.failed()) return;
  }
}

// Built from the element's own description, so the name and schema nest: a list of "object id" is
// called "list of object id".
void vectorType(const FieldOps& item, FieldType& out) {
  FieldType t;
  item.type(t);
  out = {"list of " + t.name, {{"type", "array"}, {"items", std::move(t.schema)}}};
}

void vectorValue(const void* in, const VectorAccess& v, const FieldOps& item, Json& out) {
  out = Json::array();
  for (size_t i = 0, n = v.size(in); i < n; ++i) {
    Json e;
    item.value(v.at(in, i), e);
    out.push_back(std::move(e));
  }
}

// Null resets the reference at once; an id is bound later, when the resolver is available. The
// deferred step keeps the address of both the field and `r`, so both must stay in place until it
// has run.
void readRef(const Json& j, void* out, const RefAccess& r, LoadContext& ctx) {
  if (j.is_null()) {
    r.reset(out);
    return;
  }
  if (!j.is_string()) return ctx.fail("expected an object id, got " + jsonTypeName(j));
  ctx.defer(
      [out, &r, id = j.get<std::string>()](const LoadContext::Resolver& resolve, LoadContext& c) {
        SceneObject* o = resolve(id);
        if (!o) return c.fail("refers to object '" + id + "', which does not exist");
        if (!r.bind(out, *o)) return c.fail("object '" + id + "' has no component of the type this field needs");
      },
      ctx.where);
}

// Null is allowed in the schema because readRef takes it as "no object".
void refType(bool toObject, FieldType& out) {
  out = {toObject ? "object id" : "object id (with the component)", {{"type", {"string", "null"}}}};
}

void nullValue(Json& out) { out = nullptr; }

}  // namespace field_codecs

// Without ops the result is "value" with an empty schema, which in JSON Schema accepts anything.
FieldType FieldInfo::type() const {
  FieldType t{"value", Json::object()};
  if (ops) ops->type(t);
  return t;
}

// A field without writeValue yields null, the state of a default-made Json.
Json FieldInfo::value(const Component& c) const {
  Json j;
  if (writeValue) writeValue(c, j);
  return j;
}

// The built-in field types: their codecs are compiled here once, not in every file that
// registers a field of them.
template struct FieldOpsFor<bool>;
// The integers are listed by fundamental type, not by alias, so int64_t is covered whether the
// platform defines it as long or long long.
template struct FieldOpsFor<signed char>;
template struct FieldOpsFor<unsigned char>;
template struct FieldOpsFor<short>;
template struct FieldOpsFor<unsigned short>;
template struct FieldOpsFor<int>;
template struct FieldOpsFor<unsigned>;
template struct FieldOpsFor<long>;
template struct FieldOpsFor<unsigned long>;
template struct FieldOpsFor<long long>;
template struct FieldOpsFor<unsigned long long>;
template struct FieldOpsFor<float>;
template struct FieldOpsFor<double>;
template struct FieldOpsFor<std::string>;
template struct FieldOpsFor<glm::vec2>;
template struct FieldOpsFor<glm::vec3>;
template struct FieldOpsFor<glm::vec4>;
template struct FieldOpsFor<Color>;
template struct FieldOpsFor<TemplateRef>;
template struct FieldOpsFor<AuthoredEvent>;
template struct FieldOpsFor<AuthoredValueEvent>;

}  // namespace engine
