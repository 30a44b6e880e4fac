#include "levels/player_db.h"

#include <climits>

#include "levels/prefs.h"
#include "platform/storage/pref_store.h"

namespace cupful {

int PlayerDB::Money() const {
  engine::PrefStore* prefs = levelPrefs(engine(), "PlayerDB");
  return prefs ? StoredMoney(*prefs) : 0;
}

int PlayerDB::StoredMoney(const engine::PrefStore& prefs) {
  const std::int64_t stored = prefs.getInt(MoneyKey, 0);
  // A value written by hand outside the int range reads as its nearest bound; never below 0.
  return stored < 0 ? 0 : stored > INT_MAX ? INT_MAX : static_cast<int>(stored);
}

void PlayerDB::Money(int value) {
  if (value < 0) value = 0;
  if (engine::PrefStore* prefs = levelPrefs(engine(), "PlayerDB")) prefs->setInt(MoneyKey, value);
  MoneyChanged.raise(value);
}

}  // namespace cupful
