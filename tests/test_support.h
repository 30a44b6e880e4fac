#pragma once
// Shared fixtures for engine tests: scenes built in code and a component that records its calls.

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/scene/engine.h"

namespace testing_support {

/// A scene source whose scenes and templates are functions that build objects in code.
class CodeSceneSource : public engine::SceneSource {
 public:
  using Builder = std::function<void(engine::StagedObjects&)>;
  std::map<std::string, Builder, std::less<>> scenes, templates;

  bool buildScene(std::string_view name, engine::StagedObjects& out, std::string& error) override {
    auto it = scenes.find(name);
    if (it == scenes.end()) {
      error = "no scene " + std::string(name);
      return false;
    }
    it->second(out);
    return true;
  }
  bool buildTemplate(std::string_view name, engine::StagedObjects& out, std::string& error) override {
    auto it = templates.find(name);
    if (it == templates.end()) {
      error = "no template " + std::string(name);
      return false;
    }
    it->second(out);
    return true;
  }
  bool hasScene(std::string_view name) const override { return scenes.count(name) != 0; }
};

/// The whole content of a file (empty when it cannot be read).
inline std::string readTextFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// Adds a detached object to a staged set (optionally under a parent from the same set).
inline engine::SceneObject& stage(engine::StagedObjects& s, std::string name, engine::SceneObject* parent = nullptr) {
  s.objects.push_back(std::make_unique<engine::SceneObject>(std::move(name)));
  engine::SceneObject& o = *s.objects.back();
  if (parent) o.transform().setParent(parent, false);
  return o;
}

/// Writes "<tag>.<call>" into a shared journal for every engine call it receives.
class Recorder : public engine::Component {
 public:
  Recorder(std::vector<std::string>* journal, std::string tag) : journal_(journal), tag_(std::move(tag)) {}
  void awake() override { note("awake"); }
  void onEnable() override { note("enable"); }
  void onDisable() override { note("disable"); }
  void start() override { note("start"); }
  void update() override { note("update"); if (onUpdate) onUpdate(*this); }
  void onDestroy() override { note("destroy"); }
  std::function<void(Recorder&)> onUpdate;

 private:
  void note(const char* what) { journal_->push_back(tag_ + "." + what); }
  std::vector<std::string>* journal_;
  std::string tag_;
};

}  // namespace testing_support
