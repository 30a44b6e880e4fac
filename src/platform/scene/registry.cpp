// The component registry's records and lookups; the JSON side is field_codecs.cpp.

#include "platform/scene/registration.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/scene/engine.h"

namespace engine {

bool isReservedComponentKey(std::string_view key) { return key == "type" || key == "enabled" || key == "comment"; }

// Runs the authored calls in list order, then raises the listeners, which get no value. A call
// whose target or component handle no longer resolves is skipped without stopping the rest.
void AuthoredEvent::invokeWith(const float* value) const {
  for (const Call& c : calls) {
    SceneObject* o = c.target.get();
    if (!o) continue;
    // A call with no bound method can only be one of these two built-in object actions, matched by
    // their full text; other names do nothing.
    if (!c.method) {
      if (c.methodName == "SceneObject.SetActive") o->setActive(c.arg.boolValue);
      else if (c.methodName == "SceneObject.Destroy" && o->engine()) o->engine()->destroy(*o);
      continue;
    }
    Component* comp = c.component.get();
    if (!comp) continue;
    // The raised value stands in only where the author gave no argument and the method takes a
    // float. Raised with 0.5, such a method receives 0.5, while a call authored with 2 still
    // receives 2.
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

// Bases are compared by name alone, so an alias of a base type does not match here.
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
// Constant-initialised, so it already holds 0 when registrations run from other files' static
// initialisers.
uint64_t g_registryGeneration = 0;
}  // namespace

void registryChanged() { ++g_registryGeneration; }
uint64_t ComponentRegistry::generation() { return g_registryGeneration; }

// True only on the first call with a given function pointer, so a repeated registration can be
// skipped.
bool ComponentRegistry::firstTime(void (*registration)()) {
  static std::set<void (*)()> done;
  return done.insert(registration).second;
}

TypeInfo& ComponentRegistry::entry(const std::string& name, std::type_index type) {
  registryChanged();
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  TypeInfo& ref = *info;
  // Registering a name again destroys its old record at the assignment below. Every byType_ entry
  // pointing to that record has to go first, or typeOf() would return a dangling pointer.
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

// typeid gives the dynamic type, and the lookup is exact: an unregistered subclass of a registered
// component yields nullptr.
const TypeInfo* ComponentRegistry::typeOf(const Component& c) const { return typeOf(std::type_index(typeid(c))); }

const TypeInfo* ComponentRegistry::typeOf(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

std::string ServiceNeed::typeName() const {
  if (const TypeInfo* info = ComponentRegistry::global().typeOf(type)) return info->name;
  // Not registered (an interface): the class name, without its namespace.
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free, which also accepts the null
  // left by a failure. The mangled name is then used instead.
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  const size_t colons = name.rfind("::");
  // Skipping both colons turns "engine::Foo" into "Foo".
  return colons == std::string::npos ? name : name.substr(colons + 2);
}

// Matches through isA(), so a base name or alias finds a derived component; components without a
// registered type are passed over.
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
