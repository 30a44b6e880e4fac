#pragma once
/// @file
/// PlayerDB: the player's money, kept in the preference store, with a change event.

#include "platform/scene/component.h"
#include "platform/scene/event.h"

namespace engine {
class PrefStore;
}

namespace cupful {

/// One per scene that shows or changes money. Nothing is cached: every read and write goes to
/// the preference store.
class PlayerDB : public engine::Component {
 public:
  /// The key of the money counter.
  static constexpr const char* MoneyKey = "Money";

  /// The money ("Money", default 0). 0 without a preference store (logged).
  int Money() const;
  /// The money as the game reads it from `prefs`: a stored value outside 0..INT_MAX counts as
  /// its nearest bound.
  static int StoredMoney(const engine::PrefStore& prefs);
  /// Stores `value`, or 0 for a negative value, then raises MoneyChanged with the stored value.
  void Money(int value);

  /// Raised after every write of Money, with the value as stored. Subscribers that are
  /// components subscribe with themselves as owner.
  engine::Event<int> MoneyChanged;
};

}  // namespace cupful
