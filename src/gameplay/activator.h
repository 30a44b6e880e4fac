#pragma once
/// @file
/// Activator: a one-shot trigger fired by the first shape that touches it.

#include "platform/scene/authored.h"
#include "platform/scene/component.h"

namespace cupful {

/// On the first contact with a body whose object carries a Shape, runs `action`, once for the
/// life of the component. Contacts with anything else do nothing.
class Activator : public engine::Component {
 public:
  engine::AuthoredEvent action;
  /// True once a shape has touched it.
  bool isActivated = false;

  void onContact(engine::Collision& collision) override;
};

}  // namespace cupful
