#pragma once
/// @file
/// Lava: a trigger area that loses the level when a shape falls into it.

#include <string>

#include "platform/scene/component.h"

namespace cupful {

/// A lethal zone: when a body whose object carries a Shape enters the trigger area on this
/// object, writes Lose to the scene's machine. Other bodies are ignored.
class Lava : public engine::Component {
 public:
  /// "loseReason": why the level was lost, for the lose window.
  std::string loseReason = "A shape fell into the lava.";

  void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace cupful
