#include "gameplay/register.h"

#include "gameplay/activator.h"
#include "gameplay/health.h"
#include "gameplay/lifetimer.h"
#include "gameplay/markers.h"
#include "gameplay/usable.h"
#include "gameplay/weapon.h"
#include "platform/scene/registry.h"

namespace cupful {

void registerGameplayComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  auto& r = engine::ComponentRegistry::global();
  r.add<Health>("Health").isA("BaseHealth").field("maxHP", &Health::maxHP);
  r.add<SOHealth>("SOHealth").isA("BaseHealth").field("data", &SOHealth::data);
  r.add<Lifetimer>("Lifetimer")
      .field("minLifetime", &Lifetimer::minLifetime)
      .field("maxLifetime", &Lifetimer::maxLifetime);
  r.add<Activator>("Activator").field("action", &Activator::action);
  r.add<Weapon>("Weapon").isA("BaseSpawnStarter").method("SpawnObject", &BaseSpawnStarter::SpawnObject);
  r.add<Unit>("Unit");
  r.add<Player>("Player").isA("Unit");
}

}  // namespace cupful
