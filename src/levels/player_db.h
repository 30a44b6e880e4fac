#pragma once
/// @file
/// PlayerDB: the player's money, kept in the preference store, with a change event.

#include <string>
#include <utility>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/event.h"

namespace engine {
class PrefStore;
}

namespace cupful {

/// One per scene that shows or changes money. Nothing is cached: every read and write goes to
/// the preference store. Every change of money is made in the store itself (an addition, or a
/// purchase checked and paid in one transaction), so two copies of the game on one data folder
/// never lose each other's coins, and a kill leaves a payment whole or not made.
class PlayerDB : public engine::Component {
 public:
  /// The key of the money counter.
  static constexpr const char* MoneyKey = "Money";
  /// The key of the reward multiplier's charge (wins left before it may be offered again).
  static constexpr const char* MoneyMultiplierChargeKey = "MoneyMultiplierCharge";
  /// Keys marked (with 1) in the same commit as a change of money.
  using Marks = std::vector<std::string>;

  /// The money ("Money", default 0). 0 without a preference store (logged).
  int Money() const;
  /// The money as the game reads it from `prefs`: a stored value outside 0..INT_MAX counts as
  /// its nearest bound.
  static int StoredMoney(const engine::PrefStore& prefs);
  /// Stores `value`, or 0 for a negative value, then raises MoneyChanged with the stored value.
  void Money(int value);

  /// Adds `delta` in the store, never below 0 nor above the int range, and raises MoneyChanged
  /// with the stored result (which includes what another copy of the game added). Returns it.
  int AddMoney(long long delta);
  /// AddMoney() that also marks `marks`, in one commit, unless the store already holds
  /// `unlessKey` (then nothing changes). Returns whether the money was paid.
  bool AddMoneyWith(long long delta, const Marks& marks, const std::string& unlessKey);
  /// Takes `cost` and marks `marks` in one commit, only when the stored money covers it; raises
  /// MoneyChanged when paid. Returns whether it was paid.
  bool Spend(int cost, const Marks& marks);

  /// Raised after every write of Money, with the value as stored. Subscribers that are
  /// components subscribe with themselves as owner.
  engine::Event<int> MoneyChanged;

  /// The offer of the reward multiplier starts afresh with each run: its charge goes back to 0
  /// at quit. Done here because every scene that pays money holds a PlayerDB, while the
  /// multiplier's own button wakes only with a win window.
  void onApplicationQuit() override;
};

}  // namespace cupful
