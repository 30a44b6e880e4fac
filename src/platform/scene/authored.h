#pragma once
/// @file
/// Value types for authored fields that scene files fill in: template names and authored events.

#include <functional>
#include <string>
#include <vector>

#include "platform/scene/event.h"
#include "platform/scene/handle.h"

namespace engine {

class Component;
class SceneObject;
struct MethodInfo;

/// The name of an object template (a file assets/templates/NAME.json). Checked when the scene
/// is loaded; instantiate with Engine::instantiate(name).
struct TemplateRef {
  std::string name;
  explicit operator bool() const { return !name.empty(); }
};

/// The argument of one authored call.
struct AuthoredArg {
  enum class Kind { None, Bool, Int, Float, Text };
  Kind kind = Kind::None;
  bool boolValue = false;
  int intValue = 0;
  float floatValue = 0;
  std::string text;
};

/// An event whose calls are set in the scene file: each call names a target object and a method
/// registered by name ("SceneObject.SetActive", "KiteAnimation.Play"…), with at most one
/// argument. Code may add listeners too; they run after the authored calls.
class AuthoredEvent {
 public:
  struct Call {
    Ref<SceneObject> target;
    Ref<Component> component;        ///< empty for SceneObject methods
    const MethodInfo* method = nullptr;  ///< null for SceneObject methods
    std::string methodName;          ///< as authored, e.g. "SceneObject.SetActive"
    AuthoredArg arg;
  };

  /// True when the event has authored calls or code listeners.
  bool hasCalls() const { return !calls.empty() || listeners.subscriberCount() > 0; }
  /// Runs every authored call whose target still exists, in order, then the code listeners.
  void invoke() const { invokeWith(nullptr); }

  std::vector<Call> calls;
  Event<> listeners;

 protected:
  // With a value: calls authored without "arg" to a method taking a number receive it.
  void invokeWith(const float* value) const;
};

/// An authored event raised with a number (a slider's value): a call written without "arg"
/// to a method that takes one number receives that number; other calls keep their own arg.
class AuthoredValueEvent : public AuthoredEvent {
 public:
  void invoke(float value) const { invokeWith(&value); }
};

}  // namespace engine
