#pragma once
/// @file
/// Components that run an authored event: after a random delay on creation, or when a key goes
/// down.

#include "platform/input/key.h"
#include "platform/scene/authored.h"
#include "platform/scene/component.h"

namespace cupful {

/// On creation, schedules `action` after a delay drawn uniformly in [minDelay, maxDelay]
/// (seconds of game clock), bound to this scene object: dropped if the object goes first.
class DoActionOnStart : public engine::Component {
 public:
  engine::AuthoredEvent action;
  float minDelay = 0;  ///< seconds of game clock
  float maxDelay = 0;  ///< seconds of game clock

  void awake() override;
};

/// Every frame: runs `action` when `keyCode` went down in this frame.
class DoActionOnKeyDown : public engine::Component {
 public:
  engine::Key keyCode = engine::Key::None;
  engine::AuthoredEvent action;

  void update() override;
};

}  // namespace cupful
