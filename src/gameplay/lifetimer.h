#pragma once
/// @file
/// Lifetimer: destroys its scene object (through its health, if any) after a random lifetime.

#include "platform/scene/component.h"

namespace cupful {

class Lifetimer : public engine::Component {
 public:
  /// Range of the lifetime, seconds of game clock, both included. Both 0 or less: no limit.
  float minLifetime = 0;
  float maxLifetime = 0;

  /// On creation: draws the lifetime from the global random stream and schedules the
  /// destruction, bound to this scene object.
  void awake() override;
};

}  // namespace cupful
