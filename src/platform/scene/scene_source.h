#pragma once
/// @file
/// Where the engine gets scenes and object templates from: scene files on disk in the game,
/// scenes built in code in tests.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/scene_object.h"

namespace engine {

/// Objects built but not yet in any scene: in creation order, hierarchy already linked (roots
/// have no parent). Nothing in them has been awoken.
struct StagedObjects {
  std::vector<std::unique_ptr<SceneObject>> objects;
  SceneObject* root() const { return objects.empty() ? nullptr : objects.front().get(); }
};

class SceneSource {
 public:
  virtual ~SceneSource() = default;
  /// Builds every object of scene `name`. On failure returns false and sets `error` to a message
  /// naming the file, object, component and field; `out` is left empty.
  virtual bool buildScene(std::string_view name, StagedObjects& out, std::string& error) = 0;
  /// Builds one copy of object template `name` (its root first).
  virtual bool buildTemplate(std::string_view name, StagedObjects& out, std::string& error) = 0;
  /// Whether a scene of that name exists.
  virtual bool hasScene(std::string_view name) const = 0;
};

/// True for a plain scene or asset name: 1–64 letters, digits, '_' or '-', not starting with '-'.
bool isPlainName(std::string_view name);

}  // namespace engine
