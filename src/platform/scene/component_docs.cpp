#include "platform/scene/component_docs.h"

#include <sstream>

#include "platform/scene/registry.h"

namespace engine {
namespace {

const char* argName(AuthoredArg::Kind k) {
  switch (k) {
    case AuthoredArg::Kind::None: return "";
    case AuthoredArg::Kind::Bool: return "boolean";
    case AuthoredArg::Kind::Int: return "whole number";
    case AuthoredArg::Kind::Float: return "number";
    case AuthoredArg::Kind::Text: return "text";
  }
  return "";
}

// A cell of a Markdown table: pipes escaped, line breaks flattened.
std::string cell(std::string s) {
  std::string out;
  for (char c : s) {
    if (c == '|') out += "\\|";
    else if (c == '\n') out += ' ';
    else out += c;
  }
  return out;
}

std::string defaultText(const Json& v) { return v.is_null() ? "none" : v.dump(); }

}  // namespace

Json describeComponents(const ComponentRegistry& registry) {
  Json out = Json::array();
  for (const std::string& name : registry.names()) {
    const TypeInfo& info = *registry.find(name);
    std::unique_ptr<Component> fresh = info.create ? info.create() : nullptr;
    Json fields = Json::array();
    for (const FieldInfo& f : info.fields) {
      const FieldType type = f.type();
      fields.push_back({{"name", f.name},
                        {"type", type.name},
                        {"default", fresh ? f.value(*fresh) : Json(nullptr)},
                        {"meaning", f.meaning}});
    }
    Json methods = Json::array();
    for (const MethodInfo& m : info.methods) methods.push_back({{"name", m.name}, {"arg", argName(m.arg)}});
    Json needs = Json::array();
    for (const ServiceNeed& n : info.needs) needs.push_back(n.typeName());
    out.push_back({{"type", name},
                   {"abstract", !info.create},
                   {"isA", info.bases},
                   {"aliases", info.aliases},
                   {"needs", needs},
                   {"fields", fields},
                   {"methods", methods}});
  }
  return out;
}

std::string componentsText(const ComponentRegistry& registry) {
  std::ostringstream s;
  for (const Json& t : describeComponents(registry)) {
    s << t["type"].get<std::string>();
    if (t["abstract"].get<bool>()) s << " (abstract)";
    if (!t["isA"].empty()) {
      s << " is a";
      for (const Json& b : t["isA"]) s << ' ' << b.get<std::string>();
    }
    s << '\n';
    if (!t["aliases"].empty()) {
      s << "  also named:";
      for (const Json& a : t["aliases"]) s << ' ' << a.get<std::string>();
      s << '\n';
    }
    if (!t["needs"].empty()) {
      s << "  needs in the scene:";
      for (const Json& n : t["needs"]) s << ' ' << n.get<std::string>();
      s << '\n';
    }
    for (const Json& f : t["fields"])
      s << "  " << f["name"].get<std::string>() << ": " << f["type"].get<std::string>() << " = "
        << defaultText(f["default"]) << "  -- " << f["meaning"].get<std::string>() << '\n';
    for (const Json& m : t["methods"])
      s << "  call " << m["name"].get<std::string>() << '(' << m["arg"].get<std::string>() << ")\n";
  }
  return s.str();
}

std::string componentsMarkdown(const ComponentRegistry& registry) {
  std::ostringstream s;
  s << "# Component types\n\n"
       "Generated from the component registry by `scripts/gen-docs`; do not edit by hand. Every type a\n"
       "scene or template file may name, with its authored fields (scene-file name, type, default and\n"
       "meaning), the scene services it needs (a scene without one logs a warning naming the object,\n"
       "the component and the missing type) and the methods authored calls may name (`\"call\":\n"
       "\"Type.Method\"`). How to write the files: [scene-format.md](scene-format.md); the JSON Schema\n"
       "for editors: [scene.schema.json](scene.schema.json).\n\n";
  for (const Json& t : describeComponents(registry)) {
    s << "## " << t["type"].get<std::string>() << "\n\n";
    std::vector<std::string> notes;
    if (t["abstract"].get<bool>()) notes.push_back("Abstract: named by its subtypes' calls and overrides, not placed itself.");
    if (!t["aliases"].empty()) {
      std::string line = "Scene files and authored calls may also name it";
      for (const Json& a : t["aliases"]) line += " `" + a.get<std::string>() + "`";
      notes.push_back(line + " (the design's spelling).");
    }
    if (!t["isA"].empty()) {
      std::string line = "Also answers to";
      for (const Json& b : t["isA"]) line += " `" + b.get<std::string>() + "`";
      notes.push_back(line + " in authored calls and overrides.");
    }
    if (!t["needs"].empty()) {
      std::string line = "Needs in the scene:";
      for (const Json& n : t["needs"]) line += " `" + n.get<std::string>() + "`";
      notes.push_back(line + ".");
    }
    if (!t["methods"].empty()) {
      std::string line = "Authored calls:";
      bool first = true;
      for (const Json& m : t["methods"]) {
        line += std::string(first ? " " : ", ") + "`" + m["name"].get<std::string>() + "(" + m["arg"].get<std::string>() + ")`";
        first = false;
      }
      notes.push_back(line + ".");
    }
    for (const std::string& n : notes) s << n << '\n';
    if (!notes.empty()) s << '\n';
    if (t["fields"].empty()) {
      s << "No authored fields.\n\n";
      continue;
    }
    s << "| field | type | default | meaning |\n|---|---|---|---|\n";
    for (const Json& f : t["fields"])
      s << "| `" << f["name"].get<std::string>() << "` | " << cell(f["type"].get<std::string>()) << " | `"
        << cell(defaultText(f["default"])) << "` | " << cell(f["meaning"].get<std::string>()) << " |\n";
    s << '\n';
  }
  return s.str();
}

Json sceneFileSchema(const ComponentRegistry& registry) {
  const Json vector = {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 2}, {"maxItems", 3}};
  const Json vectorOrNumber = {{"anyOf", {vector, {{"type", "number"}}}}};
  Json defs = Json::object();
  Json concrete = Json::array();
  Json dispatch = Json::array();
  Json overrides = Json::object();
  for (const std::string& name : registry.names()) {
    const TypeInfo& info = *registry.find(name);
    Json names = Json::array({name});
    for (const std::string& a : info.aliases) names.push_back(a);
    Json props = {{"type", names.size() == 1 ? Json{{"const", name}} : Json{{"enum", names}}},
                  {"enabled", {{"type", "boolean"}, {"description", "Whether the component starts enabled"}}},
                  {"comment", {{"description", "Ignored; notes for the level designer"}}}};
    std::unique_ptr<Component> fresh = info.create ? info.create() : nullptr;
    for (const FieldInfo& f : info.fields) {
      Json schema = f.type().schema;
      if (!f.meaning.empty()) schema["description"] = f.meaning;
      if (fresh) {
        Json d = f.value(*fresh);
        if (!d.is_null()) schema["default"] = d;
      }
      props[f.name] = schema;
    }
    defs[name] = {{"type", "object"}, {"properties", props}, {"additionalProperties", false}};
    for (const Json& n : names) overrides["^(.+/)?" + n.get<std::string>() + "$"] = {{"$ref", "#/$defs/" + name}};
    if (!info.create) continue;
    for (const Json& n : names) {
      concrete.push_back(n);
      dispatch.push_back({{"if", {{"properties", {{"type", {{"const", n}}}}}}}, {"then", {{"$ref", "#/$defs/" + name}}}});
    }
  }
  defs["component"] = {{"type", "object"},
                       {"required", {"type"}},
                       {"properties", {{"type", {{"enum", concrete}, {"description", "The component type"}}}}},
                       {"allOf", dispatch}};
  defs["object"] = {
      {"type", "object"},
      {"additionalProperties", false},
      {"properties",
       {{"id", {{"type", "string"}, {"pattern", "^[^/]+$"}, {"description", "Unique in the file; references and parents name it"}}},
        {"name", {{"type", "string"}, {"description", "The object's name (default: its id)"}}},
        {"parent", {{"type", "string"}, {"description", "Id of the parent object"}}},
        {"active", {{"type", "boolean"}, {"description", "Whether the object starts active"}}},
        {"position", {{"$ref", "#/$defs/vector"}, {"description", "Local position [x, y] or [x, y, z]"}}},
        {"rotation", {{"$ref", "#/$defs/vectorOrNumber"}, {"description", "Degrees about z, or Euler angles [x, y, z]"}}},
        {"scale", {{"$ref", "#/$defs/vectorOrNumber"}, {"description", "Local scale: one number or [x, y] / [x, y, z]"}}},
        {"components", {{"type", "array"}, {"items", {{"$ref", "#/$defs/component"}}}}},
        {"template", {{"type", "string"}, {"description", "Instantiate this template (assets/templates/NAME.json) here"}}},
        {"overrides",
         {{"type", "object"},
          {"description", "Field values for the template's components: \"Type\" or \"innerId/Type\" keys"},
          {"patternProperties", overrides},
          {"additionalProperties", {{"type", "object"}}}}},
        {"comment", {{"description", "Ignored"}}}}}};
  defs["vector"] = vector;
  defs["vectorOrNumber"] = vectorOrNumber;
  return {{"$schema", "https://json-schema.org/draft/2020-12/schema"},
          {"title", "cupful scene or template file"},
          {"description", "Generated from the component registry by scripts/gen-docs; see docs/scene-format.md"},
          {"type", "object"},
          {"required", {"objects"}},
          {"additionalProperties", false},
          {"properties",
           {{"objects", {{"type", "array"}, {"items", {{"$ref", "#/$defs/object"}}}}},
            {"name", {{"type", "string"}}},
            {"comment", {{"description", "Ignored"}}}}},
          {"$defs", defs}};
}

}  // namespace engine
