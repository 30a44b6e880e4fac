/*
 * Fetches the engine's preference store and logs an error on each call that finds none, leaving
 * callers only a null test to make.
 */
#include "levels/prefs.h"

#include <string>

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/storage/pref_store.h"

namespace cupful {

engine::PrefStore* levelPrefs(engine::Engine& engine, const char* who) {
  engine::PrefStore* prefs = engine.get<engine::PrefStore>();
  if (!prefs) engine::Log::error(std::string(who) + ": no preference store; progress is neither read nor kept");
  return prefs;
}

}  // namespace cupful
