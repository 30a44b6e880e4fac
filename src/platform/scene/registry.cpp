#include "platform/scene/registry.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/log/log.h"
#include "platform/math/number_text.h"
#include "platform/scene/engine.h"

namespace engine {

std::string jsonTypeName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "a whole number";
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a text";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return "an unknown value";
  }
}

bool isReservedComponentKey(std::string_view key) { return key == "type" || key == "enabled" || key == "comment"; }

void FieldCodec<Color>::read(const Json& j, Color& out, LoadContext& ctx) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#';
    for (size_t i = 1; ok && i < s.size(); ++i) ok = std::isxdigit(static_cast<unsigned char>(s[i])) != 0;
    if (!ok) return ctx.fail("expected a colour like \"#rrggbb\" or \"#rrggbbaa\", got \"" + s + "\"");
    auto byte = [&](size_t at) { return static_cast<float>(std::strtoul(s.substr(at, 2).c_str(), nullptr, 16)) / 255.0f; };
    out = Color(byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f);
    return;
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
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
template <class F>
Json shortest(F v) {
  if (!std::isfinite(v)) return nullptr;
  const std::string text = shortestText(v);
  const double d = std::strtod(text.c_str(), nullptr);
  if (d == static_cast<double>(static_cast<int64_t>(d)) && text.find_first_of(".e") == std::string::npos)
    return static_cast<int64_t>(d);
  return d;
}
}  // namespace

Json shortestNumber(float v) { return shortest(v); }
Json shortestNumber(double v) { return shortest(v); }

FieldType FieldDoc<Color>::type() {
  return {"colour \"#rrggbb(aa)\" or [r, g, b, a]",
          {{"anyOf",
            {{{"type", "string"}, {"pattern", "^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"}},
             {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 3}, {"maxItems", 4}}}}}};
}

Json FieldDoc<Color>::value(const Color& c) {
  auto byte = [](float f) { return static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
  return std::string(buf);
}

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

void FieldCodec<AuthoredEvent>::readCalls(const Json& j, AuthoredEvent& out, LoadContext& ctx, bool takesValue) {
  if (!j.is_array()) return ctx.fail("expected a list of calls, got " + jsonTypeName(j));
  out.calls.clear();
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
    ctx.defer(
        [slot, target, takesValue](const LoadContext::Resolver& resolve, LoadContext& c) {
          SceneObject* o = resolve(target);
          if (!o) return c.fail("a call targets object '" + target + "', which does not exist");
          const std::string& full = slot->methodName;
          size_t dot = full.find('.');
          if (dot == std::string::npos) return c.fail("call \"" + full + "\" must be written \"Type.Method\"");
          std::string type = full.substr(0, dot), method = full.substr(dot + 1);
          slot->target = Ref<SceneObject>(o);
          using K = AuthoredArg::Kind;
          if (type == "SceneObject") {
            if (method == "SetActive" && slot->arg.kind == K::Bool) return;
            if (method == "Destroy" && slot->arg.kind == K::None) return;
            return c.fail("SceneObject has no method \"" + method + "\" with this argument (SetActive(bool), Destroy())");
          }
          auto [comp, info] = ComponentRegistry::global().firstOfType(*o, type);
          if (!comp) return c.fail("object '" + target + "' has no " + type + " component for call \"" + full + "\"");
          const MethodInfo* m = info->method(method);
          if (!m) return c.fail(type + " has no method \"" + method + "\" that authored calls may use");
          bool argOk = m->arg == slot->arg.kind || (m->arg == K::Float && slot->arg.kind == K::Int) ||
                       (takesValue && m->arg == K::Float && slot->arg.kind == K::None);
          if (!argOk) return c.fail("call \"" + full + "\" has the wrong kind of argument");
          slot->component = Ref<Component>(comp);
          slot->method = m;
        },
        ctx.where);
  }
}

void AuthoredEvent::invokeWith(const float* value) const {
  for (const Call& c : calls) {
    SceneObject* o = c.target.get();
    if (!o) continue;
    if (!c.method) {
      if (c.methodName == "SceneObject.SetActive") o->setActive(c.arg.boolValue);
      else if (c.methodName == "SceneObject.Destroy" && o->engine()) o->engine()->destroy(*o);
      continue;
    }
    Component* comp = c.component.get();
    if (!comp) continue;
    if (value && c.arg.kind == AuthoredArg::Kind::None && c.method->arg == AuthoredArg::Kind::Float) {
      AuthoredArg passed;
      passed.kind = AuthoredArg::Kind::Float;
      passed.floatValue = *value;
      c.method->call(*comp, passed);
    } else {
      c.method->call(*comp, c.arg);
    }
  }
  listeners.raise();
}

const FieldInfo* TypeInfo::field(std::string_view n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const MethodInfo* TypeInfo::method(std::string_view n) const {
  for (const auto& m : methods)
    if (m.name == n) return &m;
  return nullptr;
}

bool TypeInfo::isA(std::string_view typeName) const {
  if (name == typeName) return true;
  for (const auto& a : aliases)
    if (a == typeName) return true;
  for (const auto& b : bases)
    if (b == typeName) return true;
  return false;
}

ComponentRegistry& ComponentRegistry::global() {
  static ComponentRegistry r;
  return r;
}

namespace {
uint64_t g_registryGeneration = 0;
}  // namespace

void registryChanged() { ++g_registryGeneration; }
uint64_t ComponentRegistry::generation() { return g_registryGeneration; }

bool ComponentRegistry::firstTime(void (*registration)()) {
  static std::set<void (*)()> done;
  return done.insert(registration).second;
}

TypeInfo& ComponentRegistry::entry(const std::string& name, std::type_index type) {
  registryChanged();
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  TypeInfo& ref = *info;
  if (auto it = byName_.find(name); it != byName_.end()) {
    for (auto b = byType_.begin(); b != byType_.end();)
      b = b->second == it->second.get() ? byType_.erase(b) : std::next(b);
  }
  byName_[name] = std::move(info);
  byType_[type] = &ref;
  return ref;
}

const TypeInfo* ComponentRegistry::find(std::string_view name) const {
  auto it = byName_.find(name);
  if (it != byName_.end()) return it->second.get();
  // Aliases are few and asked for rarely (a scene file written in the design's spelling).
  for (const auto& [n, info] : byName_)
    if (std::find(info->aliases.begin(), info->aliases.end(), name) != info->aliases.end()) return info.get();
  return nullptr;
}

const TypeInfo* ComponentRegistry::typeOf(const Component& c) const { return typeOf(std::type_index(typeid(c))); }

const TypeInfo* ComponentRegistry::typeOf(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

std::string ServiceNeed::typeName() const {
  if (const TypeInfo* info = ComponentRegistry::global().typeOf(type)) return info->name;
  // Not registered (an interface): the class name, without its namespace.
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  const size_t colons = name.rfind("::");
  return colons == std::string::npos ? name : name.substr(colons + 2);
}

std::pair<Component*, const TypeInfo*> ComponentRegistry::firstOfType(const SceneObject& o,
                                                                      std::string_view typeName) const {
  for (const auto& c : o.components())
    if (const TypeInfo* info = typeOf(*c); info && info->isA(typeName)) return {c.get(), info};
  return {nullptr, nullptr};
}

std::vector<std::string> ComponentRegistry::names() const {
  std::vector<std::string> out;
  for (auto& [n, i] : byName_) out.push_back(n);
  return out;
}

}  // namespace engine
