/*
 * Tracks hit points from creation to death. awake() fills the health with a provisional maximum,
 * then a subclass's onAwake() supplies the real one through MaxHP(), which refills it.
 * ApplyDamage() subtracts hits, raises the events and requests destruction at zero.
 */
#include "gameplay/health.h"

#include <nlohmann/json.hpp>

#include "platform/data/data_assets.h"
#include "platform/log/log.h"
#include "platform/math/number_text.h"
#include "platform/scene/engine.h"

namespace cupful {

namespace {

// The shortest text that reads back as the same real: 0, -1.5, 3.25.
std::string realText(float v) { return engine::shortestText(v); }

}  // namespace

void BaseHealth::awake() {
  if (maxHP <= 0) maxHP = 1;
  currentHP = maxHP;
  onAwake();
}

void BaseHealth::MaxHP(float value) {
  if (value <= 0) {
    engine::Log::error("Max HP Must be more than 0! But you have " + realText(value));
    value = 1;
  }
  maxHP = value;
  currentHP = value;
}

void BaseHealth::ApplyDamage(engine::SceneObject* attacker, float damagePoints) {
  if (damagePoints <= 0) return;
  if (currentHP <= 0) return;
  // With 3 points left, a hit of 3 is fatal and skips Damaged.
  if (damagePoints < currentHP) Damaged.raise(attacker);
  lastAttacker = attacker;
  currentHP = currentHP - damagePoints;  // read again: a handler may have changed it
  if (currentHP <= 0) {
    Destroyed.raise();
    if (engine::Engine* e = gameObject().engine()) e->destroy(gameObject());
  }
}

void Health::onAwake() {
  // Health's own field, which hides the private one that awake() has just set to 1.
  MaxHP(maxHP);
}

void SOHealth::onAwake() {
  // Stays 0 if the asset or a whole-number hp is missing (3.0 is refused too); MaxHP() then logs
  // again and uses 1.
  float hp = 0;
  if (const nlohmann::json* asset = engine::DataAssets::load(data)) {
    auto it = asset->find("hp");
    if (it != asset->end() && it->is_number_integer()) hp = static_cast<float>(it->get<int>());
    else engine::Log::error("SOHealth on '" + gameObject().name() + "': HealthData '" + data + "' has no whole number \"hp\"");
  } else {
    engine::Log::error("SOHealth on '" + gameObject().name() + "': no HealthData asset '" + data + "'");
  }
  MaxHP(hp);
}

}  // namespace cupful
