#pragma once
/// @file
/// Engine systems: subsystems (input, physics, tweens, rendering…) that take part in the frame
/// at fixed points. Systems are added to the Engine in frame order and stay for its lifetime.

#include <string>
#include <string_view>

namespace engine {

class Engine;
class Scene;
struct StagedObjects;

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  /// First thing of a frame, before the clock advances: input and UI pointer dispatch.
  virtual void beginFrame() {}
  /// One physics step of `dt` game seconds, after every fixedUpdate() of the step: step the
  /// world, then dispatch trigger and contact calls.
  virtual void fixedStep(float dt) {}
  /// After update()s, timers and routines, before lateUpdate()s: tweens.
  virtual void afterUpdate() {}
  /// After lateUpdate()s, every frame: visibility tests ("became visible").
  virtual void visibility() {}
  /// Draws the frame. Only called for frames that are shown or captured; systems draw in the
  /// order they were added (the world first, then the user interface).
  virtual void render() {}
  /// After every render(): present the frame, capture screenshots.
  virtual void postRender() {}
  /// The current scene is about to be unloaded (its objects still exist).
  virtual void sceneUnloading(Scene& scene) {}
  /// A new scene has been loaded and its objects awoken.
  virtual void sceneLoaded(Scene& scene) {}
  /// The objects of scene `name` are built (not yet awoken) and about to replace the current
  /// scene. Returning false refuses the load, with `error` saying why; the current scene stays.
  virtual bool admitScene(const StagedObjects& objects, std::string_view name, std::string& error) { return true; }
  /// A copy of template `name` is built (not yet awoken or placed) and about to join the
  /// scene. Returning false refuses it, with `error` saying why: Engine::instantiate returns
  /// nullptr.
  virtual bool admitCopy(const StagedObjects& objects, std::string_view name, std::string& error) { return true; }
};

}  // namespace engine
