#pragma once
/// @file
/// Usable items: the IUsable interface and Bonus, an item that applies its effect and then
/// destroys itself (through its health, if it has one).

#include "platform/scene/component.h"

namespace cupful {

class IUsable {
 public:
  virtual ~IUsable() = default;
  virtual void Use() = 0;
};

/// Base of usable items. Subclasses supply Effect(); Use() is fixed.
class Bonus : public engine::Component, public IUsable {
 public:
  /// Runs Effect(), then SafeDestroy on this scene object with itself as the killer, at once.
  void Use() final;

 protected:
  /// What using the item does.
  virtual void Effect() = 0;
};

}  // namespace cupful
