/*
 * Keeps the money counter in the preference store and announces each change through MoneyChanged.
 * Each method fetches the store afresh through levelPrefs(), so no balance is held between calls.
 * Additions and purchases are handed to the store as single operations, and the event is raised
 * only after the store has answered.
 */
#include "levels/player_db.h"

#include <algorithm>
#include <climits>

#include "levels/prefs.h"
#include "platform/storage/pref_store.h"

namespace cupful {

namespace {

// Narrows the 64-bit stored value to int: -5 reads as 0 and 3000000000 as 2147483647.
int clampMoney(std::int64_t stored) { return stored < 0 ? 0 : stored > INT_MAX ? INT_MAX : static_cast<int>(stored); }

engine::PrefStore::Marks marked(const PlayerDB::Marks& keys) {
  engine::PrefStore::Marks out;
  for (const std::string& k : keys) out.emplace_back(k, std::int64_t{1});
  return out;
}

}  // namespace

int PlayerDB::Money() const {
  engine::PrefStore* prefs = levelPrefs(engine(), "PlayerDB");
  return prefs ? StoredMoney(*prefs) : 0;
}

int PlayerDB::StoredMoney(const engine::PrefStore& prefs) {
  // A value written by hand outside the int range reads as its nearest bound; never below 0.
  return clampMoney(prefs.getInt(MoneyKey, 0));
}

void PlayerDB::Money(int value) {
  if (value < 0) value = 0;
  if (engine::PrefStore* prefs = levelPrefs(engine(), "PlayerDB")) prefs->setInt(MoneyKey, value);
  MoneyChanged.raise(value);
}

int PlayerDB::AddMoney(long long delta) {
  engine::PrefStore* prefs = levelPrefs(engine(), "PlayerDB");
  if (!prefs) return 0;
  // The delta is cut to ±INT_MAX first, so adding it to an in-range balance cannot overflow 64
  // bits.
  const int stored = clampMoney(prefs->addInt(MoneyKey, std::clamp<long long>(delta, -INT_MAX, INT_MAX), 0, 0, INT_MAX));
  MoneyChanged.raise(stored);
  return stored;
}

bool PlayerDB::AddMoneyWith(long long delta, const Marks& marks, const std::string& unlessKey) {
  engine::PrefStore* prefs = levelPrefs(engine(), "PlayerDB");
  if (!prefs) return false;
  const bool paid =
      prefs->addIntWith(MoneyKey, std::clamp<long long>(delta, -INT_MAX, INT_MAX), marked(marks), unlessKey, 0, 0, INT_MAX);
  // addIntWith() tells only whether it paid, so the new balance is read back for the event.
  if (paid) MoneyChanged.raise(Money());
  return paid;
}

bool PlayerDB::Spend(int cost, const Marks& marks) {
  engine::PrefStore* prefs = levelPrefs(engine(), "PlayerDB");
  if (!prefs || cost < 0) return false;
  const std::optional<std::int64_t> left = prefs->spendInt(MoneyKey, cost, marked(marks));
  // An empty result means nothing was taken, so no event is raised.
  if (!left) return false;
  MoneyChanged.raise(clampMoney(*left));
  return true;
}

void PlayerDB::onApplicationQuit() {
  if (engine::PrefStore* prefs = levelPrefs(engine(), "PlayerDB")) prefs->setInt(MoneyMultiplierChargeKey, 0);
}

}  // namespace cupful
