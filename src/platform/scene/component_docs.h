#pragma once
/// @file
/// Documents generated from the component registry: the listing of `cupful --components`,
/// docs/components.md and the JSON Schema of scene and template files
/// (docs/scene.schema.json). All of them read ComponentRegistry::global() when called, so
/// register the types first. scripts/gen-docs rewrites the two files; ComponentDocsTest fails
/// when they differ from what the registry says.

#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class ComponentRegistry;

/// Every registered type in name order: {"type", "abstract", "isA", "needs", "fields":
/// [{"name", "type", "default", "meaning"}], "methods": [{"name", "arg"}]}. A field's
/// default is its value on a freshly created component (null for abstract types).
nlohmann::json describeComponents(const ComponentRegistry& registry);

/// Plain text for a terminal: one block per type, one line per field.
std::string componentsText(const ComponentRegistry& registry);

/// The Markdown document docs/components.md.
std::string componentsMarkdown(const ComponentRegistry& registry);

/// A JSON Schema (draft 2020-12) for scene and template files: the document, its objects,
/// each registered component type with its fields, and template overrides.
nlohmann::json sceneFileSchema(const ComponentRegistry& registry);

}  // namespace engine
