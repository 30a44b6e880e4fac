#pragma once
/// @file
/// Scene files and object templates on disk (JSON; the format is described in
/// docs/scene-format.md). Scenes live in <assets>/scenes/NAME.json, templates in
/// <assets>/templates/NAME.json. A file that fails to load is refused whole, with one message
/// naming the file, object, component and field; nothing of it is half-built.
///
/// Each template is read once and each scene once per text of its file: later copies are made
/// from the prototype the first build recorded (scene_prototype.h), so loading a scene again or
/// instantiating a template does not parse or check anything again. A scene file that changed
/// on disk is built anew; templates are read once for the source's lifetime.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/scene/scene_source.h"

namespace engine {

class ComponentRegistry;
class ScenePrototype;

class SceneFileSource final : public SceneSource {
 public:
  /// Reads from `assetsDir` with the global component registry.
  explicit SceneFileSource(std::filesystem::path assetsDir);
  ~SceneFileSource() override;

  bool buildScene(std::string_view name, StagedObjects& out, std::string& error) override;
  bool buildTemplate(std::string_view name, StagedObjects& out, std::string& error) override;
  bool hasScene(std::string_view name) const override;
  bool hasTemplate(std::string_view name) const;

  /// Builds the objects of a scene document given as text; `file` names it in messages.
  bool buildFromText(std::string_view text, const std::string& file, StagedObjects& out, std::string& error);
  /// Checks and builds a scene document given as parsed data, its first copy into `out`, and
  /// returns its prototype for further copies (ScenePrototype::instantiate); nullptr with
  /// `error` naming `file`, object, component and field when it does not load. The prototype
  /// stays valid while the component registry does not change.
  std::shared_ptr<const ScenePrototype> prototypeOf(nlohmann::json doc, const std::string& file, StagedObjects& out,
                                                    std::string& error);

  /// Adds (or replaces) a scene built at run time, a player's level for example: `name` then
  /// loads `doc` instead of any file of that name, until it is put again or dropped. A name
  /// that is not plain is refused (false). The document is checked at its first load, and later
  /// loads copy that build.
  bool putScene(std::string_view name, nlohmann::json doc);
  void dropScene(std::string_view name);

  const std::filesystem::path& assetsDir() const { return dir_; }
  std::filesystem::path scenePath(std::string_view name) const;
  std::filesystem::path templatePath(std::string_view name) const;

 private:
  struct Impl;
  std::filesystem::path dir_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
